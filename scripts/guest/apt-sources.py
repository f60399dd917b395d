#!/usr/bin/env python3
"""Prints the package sources of this machine's own apt configuration that
serve a Debian suite, so that the guest is built from the same place.

    apt-sources.py SUITE [APT_DIR]

Reads APT_DIR/sources.list and APT_DIR/sources.list.d/*.list and *.sources
(APT_DIR defaults to /etc/apt), in both the one-line and the deb822 format,
and prints one line "URI SUITE" for every enabled binary source with the
component "main" whose suite is SUITE or one of its companions (SUITE-updates,
SUITE-security, ...). The line of SUITE itself comes first. Exits with 1 when
there is none.
"""
import glob
import os
import sys


def one_line_entries(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words or words[0] != "deb":
                continue
            words = words[1:]
            if words and words[0].startswith("["):
                # Options: "[a=b c=d]", possibly spread over several words.
                while words and not words[0].endswith("]"):
                    words = words[1:]
                words = words[1:]
            if len(words) >= 3:
                yield words[0], words[1], words[2:], True


def deb822_entries(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for stanza in text.split("\n\n"):
        fields = {}
        name = None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and name:
                fields[name] += " " + line.strip()
            elif ":" in line:
                name, value = line.split(":", 1)
                name = name.strip().lower()
                fields[name] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        enabled = fields.get("enabled", "yes").lower() not in ("no", "false", "0")
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                yield uri, suite, fields.get("components", "").split(), enabled


def main():
    suite = sys.argv[1]
    apt_dir = sys.argv[2] if len(sys.argv) > 2 else "/etc/apt"
    files = [os.path.join(apt_dir, "sources.list")]
    files += sorted(glob.glob(os.path.join(apt_dir, "sources.list.d", "*.list")))
    sources = sorted(glob.glob(os.path.join(apt_dir, "sources.list.d", "*.sources")))
    entries = []
    for path in files:
        if os.path.isfile(path):
            entries += one_line_entries(path)
    for path in sources:
        entries += deb822_entries(path)

    lines = []
    for uri, entry_suite, components, enabled in entries:
        if not enabled or "main" not in components or uri.startswith("cdrom:"):
            continue
        if entry_suite != suite and not entry_suite.startswith(suite + "-"):
            continue
        line = "%s %s" % (uri.rstrip("/"), entry_suite)
        if line not in lines:
            lines.append(line)
    lines.sort(key=lambda l: l.split()[1] != suite)
    if not lines or lines[0].split()[1] != suite:
        sys.stderr.write("apt-sources: no source for %s (main) in %s\n" % (suite, apt_dir))
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
