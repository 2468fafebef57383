#!/usr/bin/env python3
"""A save over a Word file after a word typed in the real program under a
private Xvfb, on files python-docx made: keep_source_xvfb_test.py CASE PROGRAM OUTDIR.

nested_cell: a click at the end of the link's line of a table inside a table's
first cell and a typed word: the saved cell holds the inner table as it was
read, byte for byte, its link with it, and the word in a paragraph of its own.
controls: a table whose second row and its cells stand in content controls
bound to data; a word typed at the document's end (Ctrl+End) and one typed in
the bound Description cell, then Ctrl+S: every control and binding is kept,
the word in the cell inside its control, and every body element but the last
paragraph and the table is written as it was read; so is every other part."""
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "xvfb"))
from editor_xvfb_test import onboarded  # noqa: E402
from rich_pointer_xvfb_test import Pages, python_docx  # noqa: E402
from xvfb_test import check, wait_until  # noqa: E402

WORD = "Zqx"

FIXTURES = os.path.join(HERE, "..", "..", "..", "core", "docx", "keep_fixtures.py")
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def make(home, kind):
    """The fixture the core tests use too (keep_fixtures.py)."""
    path = os.path.join(home, kind + ".docx")
    subprocess.run([SYSTEM_PYTHON, FIXTURES, kind, path], check=True, timeout=120)
    return path


def parts(path):
    with zipfile.ZipFile(path) as z:
        return {name: z.read(name) for name in z.namelist()}


TAG = re.compile(rb"<(/?)([\w:.-]+)(?:\s[^>]*?)?(/?)>")


def paragraphs(main):
    return sum(main.count(tag) for tag in (b"<w:p>", b"<w:p ", b"<w:p/>"))


def body_children(main):
    """The body's child elements as the part has them, byte for byte."""
    start = re.search(rb"<w:body>", main).end()
    out, depth, begin = [], 0, None
    for m in TAG.finditer(main, start):
        closing, name, empty = m.group(1), m.group(2), m.group(3)
        if depth == 0 and closing and name == b"w:body":
            break
        if depth == 0:
            begin = m.start()
        if closing:
            depth -= 1
        elif not empty:
            depth += 1
        if depth == 0:
            out.append(main[begin:m.end()])
    return out


def others_kept(before, after, changed):
    """Every part but the main one byte for byte; the main part's body children
    but those `changed` says (by the index) as read."""
    for name, data in before.items():
        if name != "word/document.xml":
            check(after.get(name) == data, "%s was rewritten" % name)
    old, new = body_children(before["word/document.xml"]), body_children(after["word/document.xml"])
    check(len(old) == len(new), "%d body elements became %d" % (len(old), len(new)))
    for k, (a, b) in enumerate(zip(old, new)):
        if k not in changed:
            check(a == b, "body element %d was rewritten:\n%s\n%s" % (k, a[:400], b[:400]))


def lines_by_row(view):
    """The first page's text lines grouped by their top, top to bottom, each row left to right."""
    lines = view.pages()["shown"][0]["lines"]
    rows = {}
    for line in lines:
        rows.setdefault(round(line[1]), []).append(line)
    return [sorted(row) for _, row in sorted(rows.items())]


def type_in_cell(view, line, what):
    """A click just left of the line's right end, on its middle, and the word typed there."""
    edits = view.body()["edits"]
    view.click(line[2] - 1, (line[1] + line[3]) / 2)
    wait_until(lambda: view.pages()["caret"]["story"] == "cell", 20, "the caret in the cell: %s" % view.pages()["caret"])
    view.type(WORD)
    view.editor.wait_body(what, lambda b: b["edits"] >= edits + 1)


def opened(program, home, outdir, kind):
    """The fixture of that kind, its parts as made, and the program showing it."""
    onboarded(home)
    path = make(home, kind)
    return path, parts(path), Pages(program, home, outdir, "keep-" + kind, path)


def nested_cell_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        path, before, view = opened(program, home, outdir, "nested")
        try:
            rows = lines_by_row(view)
            # The title, then the first row: the inner table's cells a line each beside the outer right cell;
            # the second of them is the link's line.
            check(len(rows) >= 5 and len(rows[1]) == 2 and len(rows[2]) == 1, "lines by row: %s" % rows)
            type_in_cell(view, rows[2][0], "the word beside the inner table")
            view.window.shot("editor-keep-nested.png")
            view.save()
        finally:
            view.close()
        after = parts(path)
        main_before, main_after = before["word/document.xml"], after["word/document.xml"]
        inner = re.search(rb"<w:tc>.*?(<w:tbl>.*?</w:tbl>)", main_before, re.S).group(1)
        check(inner in main_after, "the inner table was rewritten:\n%s" % main_after.decode())
        check(main_after.count(WORD.encode()) == 1, "the word is saved once")
        # Only the word is new: its paragraph beside the inner table.
        check(paragraphs(main_after) == paragraphs(main_before) + 1, "paragraphs: %s" % main_after.decode())
        check(main_after.count(b'r:id="') == main_before.count(b'r:id="'), "the link's relationship")
        others_kept(before, after, {1})
        texts = python_docx("import json\nd = docx.Document(sys.argv[1])\ncell = d.tables[0].rows[0].cells[0]\n"
                            "print(json.dumps([[c.text for c in r.cells] for r in cell.tables[0].rows] + [[p.text for p in cell.paragraphs]]))",
                            path)
        check(json.loads(texts) == [["inner 00", "inner 01"], ["inner 10", "inner 11"], [WORD, ""]],
              "python-docx reads the cell as %s" % texts)


def controls_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        path, before, view = opened(program, home, outdir, "controls")
        try:
            edits = view.body()["edits"]
            view.key("ctrl+End")
            wait_until(lambda: view.pages()["caret"]["story"] == "body" and view.pages()["caret"]["caret"] > 0, 20,
                       "the caret at the end: %s" % view.pages()["caret"])
            view.type(WORD)
            view.editor.wait_body("the word at the end", lambda b: b["edits"] >= edits + 1)
            # The second row: Paper and 12.50, both inside their controls.
            rows = lines_by_row(view)
            check(len(rows) >= 3 and len(rows[2]) == 2, "lines by row: %s" % rows)
            type_in_cell(view, rows[2][0], "the word in the cell")
            view.window.shot("editor-keep-controls.png")
            view.save()
        finally:
            view.close()
        after = parts(path)
        main_before, main_after = before["word/document.xml"], after["word/document.xml"]
        for what in (b"<w:sdt>", b"<w:dataBinding "):
            check(main_after.count(what) == main_before.count(what), "%s: %d of %d" % (what.decode(), main_after.count(what),
                                                                                     main_before.count(what)))
        control = main_after.index(b'<w:tag w:val="Description"/>')
        check(main_after.find(WORD.encode(), control) < main_after.find(b"</w:sdt>", control), "the word left its control")
        others_kept(before, after, {1, len(body_children(main_before)) - 2})


CASES = {"nested_cell": nested_cell_case, "controls": controls_case}

if __name__ == "__main__":
    CASES[sys.argv[1]](sys.argv[2], sys.argv[3])
