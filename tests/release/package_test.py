#!/usr/bin/env python3
"""The release archive as a user gets it: packed (or given), checked without
running anything (archive_check.py), unpacked into a fresh folder and used
the way its user guide says, with the unpacked files alone, under wine64.

    package_test.py --source DIR --win32-bin DIR --win64-bin DIR --zvhost EXE
                    --version X.Y.Z --work DIR [--zip ARCHIVE [--setup SETUP]]
                    [--setup-driver EXE]

Without --zip the archive is packed from the two bin folders by
release/pack.py, as scripts/package.sh packs it from its own clean build.

What stands in for what, and how the guide's lines are adapted:
- The reference host zvhost (from the build tree; not shipped) is the video
  editor. It loads the 64-bit plug-in from a plug-in folder that holds what
  the guide says to copy for a 64-bit host, and outputs a project of the size
  of another size than the guide's example (1920x1080), so that a line that
  takes the size from anywhere but zvpipe fails.
- Every line the guide marks as typed runs, in the guide's order, with the
  unpacked tools folder as the current folder:
  * `C:\\Videos` (the guide's example folder) becomes a fresh folder here;
  * a program of the tools folder runs under wine64; `ffmpeg` is the Linux
    one, fed through a real pipe; any other program (reg) is Wine's own;
  * the 32-bit tools cannot run in this 64-bit prefix: a line for one must be
    the twin of a line for its 64-bit counterpart that runs (the 32-bit
    files themselves are checked as PE32 with the version);
  * the script line AVISource("FILE") is what the script's AVI source does:
    FILE opened through AVIFile and decoded with ICDecompress, here by the
    unpacked zvclient64 with --icdecompress, every frame checked;
  * a `for /f ... in ('COMMAND') do (LINE)` line runs COMMAND, then LINE with
    COMMAND's standard output put in place of the loop's variable, as the
    Command Prompt does for one line of output (and must be given one);
  * lines of a program the archive does not hold (zvpipe before its tool is
    built) are reported and left out.
- Then the setup program, built from the same archive (or given), installs,
  serves and uninstalls in a fresh prefix: setup_walk.py.
- The guide's uninstall lines (reg query) run twice: while the host serves,
  where the first must find the entry naming the codec beside the plug-in,
  and after the output is cancelled, where none may find anything.
- The lines that check the download before it is unpacked are followed on
  the archive and its checksum file (download_check.py).
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import archive_check  # noqa: E402
import download_check  # noqa: E402
import guide_commands  # noqa: E402
import message_texts  # noqa: E402
import setup_walk  # noqa: E402
from encoded_files import expect_encoded_file  # noqa: E402
from programs import WINE, Failure, check, log, run_pipeline, run_program, winpath  # noqa: E402

EXAMPLE_FOLDER = "C:\\Videos"
PROJECT = {"width": 352, "height": 288, "rate": 30000, "scale": 1001, "frames": 48}


class Run:
    """The test's folders and the programs it has started."""

    def __init__(self, work):
        self.work = os.path.abspath(work)
        self.videos = os.path.join(self.work, "videos")
        self.plugins = os.path.join(self.work, "host", "plugins")
        self.logs = os.path.join(self.work, "logs")
        self.count = 0
        self.manifest = None       # release/manifest.py
        self.tools = None          # the unpacked tools folder
        self.plugin = None         # the plug-in's file name in self.plugins
        self.own_codec = None      # the codec it registers, by its rule
        self.host = None           # the zvhost process
        self.host_log = self.host_out = None
        self.ready = self.stop = None  # the host's event names
        self.reference_frames = {}     # frame -> BMP decoded by the VfW client

    def next_log(self, name):
        self.count += 1
        return os.path.join(self.logs, "%02d-%s.log" % (self.count, name))

    def map_word(self, word, for_wine):
        """The guide's example folder moved into this test's own."""
        if word.lower().startswith(EXAMPLE_FOLDER.lower()):
            rest = word[len(EXAMPLE_FOLDER):]
            if for_wine:
                return winpath(self.videos) + rest
            return self.videos + rest.replace("\\", "/")
        return word

    def argv(self, words):
        """How one program of a guide line runs here."""
        program = words[0]
        if program == "ffmpeg":
            return ["ffmpeg"] + [self.map_word(w, False) for w in words[1:]]
        exe = program if program.lower().endswith(".exe") else program + ".exe"
        local = os.path.join(self.tools, exe)
        args = [self.map_word(w, True) for w in words[1:]]
        if os.path.isfile(local):
            return [WINE, local] + args
        return [WINE, program] + args


