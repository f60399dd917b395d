#!/usr/bin/env python3
"""Checks the setup program without running it: its name and checksum file,
that it is a 32-bit program (which every Windows runs) built by NSIS, that it
asks for administrator rights in its manifest, that its version resource
names the release's version, and that its Japanese texts are spelt as the
rest of Zelvanoor (setup_texts_check.py).

    setup_check.py SETUP --version X.Y.Z --source SOURCE_DIR
"""
import argparse
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import pe_file  # noqa: E402
import setup_texts_check  # noqa: E402
from archive_check import COPYRIGHT, Checker, load_manifest  # noqa: E402

ADMINISTRATOR = b'requestedExecutionLevel level="requireAdministrator"'


def check_setup(setup, version, source, kind="PE32"):
    """The failures found; `kind` is PE32+ for a build for another target."""
    c = Checker()
    manifest = load_manifest(source)
    name = manifest.setup_name(version)
    c.check(os.path.basename(setup) == name, "setup named %s, expected %s" % (os.path.basename(setup), name))
    with open(setup, "rb") as f:
        data = f.read()
    sums = setup + ".sha256"
    if c.check(os.path.isfile(sums), "no %s beside the setup" % os.path.basename(sums)):
        with open(sums) as f:
            text = f.read()
        c.check(text == "%s  %s\n" % (hashlib.sha256(data).hexdigest(), name),
                "%s does not read '<sha256>  %s' for this setup: %r" % (os.path.basename(sums), name, text))
    try:
        info = pe_file.read_pe_bytes(data, name)
    except pe_file.PeError as e:
        c.check(False, str(e))
        return c.failures
    c.check(info.kind == kind, "the setup is %s, expected %s" % (info.kind, kind))
    c.check(b"Nullsoft" in data, "the setup carries no NSIS header")
    c.check(ADMINISTRATOR in data, "the setup's manifest does not ask for administrator rights")
    fixed = version + ".0"
    c.check(info.fixed_file_version == fixed and info.fixed_product_version == fixed,
            "fixed file/product version %s/%s, expected %s"
            % (info.fixed_file_version, info.fixed_product_version, fixed))
    strings = {}
    for table in info.strings.values():
        strings.update(table)
    wanted = {"FileVersion": version, "ProductVersion": version, "ProductName": "Zelvanoor",
              "LegalCopyright": COPYRIGHT, "OriginalFilename": name}
    for key, value in wanted.items():
        c.check(strings.get(key) == value, "%s is %r, expected %r" % (key, strings.get(key), value))
    for failure in setup_texts_check.check_setup_texts(source):
        c.check(False, failure)
    return c.failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("setup")
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    failures = check_setup(args.setup, args.version, args.source)
    for f in failures:
        print("FAIL: %s" % f)
    print("setup_check: %s" % ("%d failure(s)" % len(failures) if failures else "all right"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
