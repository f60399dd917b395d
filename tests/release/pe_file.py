"""Reads what a release check needs from a Windows PE file, without Windows:
its kind (PE32 or PE32+) and its version resource (the fixed file and product
versions and the strings of every string table).

    python3 pe_file.py FILE...   prints both for each file
"""
import struct
import sys

PE32 = 0x10B
PE32_PLUS = 0x20B
RT_VERSION = 16


class PeError(Exception):
    pass


def _u16(data, offset):
    return struct.unpack_from("<H", data, offset)[0]


def _u32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def _align4(offset):
    return (offset + 3) & ~3


def _sections(data, pe):
    count = _u16(data, pe + 6)
    optional_size = _u16(data, pe + 20)
    table = pe + 24 + optional_size
    sections = []
    for i in range(count):
        at = table + 40 * i
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, at + 8)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))
    return sections


def _file_offset(sections, rva):
    for virtual_address, size, raw_offset in sections:
        if virtual_address <= rva < virtual_address + size:
            return raw_offset + rva - virtual_address
    raise PeError("address 0x%x lies in no section" % rva)


def _first_resource(data, root, directory, type_id=None):
    """The data entry of the first resource under `directory`, or of type `type_id`."""
    named = _u16(data, directory + 12)
    ids = _u16(data, directory + 14)
    for i in range(named + ids):
        entry = directory + 16 + 8 * i
        name, target = struct.unpack_from("<II", data, entry)
        if type_id is not None and (name & 0x80000000 or name != type_id):
            continue
        if target & 0x80000000:
            return _first_resource(data, root, root + (target & 0x7FFFFFFF))
        return root + target
    return None


class VersionNode:
    def __init__(self, key, value, children):
        self.key = key
        self.value = value
        self.children = children


def _version_node(data, offset, depth):
    """One node of the VS_VERSIONINFO tree; `depth` says which kind it is:
    0 the root, 1 StringFileInfo/VarFileInfo, 2 a string table or Var,
    3 a string."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while _u16(data, key_end) != 0:
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_start = _align4(key_end + 2)
    if depth == 3 or (depth == 2 and key == "Translation"):
        # A string's value runs to the node's end; compilers disagree on
        # whether its stated length counts characters or bytes.
        raw = data[value_start:end]
        if value_type == 1:
            text = raw.decode("utf-16-le", errors="replace")
            return VersionNode(key, text.split("\0", 1)[0], []), end
        return VersionNode(key, raw[:value_length], []), end
    value = data[value_start:value_start + value_length]
    children = []
    child = _align4(value_start + value_length)
    while child < end:
        node, child_end = _version_node(data, child, depth + 1)
        children.append(node)
        child = _align4(child_end)
    return VersionNode(key, value, children), end


class PeInfo:
    def __init__(self, magic, machine, fixed_file_version, fixed_product_version, strings):
        self.magic = magic
        self.machine = machine
        self.kind = {PE32: "PE32", PE32_PLUS: "PE32+"}.get(magic, "0x%x" % magic)
        self.fixed_file_version = fixed_file_version
        self.fixed_product_version = fixed_product_version
        # {language-and-code-page block: {name: text}}
        self.strings = strings


def _fixed_versions(value):
    if len(value) < 52 or _u32(value, 0) != 0xFEEF04BD:
        raise PeError("the version resource has no VS_FIXEDFILEINFO")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", value, 8)

    def dotted(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return dotted(file_ms, file_ls), dotted(product_ms, product_ls)


def read_pe(path):
    with open(path, "rb") as f:
        return read_pe_bytes(f.read(), path)


def read_pe_bytes(data, path):
    """`path` only names the file in messages."""
    if data[:2] != b"MZ":
        raise PeError("%s is no PE file (no MZ header)" % path)
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("%s is no PE file (no PE signature)" % path)
    machine = _u16(data, pe + 4)
    optional = pe + 24
    magic = _u16(data, optional)
    directories = optional + (96 if magic == PE32 else 112)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 8 * 2)
    if not resource_rva:
        raise PeError("%s has no resources" % path)
    sections = _sections(data, pe)
    root = _file_offset(sections, resource_rva)
    entry = _first_resource(data, root, root, RT_VERSION)
    if entry is None:
        raise PeError("%s has no version resource" % path)
    data_rva, data_size = struct.unpack_from("<II", data, entry)
    start = _file_offset(sections, data_rva)
    tree, _ = _version_node(data[start:start + data_size], 0, 0)
    if tree.key != "VS_VERSION_INFO":
        raise PeError("%s: the version resource starts with %r" % (path, tree.key))
    file_version, product_version = _fixed_versions(tree.value)
    strings = {}
    for block in tree.children:
        if block.key == "StringFileInfo":
            for table in block.children:
                strings[table.key] = {s.key: s.value for s in table.children}
    return PeInfo(magic, machine, file_version, product_version, strings)


if __name__ == "__main__":
    for name in sys.argv[1:]:
        info = read_pe(name)
        print("%s: %s, machine 0x%x, file %s, product %s" % (
            name, info.kind, info.machine, info.fixed_file_version, info.fixed_product_version))
        for table, values in info.strings.items():
            for key, text in values.items():
                print("  [%s] %s = %s" % (table, key, text))
