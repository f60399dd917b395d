#!/usr/bin/env python3
"""Checks a release archive without running anything in it: its checksum
file, that it holds what release/manifest.py lists and nothing else, that
every PE file is of its bitness's kind (PE32 or PE32+) and carries the one
version in its version resource under the name it ships as, that each
plug-in folder holds the codecs its plug-in looks for, and that the
documents name the same version.

    archive_check.py ZIP --version X.Y.Z --source SOURCE_DIR
"""
import argparse
import hashlib
import os
import posixpath
import re
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import pe_file  # noqa: E402

COPYRIGHT = "Copyright (c) 2026 the Zelvanoor authors"
KIND_OF_BITS = {32: "PE32", 64: "PE32+"}


def load_manifest(source):
    sys.path.insert(0, os.path.join(source, "release"))
    import manifest
    return manifest


class Checker:
    def __init__(self):
        self.failures = []

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition


def check_checksum(c, archive):
    sums = archive + ".sha256"
    if not c.check(os.path.isfile(sums), "no %s beside the archive" % os.path.basename(sums)):
        return
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(sums) as f:
        text = f.read()
    c.check(text == "%s  %s\n" % (digest, os.path.basename(archive)),
            "%s does not read '<sha256>  %s' for this archive: %r"
            % (os.path.basename(sums), os.path.basename(archive), text))


def expected_entries(c, manifest, names, top):
    """The manifest's rows this archive must hold: every one of them."""
    return list(manifest.PROGRAMS)


def check_programs(c, z, rows, top, version):
    fixed = version + ".0"
    for bits, _, path in rows:
        name = "%s/%s" % (top, path)
        try:
            info = pe_file.read_pe_bytes(z.read(name), path)
        except pe_file.PeError as e:
            c.check(False, "%s: %s" % (path, e))
            continue
        c.check(info.kind == KIND_OF_BITS[bits],
                "%s is %s, a %d-bit file must be %s" % (path, info.kind, bits, KIND_OF_BITS[bits]))
        c.check(info.fixed_file_version == fixed and info.fixed_product_version == fixed,
                "%s: fixed file/product version %s/%s, expected %s"
                % (path, info.fixed_file_version, info.fixed_product_version, fixed))
        if not c.check(len(info.strings) == 1, "%s: %d string tables, expected one"
                       % (path, len(info.strings))):
            continue
        strings = next(iter(info.strings.values()))
        wanted = {
            "FileVersion": version,
            "ProductVersion": version,
            "ProductName": "Zelvanoor",
            "LegalCopyright": COPYRIGHT,
            "OriginalFilename": posixpath.basename(path),
        }
        for key, value in wanted.items():
            c.check(strings.get(key) == value, "%s: %s is %r, expected %r"
                    % (path, key, strings.get(key), value))
        description = strings.get("FileDescription", "")
        c.check(description.startswith("Zelvanoor "), "%s: FileDescription %r does not say what it is"
                % (path, description))
        c.check(("64-bit" in description) == (bits == 64),
                "%s: FileDescription %r, a %d-bit file" % (path, description, bits))
        print("archive_check: %-26s %-5s %s, %s" % (path, info.kind, version, description))


def check_plugin_folders(c, rows, manifest):
    """A plug-in finds its own codec under its base name + .vcm, the other
    bitness's under that name + 64 (32-bit plug-in) or without a final 64
    (64-bit plug-in); file names compare without case."""
    by_folder = {}
    for bits, _, path in rows:
        folder, name = posixpath.split(path)
        by_folder.setdefault(folder, {})[name.lower()] = bits
    plugins = [(folder, name, bits) for folder, files in by_folder.items()
               for name, bits in files.items() if name.endswith(".zvo")]
    c.check(len(plugins) == 2, "expected two plug-in folders, found %r" % plugins)
    for folder, name, bits in plugins:
        files = by_folder[folder]
        c.check(sum(n.endswith(".zvo") for n in files) == 1, "%s holds more than one plug-in" % folder)
        base = name[:-4]
        own = base + ".vcm"
        other = base + "64.vcm" if bits == 32 else (base[:-2] + ".vcm" if base.endswith("64") else None)
        c.check(files.get(own) == bits, "%s/%s: no %d-bit codec %s beside it" % (folder, name, bits, own))
        c.check(other is not None and files.get(other) == 96 - bits,
                "%s/%s: no %d-bit codec %s beside it" % (folder, name, 96 - bits, other))


def check_documents(c, z, manifest, top, version):
    for _, path, how in manifest.DOCUMENTS:
        data = z.read("%s/%s" % (top, path))
        if how == "html":
            text = data.decode("utf-8")
            c.check('<meta charset="utf-8">' in text, "%s declares no charset" % path)
            c.check("@VERSION@" not in text and ("Zelvanoor %s" % version) in text,
                    "%s does not name version %s" % (path, version))
        else:
            c.check(data.count(b"\n") == data.count(b"\r\n"), "%s: lines do not end in CR LF" % path)
    changes = z.read("%s/CHANGELOG.txt" % top).decode("utf-8")
    # Changes made since the last release gather under "Unreleased" until the
    # next one is named.
    first = re.search(r"^## (?!Unreleased\b)(\S+)", changes, re.M)
    c.check(first and first.group(1) == version, "CHANGELOG.txt: the newest release is %r, not %s"
            % (first.group(1) if first else None, version))
    licence = z.read("%s/LICENSE.txt" % top).decode("utf-8")
    c.check(COPYRIGHT in licence, "LICENSE.txt lacks %r" % COPYRIGHT)


def check_archive(archive, version, source):
    c = Checker()
    manifest = load_manifest(source)
    top = manifest.top_folder(version)
    c.check(os.path.basename(archive) == manifest.archive_name(version),
            "archive named %s, expected %s" % (os.path.basename(archive), manifest.archive_name(version)))
    check_checksum(c, archive)
    with zipfile.ZipFile(archive) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        for n in names:
            c.check(n.startswith(top + "/"), "%s lies outside %s/" % (n, top))
        rows = expected_entries(c, manifest, names, top)
        wanted = {"%s/%s" % (top, row[2]) for row in rows}
        wanted |= {"%s/%s" % (top, d[1]) for d in manifest.DOCUMENTS}
        c.check(set(names) == wanted, "archive holds %s; missing %s"
                % (sorted(set(names) - wanted) or "nothing more", sorted(wanted - set(names)) or "nothing"))
        rows = [row for row in rows if "%s/%s" % (top, row[2]) in names]
        # Any PE file hiding under another name counts as well.
        for n in names:
            if z.read(n)[:2] == b"MZ":
                c.check(any(n == "%s/%s" % (top, row[2]) for row in rows),
                        "%s is a PE file that the manifest does not list" % n)
        check_programs(c, z, rows, top, version)
        check_plugin_folders(c, rows, manifest)
        check_documents(c, z, manifest, top, version)
    return c.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("archive")
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    failures = check_archive(args.archive, args.version, args.source)
    for f in failures:
        print("FAIL: %s" % f)
    print("archive_check: %s" % ("%d failure(s)" % len(failures) if failures else "all right"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