def written_outputs(run, stages):
    """The file an encoder's line writes: ffmpeg's last word."""
    words = stages[-1]
    if words[0] == "ffmpeg":
        return [run.map_word(words[-1], False)]
    return []


# ---- the guide, line by line ----------------------------------------------------------------

def twin_64(words, lines):
    """The guide line that runs the same words through the 64-bit tool."""
    twin = [words[0] + "64"] + words[1:]
    for line in lines:
        if line.kind == "command" and guide_commands.pipeline(line.text) == [twin]:
            return line
    return None


def run_line(run, line, lines, serving):
    if line.kind == "script":
        check(line.text.startswith('AVISource("') and line.text.endswith('")'),
              "a script line this test knows no stand-in for: %s" % line.text)
        avi = line.text[len('AVISource("'):-2]
        argv = [WINE, os.path.join(run.tools, "zvclient64.exe"), run.map_word(avi, True),
                "--icdecompress", "--frames", "all", "--verify"]
        status, text = run_program(argv, run.next_log("avisource"), run.tools)
        check(status == 0 and "%d right, 0 wrong" % PROJECT["frames"] in text,
              "%s (as zvclient64 --icdecompress): status %d\n%s" % (line.text, status, text))
        log("    every frame decoded right through ICDecompress")
        return
    text_of_line = line.text
    loop = guide_commands.for_loop(line.text)
    if loop:
        variable, command, body = loop
        inner = guide_commands.pipeline(command)
        check(len(inner) == 1 and inner[0][0] == "zvpipe64",
              "a for /f line this test knows no stand-in for: %s" % line.text)
        status, given = run_program(run.argv(inner[0]), run.next_log("for-command"), run.tools)
        given = given.strip()
        check(status == 0 and given and "\n" not in given,
              "%s: status %d, one line expected:\n%s" % (command, status, given))
        log("    %s = %s" % (variable, given))
        text_of_line = body.replace(variable, given)
    stages = guide_commands.pipeline(text_of_line)
    check(len(stages) <= 2, "only one pipe per line is expected: %s" % line.text)
    target = guide_commands.redirected_to(text_of_line)
    check(target in (None, "NUL") and (target is None or len(stages) == 1),
          "a redirection this test knows no stand-in for: %s" % line.text)
    program = stages[0][0]
    missing = [s[0] for s in stages if s[0].startswith("zv")
               and not os.path.isfile(os.path.join(run.tools, s[0] + ".exe"))]
    check(not missing, "the guide names %s, which the archive lacks" % missing)
    if program in ("zvclient", "zvpipe"):
        twin = twin_64(stages[0], lines)
        check(len(stages) == 1 and twin is not None,
              "a 32-bit line without a 64-bit twin in the guide: %s" % line.text)
        log("    not run: 32-bit program; its twin '%s' runs" % twin.text)
        return
    for path in written_outputs(run, stages):
        check(not os.path.exists(path), "%s exists before the line that writes it" % path)
    if len(stages) == 2:
        (left, left_text), (right, right_text) = run_pipeline(
            run.argv(stages[0]), run.argv(stages[1]), run.tools,
            [run.next_log(program), run.next_log(stages[1][0])])
        check(left == 0 and right == 0, "%s: statuses %d | %d\n%s\n%s"
              % (line.text, left, right, left_text[-2000:], right_text[-2000:]))
        text = left_text + right_text
    else:
        # NUL is the null device of a Windows program under Wine as well.
        status, text = run_program(run.argv(stages[0]), run.next_log(program), run.tools,
                                   discard_output=target == "NUL")
        if program == "reg":
            return run_reg_line(run, line, status, text, serving)
        check(status == 0, "%s: status %d\n%s" % (line.text, status, text))
    if target == "NUL":
        done = "frame %d/%d" % (PROJECT["frames"], PROJECT["frames"])
        check(done in text, "%s: no progress up to '%s' on its standard error:\n%s"
              % (line.text, done, text[-2000:]))
    for output in line.outputs:
        check(output in text, "%s: the guide says it prints %r; it printed:\n%s" % (line.text, output, text))
    if "--bmp" in stages[0]:
        words = stages[0]
        folder = run.map_word(words[words.index("--bmp") + 1], False)
        frame_words = words[words.index("--frames") + 1].split(",")
        for w in frame_words:
            frame = PROJECT["frames"] - 1 if w == "last" else int(w)
            path = os.path.join(folder, "frame_%05d.bmp" % frame)
            check(os.path.isfile(path), "%s: no %s" % (line.text, path))
    for path in written_outputs(run, stages):
        expect_encoded_file(path, PROJECT, os.path.join(run.videos, "project.avi"),
                            run.reference_frames, lossless=path.endswith(".mkv"))
    log("    status 0" + (", printed %r" % line.outputs if line.outputs else ""))


