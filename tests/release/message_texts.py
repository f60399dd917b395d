"""The texts of the plug-in's message boxes, read from the C++ source that
defines them ({Cause::kName, L"english" ..., L"japanese" ...}, wide literals
in UTF-8 with C escapes) and decoded.

    python3 message_texts.py plugin/messages/warning_texts.cpp
"""
import re
import sys

_LITERALS = r"(?:L\"(?:[^\"\\]|\\.)*\"\s*)+"
_PATTERN = re.compile(r"\{\s*Cause::(k\w+)\s*,\s*(" + _LITERALS + r")\s*,\s*(" + _LITERALS + r")\s*\}")
_LITERAL = re.compile(r"L\"((?:[^\"\\]|\\.)*)\"")
_SIMPLE = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'"}


def _literal_text(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e in "xuU":
            # A hex escape takes every hex digit that follows, as in C.
            j = i + 2
            while j < len(body) and body[j] in "0123456789abcdefABCDEF":
                j += 1
            out.append(chr(int(body[i + 2:j], 16)))
            i = j
        else:
            out.append(_SIMPLE[e])
            i += 2
    return "".join(out)


def _joined(literals):
    return "".join(_literal_text(body) for body in _LITERAL.findall(literals))


def read_messages(source_file):
    """{cause name: (English text, Japanese text)} of every box text."""
    with open(source_file, encoding="utf-8") as f:
        source = f.read()
    return {name: (_joined(en), _joined(ja)) for name, en, ja in _PATTERN.findall(source)}


def headline(text):
    """The text's first line, which says what happened: what a guide quotes."""
    return text.split("\n", 1)[0]


if __name__ == "__main__":
    for name, (en, ja) in read_messages(sys.argv[1]).items():
        print("%s:\n  %s\n  %s" % (name, headline(en), headline(ja)))
