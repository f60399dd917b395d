"""The guide's lines for checking the downloaded archive, followed on the
archive and its checksum file as they are published.

Wine's certutil and powershell are stubs, so the lines cannot run. What each
computes is computed here instead, in the folder that holds the archive:
  certutil -hashfile FILE SHA256      the SHA-256 of FILE, in lower-case hex;
  type FILE                           FILE's text;
  (Get-FileHash FILE).Hash -eq (Get-Content SUMS).Split(" ")[0]
                                      whether FILE's SHA-256 equals the first
                                      word of SUMS's first line, ignoring case.
The checksum that certutil prints must be the first word of what type shows,
and the PowerShell line must print True. A guide that names another file, a
checksum file whose first word is not the checksum, or a line of another form
fails.
"""
import hashlib
import os
import re

import guide_commands
from programs import check, log

_CERTUTIL = re.compile(r"^certutil -hashfile (\S+) SHA256$")
_TYPE = re.compile(r"^type (\S+)$")
_POWERSHELL = re.compile(r'^\(Get-FileHash (\S+)\)\.Hash -eq \(Get-Content (\S+)\)\.Split\(" "\)\[0\]$')


def _file(folder, name, line):
    path = os.path.join(folder, name)
    check(os.path.isfile(path), "'%s' names %s, which is not published beside the archive" % (line, name))
    return path


def _sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def _first_line(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()[0]


def follow(lines, archive):
    """Follows the lines in order; returns what each printed, for the log."""
    folder = os.path.dirname(archive)
    printed_hash = shown_sums = None
    results = []
    for line in lines:
        text = line.text
        certutil, type_, powershell = (p.match(text) for p in (_CERTUTIL, _TYPE, _POWERSHELL))
        if line.kind == "download" and certutil:
            path = _file(folder, certutil.group(1), text)
            check(os.path.basename(path) == os.path.basename(archive),
                  "'%s' checks %s, not the archive %s" % (text, certutil.group(1), os.path.basename(archive)))
            printed_hash = _sha256(path)
            results.append(printed_hash)
        elif line.kind == "download" and type_:
            shown_sums = _first_line(_file(folder, type_.group(1), text))
            results.append(shown_sums)
        elif line.kind == "powershell" and powershell:
            path = _file(folder, powershell.group(1), text)
            published = _first_line(_file(folder, powershell.group(2), text)).split(" ")[0]
            equal = _sha256(path).lower() == published.lower()
            check(equal, "'%s' prints False for the published archive" % text)
            results.append(str(equal))
        else:
            check(False, "a download line this test knows no stand-in for: %s" % text)
    check(printed_hash is not None and shown_sums is not None,
          "the guide shows no certutil and type lines to compare the checksum: %r" % lines)
    check(shown_sums.split(" ")[0] == printed_hash,
          "certutil prints %s, but the checksum file shown begins %r" % (printed_hash, shown_sums))
    return results


def check_download_lines(top, archive):
    """Both guides in the unpacked folder `top` give the same download lines,
    and they check `archive`."""
    ja, en = (guide_commands.read_guide(os.path.join(top, "guide-%s.html" % lang)) for lang in ("ja", "en"))
    check([(l.kind, l.text) for l in ja.download_lines] == [(l.kind, l.text) for l in en.download_lines],
          "the Japanese and the English guide give different download lines:\n%s\n%s"
          % (ja.download_lines, en.download_lines))
    results = follow(ja.download_lines, archive)
    log("download lines: %s" % "; ".join("%s -> %s" % (l.text, r) for l, r in zip(ja.download_lines, results)))
