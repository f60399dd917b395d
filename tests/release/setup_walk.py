"""The setup program as an administrator uses it: silently, under wine64, in
a fresh prefix of its own (a machine where nothing of Zelvanoor was ever
installed).

- The shipped setup (32-bit, for every Windows) is checked without running
  it (setup_check.py); built twice from the same archive, in other folders,
  it is the same file. The prefix runs 64-bit programs only, so what runs
  here is the same script built for NSIS's 64-bit target from the same
  archive; on 64-bit Windows both take the same paths.
- The pages' silent equivalents that must install nothing, each with its
  status: no plug-in folder (2), /PLUGIN= neither 32 nor 64 (2), a plug-in
  folder that does not exist without /CREATEPLUGINDIR (3, and no folder made).
- An earlier version is installed into a plug-in folder it makes
  (/CREATEPLUGINDIR), then this version over it into another: one entry in
  the list of installed programs, of this version, and the earlier plug-in
  gone with the folder made for it; a tool where versions before the tools'
  folder kept it is gone too.
- What the install leaves: the codecs and documents of the archive, byte for
  byte, in the product's folder under Program Files, the tools in its tools
  folder; the plug-in in the plug-in folder; vidc.ZVNR in each registry view
  naming the codec of its bitness; the uninstall entry; the Start menu's
  links, each run as the Start menu runs it (setup_menu.py): the tools'
  Command Prompt, and the install check, which says that everything works.
- The setup's pages, cancelled and gone through, and the uninstaller's, as a
  user clicks them (setup_pages.py), where the test build's setup_driver is
  given.
- The reference host loads the installed plug-in, and the installed 64-bit
  client decodes every frame exactly, through AVIFile and ICDecompress. The
  registrations are the installed ones while it serves and after its run.
- The setup run again while the host holds the plug-in: it ends with status
  0, its log says the plug-in is replaced at the next start, and Wine's
  restart puts the new file in place.
- The uninstaller, as the list of installed programs starts it silently,
  leaves no file, registry entry or uninstall entry of the product but the
  user's own file beside the tools, and keeps another product's entry for
  the codec's name; started so that it can be waited for, it has done its
  work when it returns (setup_uninstall.py).
- A run of the archive's plug-in after that registers while it serves and
  removes its entries when it ends, as before the install.
"""
import os
import re
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import setup_check  # noqa: E402
import setup_menu  # noqa: E402
import setup_pages  # noqa: E402
import setup_uninstall  # noqa: E402
from programs import WINE, check, log, run_program, winpath  # noqa: E402

WINESERVER = "/usr/lib/wine/wineserver"
DRIVERS_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvanoor"
PRODUCT_KEY = r"HKLM\Software\Zelvanoor"
PRODUCT_FOLDER = r"C:\Program Files\Zelvanoor"
EARLIER_VERSION = "0.9.0"
# What the setup adds to the archive's files in the product's folder.
SETUP_OWN_FILES = ["uninstall.exe", "setup.log"]
TOOLS_FOLDER = "tools"
START_MENU = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Zelvanoor"


