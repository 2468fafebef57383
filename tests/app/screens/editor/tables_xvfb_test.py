#!/usr/bin/env python3
"""The caret through tables and the words of a page's paragraphs in the real
program under a private Xvfb: tables_xvfb_test.py CASE PROGRAM OUTDIR.

keys: a python-docx file with a paragraph above a 3x2 table and one below;
Ctrl+Home, then Down into the first row, row by row and out below the last,
Up back into the last row, Tab to the next cell, a letter typed at each stop
and Ctrl+S: python-docx reads each letter in the cell it was typed in.
first: a python-docx file whose body begins with a table three pages long; the
status bar says page 1 at open and the first word typed lands in the first cell.
html: a hand-written page whose paragraph runs over three source lines, and
one with classed elements; a word typed inside a word of the second source
line, and Bold on one word of the other paragraph, each saved with Ctrl+S at
once: no prompt, and the page changes by the word and the bold element alone.
tab: a python-docx file of two paragraphs; Tab at the end of the first, a word
typed, Shift+Tab and a letter typed, Ctrl+S: python-docx reads "a\twords",
the typing never lost to a widget the Tab would have focused."""
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "xvfb"))
sys.path.insert(0, HERE)
from xvfb_test import Failure, check, find_probe, read_probes, temp_dir, wait_until  # noqa: E402
from editor_xvfb_test import Editor, onboarded  # noqa: E402


def python_docx(script, *args):
    return subprocess.run(["/usr/bin/python3", "-c", script] + list(args), check=True, capture_output=True,
                          text=True, timeout=120).stdout


KEYS_DOCX = """import docx, sys
d = docx.Document()
d.add_paragraph('Above the table')
t = d.add_table(rows=3, cols=2)
t.style = 'Table Grid'
for r in range(3):
    for c in range(2):
        t.cell(r, c).text = 'ab'[c] + str(r + 1)
d.add_paragraph('Below the table')
d.save(sys.argv[1])
"""

READ_DOCX = """import docx, json, sys
d = docx.Document(sys.argv[1])
t = d.tables[0]
print(json.dumps([[p.text for p in d.paragraphs], [[c.text for c in row.cells] for row in t.rows]]))
"""


def made(script, file_name):
    """A python-docx file made by `script` in a home of its own."""
    path = os.path.join(temp_dir(), file_name)
    python_docx(script, path)
    return path


def opened(program, outdir, name, path):
    home = os.path.dirname(path)
    onboarded(home)
    editor = Editor(program, home, outdir, name, [path])
    start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
    check(not start["dirty"], "dirty on opening: %s" % start)
    editor.window.aim("editor.body")
    editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
    return editor


def typed(editor, text):
    """`text` typed, once the body has taken it."""
    edits = editor.body()["edits"]
    check(editor.display.run(["xdotool", "type", "--delay", "60", text]).returncode == 0, "xdotool")
    editor.wait_body("the typed %r" % text, lambda b: b.get("edits", 0) >= edits + len(text))
    # The next key reads the lines laid after the edit.
    time.sleep(0.3)


def saved(editor):
    editor.key("ctrl+s")
    editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
    check(not find_probe(read_probes(editor.probes), "editor.prompt.cancel"), "a prompt for a file that loses nothing")


def keys_case(program, outdir):
    path = made(KEYS_DOCX, "tables.docx")
    editor = opened(program, outdir, "tables-keys", path)
    try:
        editor.key("ctrl+Home")
        for keys, letter in ((["Down"], "P"), (["Down", "Home"], "Q"), (["Down", "Home"], "R"),
                             (["Down", "Home"], "S"), (["Up", "End"], "T"), (["Tab", "End"], "U"),
                             (["Up", "End"], "V"), (["Up", "Up", "End"], "W")):
            for key in keys:
                editor.key(key)
            typed(editor, letter)
        editor.window.shot("editor-tables-keys.png")
        saved(editor)
    finally:
        editor.close()
    paragraphs, cells = json.loads(python_docx(READ_DOCX, path))
    check(cells == [["Pa1", "b1"], ["Qa2", "b2V"], ["Ra3T", "b3U"]], "python-docx reads the cells %s" % cells)
    check(paragraphs == ["Above the tableW", "SBelow the table"], "python-docx reads the paragraphs %s" % paragraphs)


