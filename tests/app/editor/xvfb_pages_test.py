#!/usr/bin/env python3
"""Clicks and typing on the pages of the editor scene of ravilo-desktop in a
private Xvfb, with the saved file read back: xvfb_pages_test.py CASE PROGRAM OUTDIR.
CASE pipe types at the end of a Markdown pipe table's cell holding a code span
and parentheses, cell clicks below the text of a table cell beside a taller
one, float types into a DOCX whose body is one paragraph with a floating
picture."""
import json
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import Failure, check, wait_until  # noqa: E402
from xvfb_editor_test import Scene, python_docx  # noqa: E402

TYPED = "Zqx"


def lines(scene, page=1):
    probe = scene.window.find("editor.lines.%d" % page)
    return json.loads(probe["label"]) if probe else []


def click(scene, x, y):
    scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x)), str(int(y))])
    time.sleep(0.2)
    frame = scene.window.frame()
    scene.display.run(["xdotool", "click", "1"])
    wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after a click")


def paragraph(scene):
    return scene.state().get("paragraph", "")


def type_word(scene, before):
    """Types TYPED a letter at a time after the paragraph's text `before`."""
    for n in range(1, len(TYPED) + 1):
        scene.display.run(["xdotool", "type", TYPED[n - 1]])
        wait_until(lambda: paragraph(scene) == before + TYPED[:n], 20,
                   "the typed %r: %r" % (TYPED[:n], paragraph(scene)))


def save(scene):
    scene.display.run(["xdotool", "key", "ctrl+s"])
    wait_until(lambda: scene.state().get("saved"), 20, "the save: %s" % scene.state().get("error"))


def opened(program, outdir, name, doc, saved):
    scene = Scene(program, doc, outdir, "pages-" + name, save=saved)
    scene.wait_ready()
    scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])
    return scene


CELL = 'disallowed ("owns `T`")'
TABLE = "| Case | Verdict |\n| --- | --- |\n| borrow | %s |\n| move | allowed |\n" % CELL


def pipe_case(program, outdir):
    """The word lands in the cell's text as written: no escape is added to what the user never typed."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "table.md")
        saved = os.path.join(folder, "saved.md")
        with open(doc, "w", encoding="utf-8") as f:
            f.write("Rules of the checker:\n\n" + TABLE)
        scene = opened(program, outdir, "pipe", doc, saved)
        try:
            cell = wait_until(lambda: [l for l in lines(scene) if l[0] == "c" and l[2] == 1 and l[3] == 1], 20,
                              "the cell's line")[0]
            click(scene, cell[6] - 1, (cell[5] + cell[7]) / 2)
            shown = 'disallowed ("owns T")'
            wait_until(lambda: paragraph(scene) == shown, 20, "a caret in the cell: %s" % scene.state())
            scene.display.run(["xdotool", "key", "End"])
            type_word(scene, shown)
            scene.window.shot("editor-pipe-typed.png")
            save(scene)
        finally:
            scene.close()
        with open(saved, encoding="utf-8") as f:
            text = f.read()
        want = "Rules of the checker:\n\n" + TABLE.replace(CELL, CELL + TYPED)
        check(text == want, "saved:\n%s\nwanted:\n%s" % (text, want))


CELL_SCRIPT = """import docx, sys
d = docx.Document()
d.add_paragraph('Jadval ustida.')
t = d.add_table(rows=2, cols=2)
t.style = 'Table Grid'
first = t.cell(0, 0)
first.text = 'birinchi qator'
first.add_paragraph('ikkinchi qator')
first.add_paragraph('uchinchi qator')
t.cell(0, 1).text = 'yolg'
t.cell(1, 0).text = 'pastki'
t.cell(1, 1).text = 'oxirgi'
d.add_paragraph('Jadval ostida.')
d.save(sys.argv[1])
"""


def cell_case(program, outdir):
    """A click in the blank part of a one-line cell, at the height of its neighbour's third line,
    puts the caret at the end of that cell's text; the typed word is saved there."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "cells.docx")
        saved = os.path.join(folder, "saved.docx")
        python_docx(CELL_SCRIPT, doc)
        scene = opened(program, outdir, "cell", doc, saved)
        try:
            def cell_lines(cell):
                return sorted((l for l in lines(scene) if l[0] == "c" and l[2] == 0 and l[3] == cell),
                              key=lambda l: l[5])

            wait_until(lambda: len(cell_lines(0)) == 3 and len(cell_lines(1)) == 1, 20,
                       "three lines beside one: %s" % lines(scene))
            third = cell_lines(0)[2]
            own = cell_lines(1)[0]
            # Right of the short word, at the third line's height: only the cell's own blank there.
            click(scene, own[6] + 30, (third[5] + third[7]) / 2)
            wait_until(lambda: paragraph(scene) == "yolg", 20, "a caret in the clicked cell: %s" % scene.state())
            caret = scene.state()["caret"]
            check(caret["caret"] == caret["anchor"] == len("yolg"), "not at the cell's end: %s" % caret)
            type_word(scene, "yolg")
            scene.window.shot("editor-cell-click.png")
            save(scene)
        finally:
            scene.close()
        cells = json.loads(python_docx("import docx, json, sys\nt = docx.Document(sys.argv[1]).tables[0]\n"
                                       "print(json.dumps([t.cell(0, 0).text, t.cell(0, 1).text]))", saved))
        check(cells == ["birinchi qator\nikkinchi qator\nuchinchi qator", "yolg" + TYPED],
              "python-docx reads the cells %s" % cells)