class Prefix:
    """A fresh Wine prefix for the programs run while it is in use. Its
    wineserver is not kept alive, so that waiting for it (`wait_idle`) waits
    for every program of the prefix, the uninstaller's copy of itself too."""

    def __init__(self, folder):
        self.folder = folder
        self.saved = {}

    def __enter__(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        changes = {
            "WINEPREFIX": self.folder,
            "WINEARCH": "win64",
            # No menu entries for the desktop outside the prefix.
            "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "") + ";winemenubuilder.exe=d",
        }
        for key, value in changes.items():
            self.saved[key] = os.environ.get(key)
            os.environ[key] = value
        subprocess.run([WINE, "wineboot", "-i"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        self.wait_idle()
        return self

    def wait_idle(self):
        subprocess.run([WINESERVER, "-w"], timeout=300)

    def drive_c(self, windows_path):
        """The Linux path of a path on drive C:."""
        check(windows_path[:3].upper() == "C:\\", "not on drive C: %s" % windows_path)
        return os.path.join(self.folder, "drive_c", *windows_path[3:].split("\\"))

    def __exit__(self, *exc):
        subprocess.run([WINESERVER, "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, "-w"], timeout=120)
        for key, value in self.saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        return False


# ---- the registry, through Wine's reg ---------------------------------------------------------

def reg_values(run, key, view=64):
    """{name: data} of a key in a registry view, None when there is no key."""
    status, text = run_program([WINE, "reg", "query", key, "/reg:%d" % view], run.next_log("reg"), run.work)
    if status != 0:
        return None
    values = {}
    for line in text.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def codec_entry(run, view):
    return (reg_values(run, DRIVERS_KEY, view) or {}).get("vidc.ZVNR")


def unix_path(run, windows_path):
    status, text = run_program([WINE, "winepath", "-u", windows_path], run.next_log("winepath"), run.work)
    check(status == 0, "winepath -u %s: status %d" % (windows_path, status))
    return os.path.realpath(text.strip().splitlines()[-1])


def set_codec_entry(run, view, path):
    """Writes vidc.ZVNR naming path in a view, or deletes it for None."""
    if path is None:
        command = ["reg", "delete", DRIVERS_KEY, "/v", "vidc.ZVNR", "/f", "/reg:%d" % view]
    else:
        command = ["reg", "add", DRIVERS_KEY, "/v", "vidc.ZVNR", "/d", path, "/f", "/reg:%d" % view]
    status, text = run_program([WINE] + command, run.next_log("reg"), run.work)
    check(status == 0, "%s: status %d\n%s" % (" ".join(command), status, text))


def expect_codec_entries(run, when, wanted):
    """wanted: {view: the file (a Linux path) vidc.ZVNR names, or None for no
    entry}. The entry names it by a path with no space, which the system's
    driver loader would take for the start of the driver's arguments, and
    under the file's own name, by which the plug-in knows it."""
    for view, path in sorted(wanted.items()):
        found = codec_entry(run, view)
        if path is None:
            check(found is None, "%s, vidc.ZVNR in the %d-bit view names %r, expected none" % (when, view, found))
            continue
        check(found is not None, "%s, no vidc.ZVNR in the %d-bit view" % (when, view))
        check(" " not in found and found.rsplit("\\", 1)[-1].lower() == os.path.basename(path).lower(),
              "%s, vidc.ZVNR in the %d-bit view is %r: expected a path without spaces ending in %s"
              % (when, view, found, os.path.basename(path)))
        check(unix_path(run, found).lower() == os.path.realpath(path).lower(), "%s, vidc.ZVNR in the %d-bit view names %r, not %s"
              % (when, view, found, path))
    log("%s: vidc.ZVNR %s" % (when, ", ".join("%d-bit view %s" % (v, codec_entry(run, v) if p else "absent")
                                               for v, p in sorted(wanted.items()))))


# ---- the setup --------------------------------------------------------------------------------

def run_setup(run, setup, *options):
    status, text = run_program([WINE, setup, "/S"] + list(options), run.next_log("setup"), run.work)
    return status, text


def installed_codecs(prefix, manifest):
    folder = prefix.drive_c(PRODUCT_FOLDER)
    return {bits: os.path.join(folder, path.rsplit("/", 1)[-1]) for bits, path in manifest.SETUP_CODECS.items()}


def expect_installed(run, prefix, top, manifest, version, plugin_folder):
    """The archive's files where the setup puts them, byte for byte: the
    tools in the product folder's tools folder, the rest beside it."""
    folder = prefix.drive_c(PRODUCT_FOLDER)
    tools = os.path.join(folder, TOOLS_FOLDER)
    placed = [(p, os.path.join(tools, p.rsplit("/", 1)[-1])) for _, p in manifest.setup_tools()]
    placed += [(p, os.path.join(folder, p.rsplit("/", 1)[-1]))
               for p in list(manifest.SETUP_CODECS.values()) + manifest.setup_documents()]
    for where in (folder, tools):
        names = sorted([os.path.basename(i) for _, i in placed if os.path.dirname(i) == where]
                       + (SETUP_OWN_FILES + [TOOLS_FOLDER] if where == folder else []))
        check(sorted(os.listdir(where)) == names, "%s holds %s, expected %s"
              % (where, sorted(os.listdir(where)), names))
    for path, installed in placed:
        with open(os.path.join(top, path), "rb") as a, open(installed, "rb") as b:
            check(a.read() == b.read(), "%s differs from the archive's %s" % (installed, path))
    plugin = manifest.SETUP_PLUGINS[64]
    check(os.listdir(plugin_folder) == [plugin.rsplit("/", 1)[-1]],
          "the plug-in folder holds %s, expected the 64-bit plug-in alone" % os.listdir(plugin_folder))
    with open(os.path.join(top, plugin), "rb") as a, open(os.path.join(plugin_folder, os.listdir(plugin_folder)[0]), "rb") as b:
        check(a.read() == b.read(), "the installed plug-in differs from the archive's %s" % plugin)
    log("installed: %s in %s, the tools in its %s folder; %s in the plug-in folder"
        % (", ".join(sorted(os.listdir(folder))), PRODUCT_FOLDER, TOOLS_FOLDER, os.listdir(plugin_folder)[0]))

    expect_codec_entries(run, "after the install", installed_codecs(prefix, manifest))
    entry = reg_values(run, UNINSTALL_KEY)
    check(entry is not None, "no uninstall entry %s" % UNINSTALL_KEY)
    quiet = '"%s\\uninstall.exe" /S' % PRODUCT_FOLDER
    wanted = {"DisplayName": "Zelvanoor", "DisplayVersion": version, "Publisher": "the Zelvanoor authors",
              "InstallLocation": PRODUCT_FOLDER, "UninstallString": '"%s\\uninstall.exe"' % PRODUCT_FOLDER,
              "QuietUninstallString": quiet}
    for name, value in wanted.items():
        check(entry.get(name) == value, "uninstall entry: %s is %r, expected %r" % (name, entry.get(name), value))
    size = int(entry.get("EstimatedSize", "0"), 0)
    on_disk = sum(os.path.getsize(i) for _, i in placed) + sum(
        os.path.getsize(os.path.join(folder, n)) for n in SETUP_OWN_FILES)
    on_disk += sum(os.path.getsize(os.path.join(plugin_folder, n)) for n in os.listdir(plugin_folder))
    check(abs(size - on_disk // 1024) <= len(placed) + 3,
          "uninstall entry: EstimatedSize %d KB, the files take %d KB" % (size, on_disk // 1024))
    product = reg_values(run, PRODUCT_KEY)
    check(product is not None and product.get("PluginFolder", "").lower() == winpath(plugin_folder).lower(),
          "the plug-in folder is not remembered: %r" % product)
    log("uninstall entry: Zelvanoor %s, %d KB, %s" % (version, size, quiet))


def expect_nothing_installed(run, prefix, when):
    for path in (PRODUCT_FOLDER, START_MENU):
        check(not os.path.exists(prefix.drive_c(path)), "%s: %s exists" % (when, path))
    for key in (UNINSTALL_KEY, PRODUCT_KEY):
        for view in (32, 64):
            check(reg_values(run, key, view) is None, "%s: %s exists in the %d-bit view" % (when, key, view))
    expect_codec_entries(run, when, {32: None, 64: None})


def uninstall(run, prefix):
    """As the list of installed programs does it: its quiet command."""
    command = reg_values(run, UNINSTALL_KEY)["QuietUninstallString"]
    check(command.startswith('"') and command.count('"') == 2, "QuietUninstallString %r" % command)
    program, options = command[1:].split('"')
    status, text = run_program([WINE, program] + options.split(), run.next_log("uninstall"), run.work)
    check(status == 0, "%s: status %d\n%s" % (command, status, text))
    # The uninstaller runs on as a copy of itself, so that it can delete its file.
    prefix.wait_idle()


def setup_texts(source):
    """{name: [its text in each language]} from the setup's texts.nsh."""
    texts = {}
    with open(os.path.join(source, "release", "setup", "texts.nsh"), encoding="utf-8") as f:
        for name, text in re.findall(r'^LangString (\w+) \$\{LANG_\w+\} "(.*)"$', f.read(), re.M):
            texts.setdefault(name, []).append(text)
    return texts


def setup_log(prefix):
    with open(os.path.join(prefix.drive_c(PRODUCT_FOLDER), "setup.log"), "rb") as f:
        return f.read().decode("utf-16")


def install_over_held_plugin(run, prefix, setup, texts):
    """While the host holds the plug-in, the same setup again."""
    status, text = run_setup(run, setup, "/PLUGINDIR=" + winpath(run.plugins))
    check(status == 0, "the setup while the host holds the plug-in: status %d\n%s" % (status, text))
    plugin = os.path.join(run.plugins, run.plugin)
    notes = setup_log(prefix)
    held = [t.replace("$0", winpath(plugin)) for t in texts["FileHeld"]]
    said = [t for t in held if t in notes]
    check(said, "setup.log does not say that %s is replaced at the next start:\n%s" % (winpath(plugin), notes))
    check(any(t in notes for t in texts["RestartNeeded"]), "setup.log does not ask for a restart:\n%s" % notes)
    check(os.path.isfile(plugin + ".new"), "no %s.new waits for the restart" % run.plugin)
    status, text = run_program([WINE, "reg", "query", r"HKLM\System\CurrentControlSet\Control\Session Manager",
                                "/v", "PendingFileRenameOperations"], run.next_log("reg"), run.work)
    check(winpath(plugin).lower() + ".new" in text.lower(),
          "no rename of %s.new is pending:\n%s" % (run.plugin, text))
    log("the setup again while the host holds the plug-in: status 0; setup.log: '%s'" % said[0])


def restart_windows(run, prefix, top, manifest):
    """Wine's restart does what Windows does at its next start."""
    subprocess.run([WINE, "wineboot", "-r"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    prefix.wait_idle()
    plugin = os.path.join(run.plugins, run.plugin)
    check(os.listdir(run.plugins) == [run.plugin], "after the restart the plug-in folder holds %s"
          % os.listdir(run.plugins))
    with open(os.path.join(top, manifest.SETUP_PLUGINS[64]), "rb") as a, open(plugin, "rb") as b:
        check(a.read() == b.read(), "after the restart the plug-in is not the installed one")
    log("after a restart: the new plug-in is in place")


def serve_installed(run, prefix, package, manifest, setup, top):
    """The host loads the installed plug-in; the installed client decodes."""
    package.start_host(run, run.zvhost)
    try:
        status, text = run_program(
            [WINE, os.path.join(run.tools, "zvclient64.exe"), winpath(os.path.join(run.videos, "project.avi")),
             "--icdecompress", "--frames", "all", "--verify"], run.next_log("icdecompress"), run.tools)
        check(status == 0 and "%d right, 0 wrong" % package.PROJECT["frames"] in text,
              "the installed zvclient64 through ICDecompress: status %d\n%s" % (status, text))
        log("the installed zvclient64 decodes every frame right through ICDecompress as well")
        expect_codec_entries(run, "while the installed plug-in serves", installed_codecs(prefix, manifest))
        install_over_held_plugin(run, prefix, setup, setup_texts(run.source))
        package.stop_host(run)
    except BaseException:
        package.abandon_host(run)
        raise
    expect_codec_entries(run, "after the installed plug-in's run", installed_codecs(prefix, manifest))
    restart_windows(run, prefix, top, manifest)


def serve_from_archive(run, package, top, manifest):
    """The archive's way, after the uninstall: the plug-in folder of a 64-bit
    host, registered while it serves and removed when it ends."""
    source = os.path.join(top, manifest.SETUP_PLUGINS[64].rsplit("/", 1)[0])
    for name in os.listdir(source):
        shutil.copy2(os.path.join(source, name), run.plugins)
    run.tools = os.path.join(top, "tools")
    os.remove(os.path.join(run.videos, "project.avi"))
    shutil.rmtree(os.path.join(run.work, "reference"))
    package.start_host(run, run.zvhost)
    try:
        beside = {32: os.path.join(run.plugins, "Zelvanoor.vcm"), 64: os.path.join(run.plugins, "Zelvanoor64.vcm")}
        expect_codec_entries(run, "while the archive's plug-in serves", beside)
        package.stop_host(run)
    except BaseException:
        package.abandon_host(run)
        raise
    expect_codec_entries(run, "after the archive's plug-in's run", {32: None, 64: None})


def readme_statuses(source):
    """{status: its meaning} from the README's table of the setup's exit statuses."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        rows = re.findall(r"^\| (\d+) \| (.*) \|$", f.read(), re.M)
    check(rows, "the README has no table of the setup's exit statuses")
    return {int(status): meaning for status, meaning in rows}


def readme_status(source, words):
    """The one status whose row in the README's table holds these words."""
    found = [s for s, meaning in readme_statuses(source).items() if words in meaning]
    check(len(found) == 1, "the README's exit statuses name %r in %s" % (words, found or "no row"))
    return found[0]


def silent_refusals(run, prefix, setup, missing_folder):
    """The command lines that must install nothing, each with the status the
    README gives it (found by the words of its row)."""

    def status_of(words):
        return readme_status(run.source, words)

    cases = [("without a plug-in folder", [], status_of("silent mode without a plug-in folder")),
             ("with /PLUGIN=33", ["/PLUGIN=33", "/PLUGINDIR=" + winpath(run.plugins)],
              status_of("`/PLUGIN=` other than 32 or 64")),
             ("with a plug-in folder that does not exist", ["/PLUGINDIR=" + winpath(missing_folder)],
              status_of("the plug-in folder does not exist"))]
    for what, options, wanted in cases:
        status, text = run_setup(run, setup, *options)
        check(status == wanted, "silent mode %s: status %d, the README says %d\n%s" % (what, status, wanted, text))
        check(not os.path.exists(missing_folder), "silent mode %s made %s" % (what, missing_folder))
        expect_nothing_installed(run, prefix, "after a silent setup %s" % what)
        log("silent mode %s: status %d as the README says, nothing installed" % (what, status))


def walk(args, archive, package):
    """`package` is package_test, whose host and folders this walk shares."""
    sys.path.insert(0, os.path.join(args.source, "release", "setup"))
    import build_setup
    manifest = package.archive_check.load_manifest(args.source)
    work = os.path.join(args.work, "setup")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    shipped = args.setup or build_setup.build(archive, args.version, os.path.join(work, "shipped"),
                                              os.path.join(work, "shipped-files"))
    failures = setup_check.check_setup(shipped, args.version, args.source)
    check(not failures, "the setup:\n  " + "\n  ".join(failures))
    log("setup: %s (32-bit, version %s, asks for administrator rights)" % (shipped, args.version))
    if not args.setup:
        again = build_setup.build(archive, args.version, os.path.join(work, "again"), os.path.join(work, "again-files"))
        with open(shipped, "rb") as a, open(again, "rb") as b:
            check(a.read() == b.read(), "the same archive built into another folder gives another setup")
        log("the same archive gives the same setup, byte for byte")
    setup = build_setup.build(archive, args.version, os.path.join(work, "x64"), os.path.join(work, "x64-files"),
                              target="amd64-unicode")
    failures = setup_check.check_setup(setup, args.version, args.source, kind="PE32+")
    check(not failures, "the setup built for 64-bit Windows:\n  " + "\n  ".join(failures))
    earlier = build_setup.build(archive, EARLIER_VERSION, os.path.join(work, "earlier"),
                                os.path.join(work, "earlier-files"), target="amd64-unicode")
    top = os.path.join(work, "x64-files", "files", manifest.top_folder(args.version))

    run = package.Run(os.path.join(work, "run"))
    # A host's plug-in folder often lies under Program Files: a name with spaces.
    archive_plugins = run.plugins
    run.plugins = os.path.join(run.work, "host", "Plug-ins of the host")
    for d in (run.videos, run.plugins, archive_plugins, run.logs):
        os.makedirs(d)
    run.zvhost = args.zvhost
    run.source = args.source
    run.setup_driver = getattr(args, "setup_driver", None)
    earlier_plugins = os.path.join(run.work, "host", "earlier-plugins")
    with Prefix(os.path.join(work, "prefix")) as prefix:
        path_before = setup_menu.system_path(run, reg_values)
        silent_refusals(run, prefix, setup, earlier_plugins)
        this = sys.modules[__name__]
        if run.setup_driver:
            setup_pages.cancel_on_first_page(run, prefix, setup, this, readme_status(args.source, "cancelled by the user"))

        # The earlier version makes its plug-in folder, as an administrator allowed.
        status, text = run_setup(run, earlier, "/PLUGINDIR=" + winpath(earlier_plugins), "/CREATEPLUGINDIR")
        check(status == 0 and os.path.isdir(earlier_plugins),
              "the earlier version's setup with /CREATEPLUGINDIR: status %d\n%s" % (status, text))
        # Versions before the tools' folder kept the tools beside the codecs.
        shutil.copy2(os.path.join(top, manifest.setup_tools()[0][1]), prefix.drive_c(PRODUCT_FOLDER))
        status, text = run_setup(run, setup, "/PLUGINDIR=" + winpath(run.plugins))
        check(status == 0, "the setup over version %s: status %d\n%s" % (EARLIER_VERSION, status, text))
        check(not os.path.exists(earlier_plugins), "the plug-in folder the earlier version made is left")
        log("installed over version %s: its plug-in is gone, with the folder it made" % EARLIER_VERSION)
        expect_installed(run, prefix, top, manifest, args.version, run.plugins)
        setup_menu.check_start_menu(run, prefix, PRODUCT_FOLDER, PRODUCT_FOLDER + "\\" + TOOLS_FOLDER, START_MENU,
                                    path_before, reg_values)

        run.tools = os.path.join(prefix.drive_c(PRODUCT_FOLDER), TOOLS_FOLDER)
        run.plugin = manifest.SETUP_PLUGINS[64].rsplit("/", 1)[-1]
        serve_installed(run, prefix, package, manifest, setup, top)

        # Another product's entry in one view, which the uninstall must keep.
        other = "C:\\Other\\codec.dll"
        set_codec_entry(run, 32, other)
        setup_uninstall.uninstall_leaving_user_file(run, prefix, this)
        check(codec_entry(run, 32) == other, "the uninstall changed another product's entry to %r"
              % codec_entry(run, 32))
        log("the uninstall kept another product's entry in the 32-bit view")
        set_codec_entry(run, 32, None)
        expect_nothing_installed(run, prefix, "after the uninstall")
        log("uninstalled: no file, registry entry, uninstall entry or Start menu link of the product left")

        if run.setup_driver:
            made = setup_pages.install_through_pages(run, prefix, setup, this)
            setup_pages.uninstall_through_pages(run, prefix, this, made)
            expect_nothing_installed(run, prefix, "after the setup's and the uninstaller's pages")
        else:
            log("the setup's pages are not walked here: no setup_driver was given")

        setup_uninstall.waitable_uninstall(run, prefix, setup, this)
        expect_nothing_installed(run, prefix, "after the uninstall that was waited for, and a restart")

        # The archive's plug-in registers the path of the codec beside it,
        # which must have no space: the system's driver loader would cut it.
        run.plugins = archive_plugins
        serve_from_archive(run, package, top, manifest)