FIRST_DOCX = """import docx, sys
d = docx.Document()
t = d.add_table(rows=150, cols=2)
t.style = 'Table Grid'
for r in range(150):
    t.cell(r, 0).text = 'row %d' % (r + 1)
    t.cell(r, 1).text = 'value %d' % (r + 1)
d.add_paragraph('After the table')
d.save(sys.argv[1])
"""


def first_case(program, outdir):
    path = made(FIRST_DOCX, "first.docx")
    editor = opened(program, outdir, "tables-first", path)
    try:
        pages = editor.wait_body("three pages", lambda b: b.get("pages", 0) >= 3)["pages"]
        # "Page 1 of 3" in whichever language the catalog gives.
        status = wait_until(lambda: (lambda s: s if s and re.search(r"\b%d\b\D*$" % pages, s) else None)(
            editor.window.label("editor.status.page")), 20, "the page count in the status bar")
        check(re.search(r"\b1\D+%d\D*$" % pages, status), "the status bar at open: %r" % status)
        typed(editor, "Zqx ")
        editor.window.shot("editor-tables-first.png")
        saved(editor)
    finally:
        editor.close()
    paragraphs, cells = json.loads(python_docx(READ_DOCX, path))
    check(cells[0] == ["Zqx row 1", "value 1"] and cells[1] == ["row 2", "value 2"],
          "python-docx reads the first rows %s" % cells[:2])
    check(paragraphs == ["After the table"], "python-docx reads the paragraphs %s" % paragraphs)


PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Lines</title>
</head>
<body>
<p>
  Alpha beta.
  Gamma delta.
</p>
<p class="lead">A <span class="x">styled</span> word and
  a <a href="#end" class="y">link</a>.</p>
<p id="end">End.</p>
</body>
</html>
"""


def html_case(program, outdir):
    home = temp_dir()
    path = os.path.join(home, "lines.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(PAGE)
    editor = opened(program, outdir, "tables-html", path)
    try:
        # Inside "Gamma", on the paragraph's second source line.
        editor.key("ctrl+Home")
        editor.key("End")
        for key in ("ctrl+Left", "ctrl+Left", "Right", "Right", "Right", "Right", "Right"):
            editor.key(key)
        typed(editor, "Zqx")
        saved(editor)
        expected = PAGE.replace("  Gamma delta.", "  GammaZqx delta.")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        check(text == expected, "the word's save differs by more than the word: %r" % text)
        # "word" in the next paragraph, made bold.
        editor.key("Down")
        editor.key("Home")
        for key in ["Right"] * 9 + ["shift+Right"] * 4:
            editor.key(key)
        editor.wait_body("the word selected", lambda b: b.get("selection") == "word")
        edits = editor.body()["edits"]
        editor.key("ctrl+b")
        editor.wait_body("the bold", lambda b: b.get("edits", 0) > edits and b.get("dirty"))
        editor.window.shot("editor-tables-html.png")
        saved(editor)
        expected = expected.replace("</span> word and", "</span> <strong>word</strong> and")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        check(text == expected, "the bold's save differs by more than the element: %r" % text)
    finally:
        editor.close()


TAB_DOCX = """import docx, sys
d = docx.Document()
d.add_paragraph('a')
d.add_paragraph('Next')
d.save(sys.argv[1])
"""

READ_PARAGRAPHS = """import docx, json, sys
print(json.dumps([p.text for p in docx.Document(sys.argv[1]).paragraphs]))
"""


def tab_case(program, outdir):
    path = made(TAB_DOCX, "tab.docx")
    editor = opened(program, outdir, "tables-tab", path)
    try:
        editor.key("ctrl+Home")
        editor.key("End")
        edits = editor.body()["edits"]
        editor.key("Tab")
        editor.wait_body("the tab", lambda b: b.get("edits", 0) > edits)
        time.sleep(0.3)
        typed(editor, "word")
        editor.key("shift+Tab")
        typed(editor, "s")
        editor.window.shot("editor-tables-tab.png")
        saved(editor)
    finally:
        editor.close()
    paragraphs = json.loads(python_docx(READ_PARAGRAPHS, path))
    check(paragraphs == ["a\twords", "Next"], "python-docx reads the paragraphs %s" % paragraphs)


if __name__ == "__main__":
    os.makedirs(sys.argv[3], exist_ok=True)
    try:
        {"keys": keys_case, "first": first_case, "html": html_case, "tab": tab_case}[sys.argv[1]](sys.argv[2], sys.argv[3])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("ok")
