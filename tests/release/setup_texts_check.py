"""The setup's Japanese texts in the spelling the rest of Zelvanoor uses
(フォルダー, コンピューター), NSIS's own texts included: every stock text in
the old spelling that a page of the setup can show is given anew.

- the setup's own texts (texts.nsh, stock_texts.nsh);
- NSIS's language file (Japanese.nlf): each such "^" text is redefined in
  stock_texts.nsh;
- Modern UI's texts (Japanese.nsh): for each page the script inserts, each
  such text of that page is replaced by the page's own setting, defined
  before the page in zelvanoor.nsi.
Also: the plug-in page's line on how to tell a host's bitness names a
section of the guide in the same language, by its heading.
"""
import glob
import os
import re

OLD_SPELLING = re.compile("フォルダ(?!ー)|コンピュータ(?!ー)")
# Modern UI's page blocks in its language files, and the macros that insert them.
PAGES = {"MUI_WELCOMEPAGE": "MUI_PAGE_WELCOME", "MUI_UNWELCOMEPAGE": "MUI_UNPAGE_WELCOME",
         "MUI_DIRECTORYPAGE": "MUI_PAGE_DIRECTORY", "MUI_UNDIRECTORYPAGE": "MUI_UNPAGE_DIRECTORY",
         "MUI_FINISHPAGE": "MUI_PAGE_FINISH", "MUI_UNFINISHPAGE": "MUI_UNPAGE_FINISH",
         "MUI_STARTMENUPAGE": "MUI_PAGE_STARTMENU", "MUI_UNCONFIRMPAGE": "MUI_UNPAGE_CONFIRM",
         "MULTIUSER_INSTALLMODEPAGE": "MULTIUSER_PAGE_INSTALLMODE"}
# The page setting that takes each text's place.
REPLACED_BY = {"MUI_TEXT_WELCOME_INFO_TEXT": "MUI_WELCOMEPAGE_TEXT",
               "MUI_TEXT_DIRECTORY_SUBTITLE": "MUI_PAGE_HEADER_SUBTEXT",
               "MUI_UNTEXT_DIRECTORY_SUBTITLE": "MUI_PAGE_HEADER_SUBTEXT",
               "MUI_TEXT_FINISH_INFO_TEXT": "MUI_FINISHPAGE_TEXT",
               "MUI_TEXT_FINISH_INFO_REBOOT": "MUI_FINISHPAGE_TEXT_REBOOT",
               "MUI_UNTEXT_FINISH_INFO_TEXT": "MUI_FINISHPAGE_TEXT",
               "MUI_UNTEXT_FINISH_INFO_REBOOT": "MUI_FINISHPAGE_TEXT_REBOOT",
               "MUI_UNTEXT_CONFIRM_SUBTITLE": "MUI_PAGE_HEADER_SUBTEXT"}


def nsis_language_file(name):
    found = glob.glob(os.path.join("/usr/share/nsis/Contrib/Language files", name))
    return found[0] if found else None


def stock_nlf_texts(path):
    """{^name: text} of an NLF file, whose lines are "# ^Name" then the text."""
    with open(path, encoding="utf-8-sig") as f:
        lines = f.read().splitlines()
    return {lines[i][2:].strip(): lines[i + 1] for i in range(len(lines) - 1) if lines[i].startswith("# ^")}


def stock_mui_texts(path):
    """{name: (page block, text)} of Modern UI's language file."""
    texts, block = {}, None
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            m = re.match(r"\s*!ifdef (\S+)", line)
            if m:
                block = m.group(1)
            m = re.match(r'\s*\$\{LangFileString\} (\w+) "(.*)"', line)
            if m:
                texts[m.group(1)] = (block, m.group(2))
    return texts


def check_setup_texts(source):
    """The failures found."""
    failures = []
    setup = os.path.join(source, "release", "setup")
    own = {}
    for name in ("texts.nsh", "stock_texts.nsh"):
        with open(os.path.join(setup, name), encoding="utf-8") as f:
            for key, text in re.findall(r'^LangString (\S+) \$\{LANG_JAPANESE\} "(.*)"$', f.read(), re.M):
                own[key] = text
                if OLD_SPELLING.search(text):
                    failures.append("%s: %s is spelt %r" % (name, key, OLD_SPELLING.search(text).group(0)))
    nlf, nsh = nsis_language_file("Japanese.nlf"), nsis_language_file("Japanese.nsh")
    if not nlf or not nsh:
        return failures + ["NSIS's Japanese language files are not installed"]
    for key, text in stock_nlf_texts(nlf).items():
        if OLD_SPELLING.search(text) and key not in own:
            failures.append("NSIS's %s (%s) is not given anew in stock_texts.nsh" % (key, text))
    with open(os.path.join(setup, "zelvanoor.nsi"), encoding="utf-8") as f:
        script = f.read()
    for key, (block, text) in stock_mui_texts(nsh).items():
        if not OLD_SPELLING.search(text) or block not in PAGES:
            if OLD_SPELLING.search(text) and block not in PAGES:
                failures.append("Modern UI's %s (%s) is of a page this check does not know" % (key, block))
            continue
        page = PAGES[block]
        # The script's text before each insertion of the page, back to the
        # page before it: the page's own settings.
        inserted = [m.start() for m in re.finditer(r"^!insertmacro %s\s*$" % page, script, re.M)]
        for at in inserted:
            before = script[:at]
            settings = before[max(before.rfind("!insertmacro MUI_PAGE_"), before.rfind("!insertmacro MUI_UNPAGE_"),
                                  before.rfind("\nPage "), 0):]
            if key not in REPLACED_BY or "!define %s " % REPLACED_BY[key] not in settings:
                failures.append("Modern UI's %s (%s) shows on a %s page unchanged" % (key, text, page))
    failures += check_guide_section(source)
    return failures


def check_guide_section(source):
    failures = []
    with open(os.path.join(source, "release", "setup", "texts.nsh"), encoding="utf-8") as f:
        lines = re.findall(r'^LangString PluginChoiceHowToTell \$\{LANG_(\w+)\} "(.*)"$', f.read(), re.M)
    for language, text in lines:
        guide = os.path.join(source, "release", "guide", "guide-%s.html" % ("ja" if language == "JAPANESE" else "en"))
        with open(guide, encoding="utf-8") as f:
            headings = [re.sub(r"<[^>]+>", "", h) for h in re.findall(r"<h[23][^>]*>(.*?)</h[23]>", f.read())]
        quoted = re.findall(r'\$\\"(.*?)\$\\"|「(.*?)」', text)
        if not any((a or b) in headings for a, b in quoted):
            failures.append("texts.nsh: PluginChoiceHowToTell (%s) names none of %s's headings"
                            % (language, os.path.basename(guide)))
    if len(lines) != 2:
        failures.append("texts.nsh: PluginChoiceHowToTell in %d languages, expected 2" % len(lines))
    return failures


if __name__ == "__main__":
    import sys
    found = check_setup_texts(sys.argv[1])
    for f in found:
        print("FAIL: %s" % f)
    print("setup_texts_check: %s" % ("%d failure(s)" % len(found) if found else "all right"))
    sys.exit(1 if found else 0)
