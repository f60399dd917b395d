"""The uninstaller as users and administrators meet it, after the setup
walk's install (setup_walk.py, passed in as `walk`):

- started as the list of installed programs starts it (its quiet command),
  with a file of the user's own (ffmpeg.exe) put beside the tools: that file
  stays, with the folders that hold it, and everything else of the product
  goes; nothing waits for a restart, as nothing was in use; the host's
  plug-in folder, which the setup did not make, stays;
- installed again into a plug-in folder that the setup makes
  (/CREATEPLUGINDIR), and then started so that it can be waited for (the
  README's line, from a batch file as an administrator's script runs it):
  when it returns, with status 0, everything is gone, the folder the setup
  made too, but for a tool that runs meanwhile and its own file (which
  Windows moves away and Wine, refusing that, deletes at the restart): those
  alone wait for the restart, which takes them away.
"""
import os
import re
import shutil
import subprocess
import time

from programs import WINE, check, log, run_program, winpath

SESSION_KEY = r"HKLM\System\CurrentControlSet\Control\Session Manager"


def pending_renames(run):
    """The paths that wait for the restart, in lower case."""
    status, text = run_program([WINE, "reg", "query", SESSION_KEY, "/v", "PendingFileRenameOperations"],
                               run.next_log("reg"), run.work)
    if status != 0:
        return []
    value = text.split("REG_MULTI_SZ", 1)[-1].strip()
    return [p[4:].lower() if p.startswith("\\??\\") else p.lower() for p in value.split("\\0") if p]


def readme_uninstall_line(source):
    """The README's silent uninstall line, the one that can be waited for."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        blocks = re.findall(r"^```bat\n(.*?)^```", f.read(), re.M | re.S)
    lines = [l for b in blocks for l in b.splitlines() if "uninstall.exe" in l]
    check(len(lines) == 1 and " /S _?=" in lines[0], "the README's uninstall lines: %s" % lines)
    return lines[0]


def image_mapped(pid, name):
    """Waits until the Wine process has mapped its program file: from then on
    the file is in use."""
    deadline = time.time() + 60
    while time.time() < deadline:
        try:
            with open("/proc/%d/maps" % pid) as f:
                if any(line.rstrip().endswith(name) for line in f):
                    return True
        except OSError:
            return False
        time.sleep(0.2)
    return False


def under(paths, folder):
    return [p for p in paths if p.startswith(folder.lower().rstrip("\\") + "\\")]


def uninstall_leaving_user_file(run, prefix, walk):
    product = prefix.drive_c(walk.PRODUCT_FOLDER)
    user_file = os.path.join(product, walk.TOOLS_FOLDER, "ffmpeg.exe")
    with open(user_file, "wb") as f:
        f.write(b"the user's own encoder")
    walk.uninstall(run, prefix)
    left = sorted(os.path.relpath(os.path.join(d, n), product) for d, _, files in os.walk(product) for n in files)
    check(left == [os.path.join(walk.TOOLS_FOLDER, "ffmpeg.exe")],
          "after the uninstall %s holds %s, expected the user's ffmpeg.exe alone" % (walk.PRODUCT_FOLDER, left))
    check(os.path.isdir(run.plugins) and os.listdir(run.plugins) == [],
          "the host's own plug-in folder: %s" % (os.listdir(run.plugins) if os.path.isdir(run.plugins) else "gone"))
    waiting = under(pending_renames(run), walk.PRODUCT_FOLDER) + under(pending_renames(run), winpath(run.plugins))
    check(not waiting, "nothing was in use, yet these wait for the restart: %s" % waiting)
    log("uninstalled: the user's %s\\ffmpeg.exe stays, everything else of the product is gone, and "
        "nothing waits for a restart; the host's plug-in folder stays" % walk.TOOLS_FOLDER)
    # The user deletes it.
    shutil.rmtree(product)


def waitable_uninstall(run, prefix, setup, walk):
    made = os.path.join(run.work, "host", "Plug-ins made by the setup")
    status, text = walk.run_setup(run, setup, "/PLUGINDIR=" + winpath(made), "/CREATEPLUGINDIR")
    check(status == 0 and os.path.isdir(made), "the setup with /CREATEPLUGINDIR: status %d, %s\n%s"
          % (status, "the folder made" if os.path.isdir(made) else "no folder", text))
    # A tool that is running: its file is in use.
    tools = walk.PRODUCT_FOLDER + "\\" + walk.TOOLS_FOLDER
    held = subprocess.Popen([WINE, os.path.join(prefix.drive_c(tools), "zvclient64.exe"), "none.avi",
                             "--wait-event", "ZelvanoorNeverSet", "--wait-seconds", "120"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check(image_mapped(held.pid, "zvclient64.exe"), "the running tool did not start")
        # The README's line for administrators, as their script runs it.
        batch = os.path.join(run.work, "uninstall.cmd")
        with open(batch, "w", encoding="ascii", newline="\r\n") as f:
            f.write("@%s\n@exit /b %%errorlevel%%\n" % readme_uninstall_line(run.source))
        status, text = run_program([WINE, "cmd", "/c", batch], run.next_log("uninstall-wait"), run.work)
    finally:
        held.kill()
        held.wait()
    check(status == 0, "the uninstall that is waited for: status %d\n%s" % (status, text))
    product = prefix.drive_c(walk.PRODUCT_FOLDER)
    left = sorted(os.path.relpath(os.path.join(d, n), product).replace("/", "\\")
                  for d, _, files in os.walk(product) for n in files)
    in_use = ["tools\\zvclient64.exe"]
    # Its own file, which Windows lets it move away; Wine refuses.
    if "uninstall.exe" in left:
        in_use.append("uninstall.exe")
    waiting = under(pending_renames(run), walk.PRODUCT_FOLDER)
    check(left == sorted(in_use) and all((walk.PRODUCT_FOLDER + "\\" + f).lower() in waiting for f in in_use),
          "when the uninstall returns, %s holds %s, and %s wait for the restart: expected the files in use, %s, "
          "alone and waiting" % (walk.PRODUCT_FOLDER, left, waiting, in_use))
    check(not os.path.exists(made), "the plug-in folder the setup made is left")
    for key in (walk.UNINSTALL_KEY, walk.PRODUCT_KEY):
        check(walk.reg_values(run, key) is None, "when the uninstall returns, %s is left" % key)
    log("uninstall /S _?=: status 0 when it returns; everything gone but the files in use (%s), deleted at "
        "the restart, and the plug-in folder the setup made gone" % ", ".join(in_use))
    subprocess.run([WINE, "wineboot", "-r"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    prefix.wait_idle()
