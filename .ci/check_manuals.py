#!/usr/bin/env python3
"""Checks the manuals as their readers get them:

    check_manuals.py WINDOWS-MANUAL.TXT

WINDOWS-MANUAL.TXT is the ZIP's quorvelt-manual.txt, which Notepad and the
console's type and more must read right: UTF-16 LE with its byte order mark
and CR LF line ends.  The Linux page is set here from man/quorvelt.1 the
same way.  Each must read as a manual: no
markup left in the text (a table set without tbl shows "T{" and "tab(|)"),
a row in the table of error codes for every code the program reports, and
every such code in the list of those after which a line on standard error
says why.
The Windows manual names no Linux command, and the texts both share (the
dialogue, the device names, the editing keys, each code's German report)
are the same in both."""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
failures = []


def fail(text):
    failures.append(text)


def set_page(page):
    return subprocess.run(
        ["groff", "-t", "-man", "-Tutf8", "-rHY=0", "-P-c", "-P-b", "-P-u", "-P-o", str(page)],
        check=True, capture_output=True).stdout.decode("utf-8")


def codes_reported():
    """The codes of the error reports, from the program's message table:
    (code, German text)."""
    source = (ROOT / "src/base/message_table.cc").read_text(encoding="utf-8")
    codes = []
    for number, literal in re.findall(r'\{0x10([0-9A-F]{2}), (.*)\},', source):
        text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literal))
        text = re.sub(r"\\x([0-9a-fA-F]{2})",
                      lambda m: bytes([int(m.group(1), 16)]).decode("cp437"), text)
        codes.append((int(number, 16), text))
    return codes


def subsection(text, heading):
    """The words of a subsection, from its heading to the next heading, with
    one blank between them, wherever the lines broke: groff spreads a line by
    the parity of its place on the page, breaks a word after its hyphen, and
    a page's end puts a blank line into a table."""
    lines = text.splitlines()
    try:
        start = lines.index("   " + heading)
    except ValueError:
        return None
    end = start + 1
    while end < len(lines) and not re.match(r"^(\S|   \S)", lines[end]):
        end += 1
    return re.sub(r"(\w-) (?=\w)", r"\1", " ".join(" ".join(lines[start:end]).split()))


# Where the shared texts say what Windows names otherwise: the Linux words,
# and the Windows words that stand for them in the Windows manual.
WINDOWS_WORDS = (
    ("A run on a terminal", "A run in a console"),
    ("output are the terminal", "output are the console"),
    ("in the current directory", "in the current folder"),
    # The console draws the PC's lower half block; a terminal has no such
    # shape and shows a whole block.
    ("and a block in insert mode", "and a half block in insert mode"),
)


def in_windows_words(text):
    for linux_words, windows_words in WINDOWS_WORDS:
        text = text.replace(linux_words, windows_words)
    return text


def error_rows(text):
    """The code and the first word of the report of each row of the table."""
    return set(re.findall(r"^ {5,}(\d{1,3})  (\S+)", text, re.M))


def codes_with_a_line(text):
    """The codes that the manual lists as followed by a line on standard
    error: "After every error report (5, 7, ... and 255)"."""
    found = re.search(r"After every error report \(([^)]*)\)", " ".join(text.split()))
    if found is None:
        return None
    return {int(n) for n in re.findall(r"\d+", found.group(1))}


def check(name, text):
    for marker in ("T{", "T}", "tab(", ".TS", ".TE", "\\f", "\\(", "\\[", "\\-"):
        if marker in text:
            fail(f"{name}: markup left in the text: {marker}")
    for line in text.splitlines():
        if line.startswith(".") or line.startswith("'"):
            fail(f"{name}: a request left in the text: {line}")
    rows = error_rows(text)
    for code, report in codes_reported():
        if not any(c == str(code) and report.startswith(first) for c, first in rows):
            fail(f"{name}: no row for error {code} ({report})")
    listed = codes_with_a_line(text)
    if listed is None:
        fail(f"{name}: no list of the codes after which standard error says why")
    elif listed != {code for code, _ in codes_reported()}:
        fail(f"{name}: the codes after which standard error says why are listed as "
             f"{sorted(listed)}, not as the program reports them: "
             f"{sorted(code for code, _ in codes_reported())}")


windows = pathlib.Path(sys.argv[1]).read_bytes()
if not windows.startswith(b"\xff\xfe"):
    fail("the Windows manual is not UTF-16 LE with its byte order mark")
windows = windows[2:].decode("utf-16-le")
if "\n" in windows.replace("\r\n", ""):
    fail("the Windows manual has line ends other than CR LF")
windows = windows.replace("\r\n", "\n")
linux = set_page(ROOT / "man/quorvelt.1")
check("the Windows manual", windows)
check("the Linux manual", linux)

for command in ("ln -s", "ls -l", "dpkg", "man quorvelt", "/dev/", "Linux", "iconv", "chmod"):
    if command in windows:
        fail(f"the Windows manual names a Linux command or path: {command}")
# Windows' own words: a console, not a terminal; a folder, not a directory;
# and one name for each cursor shape.
for word in ("terminal", "director"):
    if re.search(word, windows, re.I):
        fail(f"the Windows manual says {word}: {re.search(f'.*{word}.*', windows, re.I)[0]}")
for name, text in (("the Windows manual", windows), ("the Linux manual", linux)):
    shapes = set(re.findall(r"overwrite mode and (.+?) in insert mode", " ".join(text.split())))
    if len(shapes) != 1:
        fail(f"{name} names the cursor of insert mode {sorted(shapes)}")
for heading in ("The dialogue", "Device names", "Editing keys"):
    ours, theirs = subsection(windows, heading), subsection(linux, heading)
    if ours is None or theirs is None or ours != in_windows_words(theirs):
        fail(f"the subsection {heading} differs between the Windows and the Linux manual")
if error_rows(windows) != error_rows(linux):
    fail("the error codes' reports differ between the manuals: "
         f"{sorted(error_rows(windows) ^ error_rows(linux))}")

for text in failures:
    print("check_manuals:", text, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"check_manuals: both manuals read as manuals, with every error code's row "
      f"({len(codes_reported())} codes), and share their common texts")
