#!/usr/bin/env python3
"""Packs the release archive from the two build trees' bin folders and the
documents of the source tree, as release/manifest.py lists them.

    pack.py --source DIR --win32-bin DIR --win64-bin DIR --version X.Y.Z --out DIR

Leaves OUT/zelvanoor-X.Y.Z.zip and OUT/zelvanoor-X.Y.Z.zip.sha256 (in the
format `sha256sum -c` reads). Entries carry the time in SOURCE_DATE_EPOCH
when it is set, so that the same files give the same archive.
"""
import argparse
import hashlib
import os
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest  # noqa: E402


def document_bytes(path, how, version):
    with open(path, "rb") as f:
        data = f.read()
    if how == "html":
        return data.replace(b"@VERSION@", version.encode("ascii"))
    if how == "text":
        return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    raise ValueError("unknown packing %r for %s" % (how, path))


def entry(name, stamp, executable=False):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(stamp)[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the permission bits below count
    info.external_attr = (0o100755 if executable else 0o100644) << 16
    return info


def pack(source, bins, version, out_dir):
    rows, missing = manifest.expected_programs(
        lambda bits, name: os.path.isfile(os.path.join(bins[bits], name)))
    if missing:
        raise SystemExit("pack: missing from the build: %s" % ", ".join(missing))
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
    # The zip format cannot hold times before 1980.
    stamp = max(stamp, 315532800)
    top = manifest.top_folder(version)
    os.makedirs(out_dir, exist_ok=True)
    archive = os.path.join(out_dir, manifest.archive_name(version))
    with zipfile.ZipFile(archive + ".part", "w") as z:
        for document, archive_path, how in manifest.DOCUMENTS:
            data = document_bytes(os.path.join(source, document), how, version)
            z.writestr(entry("%s/%s" % (top, archive_path), stamp), data)
        for bits, build_file, archive_path in rows:
            with open(os.path.join(bins[bits], build_file), "rb") as f:
                z.writestr(entry("%s/%s" % (top, archive_path), stamp, executable=True), f.read())
    os.replace(archive + ".part", archive)
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(archive + ".sha256", "w") as f:
        f.write("%s  %s\n" % (digest, os.path.basename(archive)))
    return archive, rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--win32-bin", required=True)
    parser.add_argument("--win64-bin", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    archive, rows = pack(args.source, {32: args.win32_bin, 64: args.win64_bin}, args.version,
                         args.out)
    print("pack: %s (%d bytes)" % (archive, os.path.getsize(archive)))


if __name__ == "__main__":
    main()
