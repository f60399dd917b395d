"""The setup's pages as a user goes through them, clicked by setup_driver
(a Windows program that reads the pages' texts and presses their buttons),
in the setup walk's prefix (setup_walk.py, passed in as `walk`):

- Cancel on the first page, confirmed: nothing installed, and the exit
  status the README gives a cancelled setup.
- An install: the plug-in page's two radio buttons exclude each other and
  say how to tell a host's bitness; the product's folder; the plug-in folder
  page with its example, whose Browse dialog asks for the host's plug-in
  folder; a folder that does not exist is questioned: No keeps the page,
  Yes makes it; the last page says where the plug-in (the 32-bit one, as
  chosen), the tools and the guides went; the Finish page; status 0.
- The uninstaller, as Settings starts it: cancelled, it removes nothing and
  ends with the README's status; then, with a file of the user's own beside
  the tools, one box naming that file, none about files in use; the folder
  the setup made for the plug-in goes; status 0.
"""
import os
import re
import shutil

from programs import WINE, check, log, run_program, winpath

OK, YES, NO = 1, 6, 7
NEXT, CANCEL = 1, 2


def texts(source, name):
    """{text name: "alternative|alternative"} of the setup's texts in both
    languages, with the parts that variables fill in cut away."""
    found = {}
    with open(os.path.join(source, "release", "setup", name), encoding="utf-8") as f:
        for key, text in re.findall(r'^LangString (\S+) \$\{LANG_\w+\} "(.*)"$', f.read(), re.M):
            # The longest stretch without a variable, a quote or a line break.
            part = max(re.split(r"\$\S*|\\|\"", text), key=len).strip()
            found.setdefault(key, []).append(part)
    return {k: "|".join(v) for k, v in found.items()}


def drive(run, command, steps):
    """Runs the driver; the status and what it printed."""
    return run_program([WINE, run.setup_driver, command] + steps, run.next_log("pages"), run.work)


def cancel_on_first_page(run, prefix, setup, walk, cancelled_status):
    status, text = drive(run, winpath(setup), ["see:zelvanoor64.zvo", "press:%d" % CANCEL,
                                               "box:Zelvanoor:%d" % YES, "exit:%d" % cancelled_status])
    check(status == 0, "the setup cancelled on its first page:\n%s" % text)
    walk.expect_nothing_installed(run, prefix, "after the setup was cancelled")
    log("the setup cancelled on its first page: status %d as the README says, nothing installed"
        % cancelled_status)


def install_through_pages(run, prefix, setup, walk):
    own, stock = texts(run.source, "texts.nsh"), texts(run.source, "stock_texts.nsh")
    folder = os.path.join(run.work, "host", "Chosen plug-ins")
    where = winpath(folder)
    steps = [
        # The plug-in: 64-bit at first on 64-bit Windows; one radio button at a time.
        "checked:zelvanoor64.zvo", "see:" + own["PluginChoiceHowToTell"],
        "click:zelvanoor.zvo", "checked:zelvanoor.zvo", "click:zelvanoor64.zvo", "checked:zelvanoor64.zvo",
        "click:zelvanoor.zvo", "checked:zelvanoor.zvo", "press:%d" % NEXT,
        "see:" + walk.PRODUCT_FOLDER, "press:%d" % NEXT,
        # The plug-in folder: its example, and Browse asks for the host's folder.
        "see:C:\\Program Files\\Host\\Plugins", "click:...", "dialog:" + own["PluginBrowsePrompt"],
        "type:" + where, "press:%d" % NEXT, "box:%s:%d" % (where, NO), "see:C:\\Program Files\\Host\\Plugins",
        "press:%d" % NEXT, "box:%s:%d" % (where, YES),
        # Installed: the details, then the last page.
        "see:Installation Complete|インストールの完了", "press:%d" % NEXT,
        "see:%s\\zelvanoor.zvo" % where, "see:%s\\tools" % walk.PRODUCT_FOLDER, "see:" + own["WhereGuides"],
        "press:%d" % NEXT, "see:" + stock["FinishText"], "press:%d" % NEXT, "exit:0"]
    check(not os.path.exists(folder), "%s exists before the setup" % folder)
    status, text = drive(run, winpath(setup), steps)
    check(status == 0, "the setup's pages:\n%s" % text)
    check(os.listdir(folder) == ["zelvanoor.zvo"], "the plug-in folder made holds %s" % os.listdir(folder))
    log("the setup's pages: radio buttons, the folder question (No keeps the page, Yes makes it), "
        "the Browse prompt and the last page's details; the 32-bit plug-in, as chosen, in the folder made")
    return folder


def readme_uninstall_cancelled(source):
    """The status the README gives a cancelled uninstall."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = " ".join(f.read().split())
    found = re.search(r"The uninstaller's: [^.]*?(\d+) cancelled", text)
    check(found, "the README gives no status for a cancelled uninstall")
    return int(found.group(1))


def uninstall_through_pages(run, prefix, walk, made_folder):
    # Cancelled first: nothing is removed.
    cancelled = readme_uninstall_cancelled(run.source)
    status, text = drive(run, '"%s\\uninstall.exe"' % walk.PRODUCT_FOLDER,
                         ["see:" + walk.PRODUCT_FOLDER, "press:%d" % CANCEL, "exit:%d" % cancelled])
    check(status == 0, "the uninstaller cancelled on its page:\n%s" % text)
    check(walk.reg_values(run, walk.UNINSTALL_KEY) is not None and os.listdir(made_folder),
          "the cancelled uninstall removed something")
    log("the uninstaller cancelled: status %d as the README says, nothing removed" % cancelled)
    product = prefix.drive_c(walk.PRODUCT_FOLDER)
    with open(os.path.join(product, walk.TOOLS_FOLDER, "ffmpeg.exe"), "wb") as f:
        f.write(b"the user's own encoder")
    steps = ["see:" + walk.PRODUCT_FOLDER, "press:%d" % NEXT,
             "box:%s\\%s\\ffmpeg.exe:%d" % (walk.PRODUCT_FOLDER, walk.TOOLS_FOLDER, OK),
             "press:%d" % NEXT, "exit:0"]
    status, text = drive(run, '"%s\\uninstall.exe"' % walk.PRODUCT_FOLDER, steps)
    check(status == 0, "the uninstaller's pages (one box, naming the user's file):\n%s" % text)
    check(not os.path.exists(made_folder), "the plug-in folder the setup made is left")
    log("the uninstaller's pages: one box, naming the user's ffmpeg.exe, and none about files in use; "
        "the plug-in folder the setup made is gone")
    shutil.rmtree(product)
