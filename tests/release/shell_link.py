"""Reads what a Start menu link (a .lnk file, the shell link format) starts:
its target, its working folder and its arguments."""
import struct

_HAS_ID_LIST, _HAS_LINK_INFO, _UNICODE = 0x1, 0x2, 0x80
# The optional strings, in the order the format stores them.
_STRINGS = [(0x4, "name"), (0x8, "relative_path"), (0x10, "working_dir"), (0x20, "arguments"),
            (0x40, "icon")]


class LinkError(Exception):
    pass


def _c_string(data, start, wide):
    if wide:
        end = start
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[start:end].decode("utf-16-le")
    return data[start:data.index(b"\0", start)].decode("latin-1")


def read_link(path):
    """{"target", "working_dir", "arguments", ...}: the strings the link holds."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76:
        raise LinkError("%s is no shell link" % path)
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76
    link = {"target": None}
    if flags & _HAS_ID_LIST:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & _HAS_LINK_INFO:
        size, header, info_flags, _, base = struct.unpack_from("<5I", data, pos)
        if info_flags & 1:  # a path on a local volume
            link["target"] = _c_string(data, pos + base, False)
            if header >= 0x24:
                unicode_base = struct.unpack_from("<I", data, pos + 28)[0]
                link["target"] = _c_string(data, pos + unicode_base, True)
        pos += size
    for bit, key in _STRINGS:
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if flags & _UNICODE else 1
            raw = data[pos:pos + count * width]
            pos += count * width
            # Some writers count a closing NUL as well.
            link[key] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
    return link
