"""What the release archive holds, in one place: the packer takes its files
from here, and the package test checks the archive against the same lists.

Inside the build trees every file keeps its plain name in both bitnesses; in
the archive the 64-bit ones carry "64" after their base name. Each plug-in
folder holds one plug-in with the codecs it registers: its own bitness's
codec under its own base name, and the other bitness's beside it.
"""

# (bitness of the build tree, file in its bin folder, path in the archive)
PROGRAMS = [
    # For a 32-bit host (the usual video editor).
    (32, "zelvanoor.zvo", "plugin/zelvanoor.zvo"),
    (32, "Zelvanoor.vcm", "plugin/Zelvanoor.vcm"),
    (64, "Zelvanoor.vcm", "plugin/Zelvanoor64.vcm"),
    # For a 64-bit host.
    (64, "zelvanoor.zvo", "plugin64/zelvanoor64.zvo"),
    (64, "Zelvanoor.vcm", "plugin64/Zelvanoor64.vcm"),
    (32, "Zelvanoor.vcm", "plugin64/Zelvanoor.vcm"),
    # Run by the user, from anywhere.
    (32, "zvpipe.exe", "tools/zvpipe.exe"),
    (64, "zvpipe.exe", "tools/zvpipe64.exe"),
    (32, "zvclient.exe", "tools/zvclient.exe"),
    (64, "zvclient.exe", "tools/zvclient64.exe"),
    (32, "zvcheck.exe", "tools/zvcheck.exe"),
    (64, "zvcheck.exe", "tools/zvcheck64.exe"),
]

# (file in the source tree, path in the archive, how it is packed):
#   "html": "@VERSION@" becomes the release's version;
#   "text": lines end in CR LF, as every Windows editor shows them.
DOCUMENTS = [
    ("release/guide/guide-ja.html", "guide-ja.html", "html"),
    ("release/guide/guide-en.html", "guide-en.html", "html"),
    ("LICENSE", "LICENSE.txt", "text"),
    ("CHANGELOG.md", "CHANGELOG.txt", "text"),
]


def archive_name(version):
    return "zelvanoor-%s.zip" % version


def top_folder(version):
    """Every path in the archive lies in this one folder."""
    return "zelvanoor-%s" % version


def expected_programs(available):
    """The PROGRAMS rows to pack, given `available(bits, build_file)`, and
    the ones missing from the build, each an error."""
    rows, missing = [], []
    for bits, build_file, archive_path in PROGRAMS:
        if available(bits, build_file):
            rows.append((bits, build_file, archive_path))
        else:
            missing.append("%d-bit %s" % (bits, build_file))
    return rows, missing


# The setup program installs the same files as the archive holds, by their
# paths in it: the codecs and the documents into the product's folder under
# Program Files, the tools into its tools folder, the plug-in of the bitness
# the user picks into the host's plug-in folder. Files of 64-bit code go onto
# 64-bit Windows only.
SETUP_CODECS = {32: "plugin/Zelvanoor.vcm", 64: "plugin64/Zelvanoor64.vcm"}
SETUP_PLUGINS = {32: "plugin/zelvanoor.zvo", 64: "plugin64/zelvanoor64.zvo"}


def setup_name(version):
    return "zelvanoor-%s-setup.exe" % version


def setup_tools():
    """(bitness, path in the archive) of every tool the setup installs."""
    return [(bits, path) for bits, _, path in PROGRAMS if path.startswith("tools/")]


def setup_documents():
    """Paths in the archive of the documents the setup installs."""
    return [path for _, path, _ in DOCUMENTS]