# One paragraph holding a picture anchored to it (python-docx places pictures
# inline: the inline becomes an anchor) and the section properties.
FLOAT_SCRIPT = """import docx, sys, copy
from docx.oxml import parse_xml
from docx.shared import Cm
from PIL import Image
Image.new('RGB', (200, 120), (40, 120, 200)).save(sys.argv[1] + '.png')
d = docx.Document()
p = d.paragraphs[0] if d.paragraphs else d.add_paragraph()
p.add_run('Suzuvchi rasm yonidagi matn.')
p.add_run().add_picture(sys.argv[1] + '.png', width=Cm(4))
inline = p._p.xpath('.//wp:inline')[0]
wp = 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing'
anchor = parse_xml('<wp:anchor xmlns:wp="%s" distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
                   'relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
                   '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>3600000</wp:posOffset>'
                   '</wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
                   '</wp:anchor>' % wp)
extent = inline.find('{%s}extent' % wp)
anchor.append(copy.deepcopy(extent))
anchor.append(parse_xml('<wp:wrapSquare xmlns:wp="%s" wrapText="bothSides"/>' % wp))
for name in ('docPr', 'cNvGraphicFramePr'):
    anchor.append(copy.deepcopy(inline.find('{%s}%s' % (wp, name))))
anchor.append(copy.deepcopy(inline[-1]))
inline.getparent().replace(inline, anchor)
body = d.element.body
for extra in body.findall('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}p')[1:]:
    body.remove(extra)
d.save(sys.argv[1])
"""

COUNT = ("import docx, json, sys\nd = docx.Document(sys.argv[1])\n"
         "print(json.dumps([[p.text for p in d.paragraphs], len(d.element.body.xpath('.//wp:anchor'))]))")


def float_case(program, outdir):
    """A word typed into the body's one paragraph saves one paragraph, still holding its floating picture."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "float.docx")
        saved = os.path.join(folder, "saved.docx")
        python_docx(FLOAT_SCRIPT, doc)
        text = "Suzuvchi rasm yonidagi matn."
        check(json.loads(python_docx(COUNT, doc)) == [[text], 1], "the fixture: %s" % python_docx(COUNT, doc))
        scene = opened(program, outdir, "float", doc, saved)
        try:
            line = wait_until(lambda: [l for l in lines(scene) if l[0] == "b" and l[1] == 0], 20, "the text's line")[0]
            # In the words, clear of the picture the line also holds.
            click(scene, line[4] + 5, (line[5] + line[7]) / 2)
            wait_until(lambda: paragraph(scene).startswith(text), 20, "a caret in the paragraph: %s" % scene.state())
            scene.display.run(["xdotool", "key", "End"])
            wait_until(lambda: scene.state()["caret"]["caret"] >= len(text), 20, "the caret at the end: %s" % scene.state())
            before = paragraph(scene)
            type_word(scene, before)
            scene.window.shot("editor-float-typed.png")
            save(scene)
        finally:
            scene.close()
        paragraphs, anchors = json.loads(python_docx(COUNT, saved))
        check(len(paragraphs) == 1 and paragraphs[0].startswith(text) and paragraphs[0].endswith(TYPED),
              "python-docx reads the paragraphs %s" % paragraphs)
        check(anchors == 1, "the floating picture is gone: %d anchors" % anchors)


CASES = {"pipe": pipe_case, "cell": cell_case, "float": float_case}

if __name__ == "__main__":
    os.makedirs(sys.argv[3], exist_ok=True)
    try:
        CASES[sys.argv[1]](sys.argv[2], sys.argv[3])
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)
    print("ok")
