"""Reads from a user guide (HTML) what it tells the user to do.

The guide marks it in one way:
  <pre class="command">   a line typed into a Command Prompt, one per block; it may
                          be a `for /f "delims=" %o in ('COMMAND') do (LINE)`
                          line, which runs LINE with COMMAND's output for %o
                          (the brackets keep a pipe in LINE inside the loop);
  <pre class="script">    a line written into a frame processor's script;
  <pre class="download">  a line typed into a Command Prompt to check the
                          downloaded archive, before it is unpacked;
  <pre class="powershell">  the same, typed into PowerShell;
  <samp class="output">   text that the command before it prints;
  <code class="install-folder" data-host="32|64">   the folder whose contents
                          go into a host's plug-in folder;
  <section id="...">      the part of the guide a line belongs to.
"""
import html.parser
import re


class Line:
    def __init__(self, kind, text, section):
        self.kind = kind          # "command", "script", "download" or "powershell"
        self.text = text
        self.section = section    # id of the enclosing section
        self.outputs = []         # <samp class="output"> texts after it

    def __repr__(self):
        return "%s[%s]: %s" % (self.kind, self.section, self.text)


class Guide:
    def __init__(self):
        self.lines = []
        self.download_lines = []   # kind "download" or "powershell"
        self.install_folders = {}  # host bitness -> folder in the archive
        self.inline_code = []      # every other <code> text
        self.text = ""             # all text, for quoted messages


class _Reader(html.parser.HTMLParser):
    def __init__(self, guide):
        super().__init__(convert_charrefs=True)
        self.guide = guide
        self.sections = []
        self.capture = None  # (tag, what, attributes) being read
        self.buffer = []
        self.depth = {}

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "section":
            self.sections.append(attrs.get("id", ""))
        if self.capture:
            return
        if tag == "pre" and ("command" in classes or "script" in classes):
            self.capture = (tag, "command" if "command" in classes else "script", attrs)
        elif tag == "pre" and ("download" in classes or "powershell" in classes):
            self.capture = (tag, "download" if "download" in classes else "powershell", attrs)
        elif tag == "samp" and "output" in classes:
            self.capture = (tag, "output", attrs)
        elif tag == "code":
            self.capture = (tag, "install" if "install-folder" in classes else "code", attrs)
        if self.capture:
            self.buffer = []

    def handle_endtag(self, tag):
        if self.capture and tag == self.capture[0]:
            _, what, attrs = self.capture
            text = "".join(self.buffer).strip()
            self.capture = None
            section = self.sections[-1] if self.sections else ""
            if what in ("command", "script", "download", "powershell"):
                if "\n" in text:
                    raise ValueError("one line per marked block: %r" % text)
                kept = self.guide.lines if what in ("command", "script") else self.guide.download_lines
                kept.append(Line(what, text, section))
            elif what == "output":
                if not self.guide.lines:
                    raise ValueError("output %r comes before any command" % text)
                self.guide.lines[-1].outputs.append(text)
            elif what == "install":
                self.guide.install_folders[int(attrs["data-host"])] = text
            else:
                self.guide.inline_code.append(text)
        if tag == "section" and self.sections:
            self.sections.pop()

    def handle_data(self, data):
        self.guide.text += data
        if self.capture:
            self.buffer.append(data)


def read_guide(path):
    guide = Guide()
    with open(path, encoding="utf-8") as f:
        reader = _Reader(guide)
        reader.feed(f.read())
        reader.close()
    return guide


def split_command_line(line):
    """Words of a Command Prompt line as a program's argv sees them (double
    quotes group and are removed), and the pipe `|` and the redirection `>`
    as words of their own."""
    words, word, quoted, started = [], [], False, False
    for c in line:
        if c == '"':
            quoted = not quoted
            started = True
        elif c.isspace() and not quoted:
            if started:
                words.append("".join(word))
            word, started = [], False
        elif c in "|>" and not quoted:
            if started:
                words.append("".join(word))
            words.append(c)
            word, started = [], False
        else:
            word.append(c)
            started = True
    if quoted:
        raise ValueError("unbalanced quotes in %r" % line)
    if started:
        words.append("".join(word))
    return words


def _redirection(words):
    """Where `> FILE` at the end of the words sends standard output, or None."""
    if ">" not in words:
        return None, words
    at = words.index(">")
    if at != len(words) - 2:
        raise ValueError("a redirection must end the line, with one target: %r" % words)
    return words[-1], words[:at]


def redirected_to(line):
    """The file that a command line's last program writes its standard
    output into (`> NUL`), or None when it goes on down the pipe or to the screen."""
    return _redirection(split_command_line(line))[0]


def pipeline(line):
    """The programs of a command line, each as its list of words (without a
    redirection at its end)."""
    stages, stage = [], []
    for word in _redirection(split_command_line(line))[1]:
        if word == "|":
            stages.append(stage)
            stage = []
        else:
            stage.append(word)
    stages.append(stage)
    if any(not s for s in stages):
        raise ValueError("empty program in %r" % line)
    return stages


_FOR_LINE = re.compile(r"""^for /f "delims=" (%[a-z]) in \('([^']*)'\) do \((.+)\)$""")


def for_loop(line):
    """A `for /f "delims=" %o in ('COMMAND') do (LINE)` line as (variable,
    COMMAND, LINE); None for any other line."""
    match = _FOR_LINE.match(line)
    return match.groups() if match else None
