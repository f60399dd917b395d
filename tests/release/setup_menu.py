"""The setup's Start menu entries as a user meets them: the links are read
(shell_link.py) and what each starts is run the way the Start menu starts it.

- The guides' links open the installed guides.
- The tools' link opens a Command Prompt in the user's own folder in which
  the installed tools run by their names, as the guide prints them; the
  system's PATH is the same as before the install.
- The check's link starts the installed zvcheck, which finds the install
  from the setup's record and reports that everything works.
"""
import os
import re

import shell_link
from programs import WINE, check, log, run_program

ENVIRONMENT_KEY = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"


def product_names(source):
    """{name: value} of the setup's product.nsh definitions."""
    with open(os.path.join(source, "release", "setup", "product.nsh"), encoding="utf-8") as f:
        return dict(re.findall(r'^!define (\w+) "(.*)"$', f.read(), re.M))


def system_path(run, reg_values):
    """The system's PATH, whatever the case of its name."""
    values = reg_values(run, ENVIRONMENT_KEY) or {}
    return next((v for k, v in values.items() if k.lower() == "path"), None)


def links_by_role(folder, names):
    """{role: link} of the Start menu folder, each role's link in either
    language; fails on a link of no role or a role without its link."""
    roles = {"guide_en": [names["GUIDE_LINK_EN"]], "guide_ja": [names["GUIDE_LINK_JA"]],
             "tools": [names["TOOLS_LINK_EN"], names["TOOLS_LINK_JA"]],
             "check": [names["CHECK_LINK_EN"], names["CHECK_LINK_JA"]]}
    check(os.path.isdir(folder), "no Start menu folder %s" % folder)
    found = {}
    for link in os.listdir(folder):
        role = [r for r, titles in roles.items() if link in [t + ".lnk" for t in titles]]
        check(role, "Start menu: %s is none of the setup's links" % link)
        check(role[0] not in found, "Start menu: two links for %s" % role[0])
        found[role[0]] = os.path.join(folder, link)
    check(sorted(found) == sorted(roles), "Start menu: %s, expected a link for each of %s"
          % (sorted(os.listdir(folder)), sorted(roles)))
    return found


def to_linux(prefix, windows_path):
    return prefix.drive_c(windows_path) if windows_path[:3].upper() == "C:\\" else windows_path


def check_start_menu(run, prefix, product_folder, tools_folder, start_menu, path_before, reg_values):
    names = product_names(run.source)
    links = links_by_role(prefix.drive_c(start_menu), names)
    for role, guide in (("guide_en", "guide-en.html"), ("guide_ja", "guide-ja.html")):
        target = shell_link.read_link(links[role])["target"]
        check(target and target.lower() == (product_folder + "\\" + guide).lower(),
              "Start menu: %s opens %r" % (os.path.basename(links[role]), target))

    # The Command Prompt: its own command line, run as the link runs it, and
    # then the tools by their names.
    prompt = shell_link.read_link(links["tools"])
    arguments = prompt.get("arguments", "")
    check(prompt["target"] and prompt["target"].lower().endswith("\\cmd.exe") and arguments.startswith("/k "),
          "Start menu: the tools' link starts %r %r, not a Command Prompt that stays open"
          % (prompt["target"], arguments))
    batch = os.path.join(run.work, "prompt.cmd")
    with open(batch, "w", encoding="cp932", errors="replace", newline="\r\n") as f:
        # The link's command as cmd takes it after /k, then what a user types.
        f.write("@cmd /c %s & cd & zvcheck64 --help & zvclient64 --help\"\n" % arguments[3:].rstrip()[:-1])
    status, text = run_program([WINE, "cmd", "/c", batch], run.next_log("prompt"), run.work)
    home = run_program([WINE, "cmd", "/c", "echo %USERPROFILE%"], run.next_log("home"), run.work)[1].strip()
    lines = [l.strip() for l in text.splitlines()]
    check(status == 0 and home in lines and "usage: zvcheck64" in text and "usage: zvclient" in text,
          "the tools' Command Prompt (%s): status %d, expected to open in %s and run zvcheck64 and "
          "zvclient64 by their names:\n%s" % (arguments, status, home, text))
    path_after = system_path(run, reg_values)
    check(path_after == path_before and tools_folder.lower() not in (path_after or "").lower(),
          "the system's PATH changed: %r, before %r" % (path_after, path_before))
    log("Start menu: the tools' Command Prompt opens in %s and runs zvcheck64 and zvclient64 by name; "
        "the system's PATH is as before" % home)

    # The check: the link's program, which finds the install by itself.
    target = shell_link.read_link(links["check"])
    check(target["target"] and target["target"].lower() == (tools_folder + "\\zvcheck64.exe").lower()
          and not target.get("arguments"),
          "Start menu: the check's link starts %r %r" % (target["target"], target.get("arguments")))
    status, text = run_program([WINE, to_linux(prefix, target["target"]), "--no-wait"], run.next_log("zvcheck"),
                               run.work)
    check(status == 0, "the installed zvcheck64, as its link starts it: status %d\n%s" % (status, text))
    log("Start menu: the install check (zvcheck64) says everything works: %s"
        % [l for l in text.splitlines() if l.strip()][-1].strip())