def run_reg_line(run, line, status, text, serving):
    other_view = "/reg:32" in line.text
    if serving and not other_view:
        codec = os.path.join(run.plugins, run.own_codec)
        check(status == 0 and winpath(codec).lower() in text.lower(),
              "while serving, '%s' must find vidc.ZVNR naming %s: status %d\n%s"
              % (line.text, winpath(codec), status, text))
        log("    found vidc.ZVNR = the codec beside the plug-in")
    elif serving:
        log("    status %d (this prefix has no 32-bit applications)" % status)
    else:
        check(status == 1, "after the output '%s' must find nothing: status %d\n%s" % (line.text, status, text))
        log("    nothing registered")


# ---- the whole walk ---------------------------------------------------------------------------

def unpack(archive, run, version, source):
    shutil.rmtree(run.work, ignore_errors=True)
    for d in (run.videos, run.plugins, run.logs):
        os.makedirs(d)
    unpacked = os.path.join(run.work, "unpacked")
    with zipfile.ZipFile(archive) as z:
        z.extractall(unpacked)
    run.manifest = archive_check.load_manifest(source)
    return os.path.join(unpacked, run.manifest.top_folder(version))


def read_guides(top, source):
    guides = {lang: guide_commands.read_guide(os.path.join(top, "guide-%s.html" % lang))
              for lang in ("ja", "en")}
    ja, en = guides["ja"], guides["en"]
    check([(l.kind, l.text, l.section, l.outputs) for l in ja.lines] ==
          [(l.kind, l.text, l.section, l.outputs) for l in en.lines],
          "the Japanese and the English guide give different lines:\n%s\n%s" % (ja.lines, en.lines))
    check(ja.install_folders == en.install_folders, "the guides name different plug-in folders")
    check(set(ja.install_folders) == {32, 64}, "install folders %r" % ja.install_folders)
    typed = {l.text for l in ja.lines}
    for guide in (ja, en):
        for code in guide.inline_code:
            first = code.split(" ", 1)[0]
            if " " in code and first in ("zvclient", "zvclient64", "zvpipe", "zvpipe64", "ffmpeg", "reg"):
                check(code in typed, "the guide tells the user to type %r, which is no marked line" % code)
    boxes = message_texts.read_messages(os.path.join(source, "plugin", "messages", "warning_texts.cpp"))
    check(boxes, "no message texts found in plugin/messages/warning_texts.cpp")
    for name, (en_text, ja_text) in boxes.items():
        for lang, text in (("en", en_text), ("ja", ja_text)):
            line = message_texts.headline(text)
            check(line in guides[lang].text, "guide-%s.html does not cover the box %s (%s)" % (lang, name, line))
    for lang, guide in guides.items():
        check("no decompressor for ZVNR" in guide.text, "guide-%s.html lacks 'no decompressor for ZVNR'" % lang)
        check("no run is serving" in guide.text, "guide-%s.html lacks zvclient's 'no run is serving'" % lang)
    log("guides: %d typed lines, the same in both; every message box covered (%s)"
        % (len(ja.lines), ", ".join(boxes)))
    return ja


