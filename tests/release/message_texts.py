"""The texts of the plug-in's message boxes, read from the C++ header that
defines them (constexpr char kMessage...[] = "..." "...";, code page 932
bytes written as escapes) and decoded to Unicode.

    python3 message_texts.py plugin/messages/messages.h
"""
import re
import sys

_DEFINITION = re.compile(r"constexpr\s+char\s+(kMessage\w+)\s*\[\]\s*=\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+);")
_LITERAL = re.compile(r"\"((?:[^\"\\]|\\.)*)\"")
_SIMPLE = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, '"': 34, "'": 39}


def _literal_bytes(body):
    out, i = bytearray(), 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("ascii")
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            # A hex escape takes every hex digit that follows, as in C.
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in "01234567":
            j = i + 1
            while j < i + 4 and j < len(body) and body[j] in "01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(_SIMPLE[e])
            i += 2
    return bytes(out)


def read_messages(header):
    """{constant name: text} of every message box text in `header`."""
    with open(header, encoding="utf-8") as f:
        source = f.read()
    texts = {}
    for name, literals in _DEFINITION.findall(source):
        data = b"".join(_literal_bytes(body) for body in _LITERAL.findall(literals))
        texts[name] = data.decode("cp932")
    return texts


if __name__ == "__main__":
    for name, text in read_messages(sys.argv[1]).items():
        print("%s: %s" % (name, text))