def install(top, guide, run):
    """The guide: copy everything in the 64-bit host's folder into the host's plug-in folder."""
    folder = os.path.join(top, guide.install_folders[64])
    for name in os.listdir(folder):
        shutil.copy2(os.path.join(folder, name), run.plugins)
    plugins = [n for n in os.listdir(run.plugins) if n.lower().endswith(".zvo")]
    check(len(plugins) == 1, "plug-in folder holds %r" % os.listdir(run.plugins))
    run.plugin = plugins[0]
    run.own_codec = plugins[0][:-4] + ".vcm"
    log("installed %s into the host's plug-in folder" % ", ".join(sorted(os.listdir(run.plugins))))


def start_host(run, zvhost):
    tag = "%d-%d" % (os.getpid(), int(time.time()))
    run.ready, run.stop = "ZelvanoorPackageReady-" + tag, "ZelvanoorPackageStop-" + tag
    run.host_log = run.next_log("zvhost")
    run.host_out = open(run.host_log, "wb")
    argv = [WINE, zvhost, "--plugin", winpath(os.path.join(run.plugins, run.plugin)),
            "--output", winpath(os.path.join(run.videos, "project.avi")),
            "--ready-event", run.ready, "--stop-event", run.stop]
    for key in ("width", "height", "rate", "scale", "frames"):
        argv += ["--" + key, str(PROJECT[key])]
    run.host = subprocess.Popen(argv, cwd=os.path.dirname(run.plugins), stdin=subprocess.DEVNULL,
                                stdout=run.host_out, stderr=subprocess.STDOUT)
    # Serving has begun once the ready event is set; decode every frame then,
    # so the pictures the lines below deliver can be held against them.
    reference = os.path.join(run.work, "reference")
    os.makedirs(reference)
    frames = [0, 1, PROJECT["frames"] // 2, PROJECT["frames"] - 1]
    # Waits of a few seconds at a time, so that a host that ends early is seen.
    deadline = time.time() + 120
    while True:
        status, text = run_program(
            [WINE, os.path.join(run.tools, "zvclient64.exe"), winpath(os.path.join(run.videos, "project.avi")),
             "--wait-event", run.ready, "--wait-seconds", "5", "--frames", "all", "--verify"],
            run.next_log("serving"), run.tools)
        if "was not set in time" not in text or run.host.poll() is not None or time.time() > deadline:
            break
    check(status == 0, "the host does not serve the demo project right: status %d\n%s\nhost:\n%s"
          % (status, text, host_output(run)))
    status, text = run_program(
        [WINE, os.path.join(run.tools, "zvclient64.exe"), winpath(os.path.join(run.videos, "project.avi")),
         "--frames", ",".join(map(str, frames)), "--bmp", winpath(reference)],
        run.next_log("reference"), run.tools)
    check(status == 0, "cannot write the reference frames: %s" % text)
    run.reference_frames = {f: os.path.join(reference, "frame_%05d.bmp" % f) for f in frames}
    log("the host serves: every frame of %s decoded right" % os.path.join(run.videos, "project.avi"))


def host_output(run):
    if not run.host_out.closed:
        run.host_out.flush()
    with open(run.host_log, "rb") as f:
        return f.read().decode("utf-8", errors="replace").replace("\r", "")


def abandon_host(run):
    """A step failed while the host served: ends it, and shows how its output
    ended."""
    if run.host.poll() is None:
        run.host.kill()
        run.host.wait()
    log("host output (its end):\n" + host_output(run)[-1500:])


def stop_host(run):
    """The user cancels the output; the stop event stands in for the host's button."""
    status, text = run_program(
        [WINE, os.path.join(run.tools, "zvclient64.exe"), winpath(os.path.join(run.videos, "project.avi")),
         "--frames", "0", "--done-event", run.stop], run.next_log("stop"), run.tools)
    check(status == 0, "the last client before the stop failed: %s" % text)
    try:
        status = run.host.wait(timeout=60)
    except subprocess.TimeoutExpired:
        run.host.kill()
        raise Failure("the host did not end within 60 s of the stop")
    run.host_out.close()
    text = host_output(run)
    check(status == 0, "the host ended with status %d:\n%s" % (status, text))
    return text


def walk(args):
    run = Run(args.work)
    archive = args.zip
    if not archive:
        sys.path.insert(0, os.path.join(args.source, "release"))
        import pack
        archive, _ = pack.pack(args.source, {32: args.win32_bin, 64: args.win64_bin}, args.version,
                               os.path.join(run.work + "-dist"))
    log("archive: %s" % archive)
    failures = archive_check.check_archive(archive, args.version, args.source)
    check(not failures, "the archive:\n  " + "\n  ".join(failures))

    top = unpack(archive, run, args.version, args.source)
    run.tools = os.path.join(top, "tools")
    guide = read_guides(top, args.source)
    download_check.check_download_lines(top, archive)
    install(top, guide, run)
    start_host(run, args.zvhost)
    try:
        for line in guide.lines:
            log("line [%s]: %s" % (line.section, line.text))
            run_line(run, line, guide.lines, serving=True)
        host_text = stop_host(run)
    except BaseException:
        abandon_host(run)
        raise
    info = "info: Zelvanoor %s " % args.version
    check(info in host_text, "the plug-in's information text lacks the version: %r" % host_text[:400])
    log("the output was cancelled; the host ended with status 0; the plug-in says '%s...'" % info.strip())

    # Once the host has stopped: the guide's uninstall check finds nothing,
    # and the check line fails the way the troubleshooting quotes.
    for line in guide.lines:
        if line.section == "uninstall":
            log("line [after the output]: %s" % line.text)
            run_line(run, line, guide.lines, serving=False)
    first = guide.lines[0]
    status, text = run_program(run.argv(guide_commands.pipeline(first.text)[0]), run.next_log("stopped"), run.tools)
    # zvclient asks the exchange first: status 3, as zvpipe's for no run.
    check(status == 3 and "no run is serving" in text and "decoded" not in text,
          "after the output '%s' must fail with 'no run is serving': status %d\n%s" % (first.text, status, text))
    log("line [after the output]: %s\n    fails: no run is serving" % first.text)

    # Uninstalling is deleting the files.
    for name in os.listdir(run.plugins):
        os.remove(os.path.join(run.plugins, name))
    shutil.rmtree(os.path.dirname(top))
    log("uninstalled: the plug-in folder's files and the unpacked folder deleted")

    setup_walk.walk(args, archive, sys.modules[__name__])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--win32-bin")
    parser.add_argument("--win64-bin")
    parser.add_argument("--zvhost", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--zip")
    parser.add_argument("--setup", help="the shipped setup program; built from the archive without it")
    parser.add_argument("--setup-driver", help="setup_driver.exe, which goes through the setup's pages")
    args = parser.parse_args()
    for name in ("source", "win32_bin", "win64_bin", "zvhost", "work", "zip", "setup", "setup_driver"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    if not args.zip and not (args.win32_bin and args.win64_bin):
        parser.error("give --zip, or --win32-bin and --win64-bin to pack from")
    try:
        walk(args)
    except Failure as e:
        print("FAIL: %s" % e, flush=True)
        sys.exit(1)
    print("package test: all right")


if __name__ == "__main__":
    main()
