#!/usr/bin/env python3
"""The rich body of the editor screen under the pointer and the keys, in the
real program under a private Xvfb, on files python-docx made:
rich_pointer_xvfb_test.py CASE PROGRAM OUTDIR.

picture_line: a click on the text left and right of a picture in a line places
the caret there and typing goes in; a click on the picture selects it.
page_count: on a three-page document the status bar reads page 1 of 3, page 3
of 3 with the caret at the end, and the word count reports 3 pages.
corner_drag: a picture stored wider than the column shrinks by its corner: a
100 px drag at zoom 1 takes 75 pt off the column's width.
select_all: Ctrl+A then Delete empties the body; the saved file has no words.
side_by_side: with several pages side by side, typing, Enter, Backspace and
Delete change nothing; a click puts the caret on the clicked line and a double
click gives the clicked word the armed format painter's style, the pages
staying side by side; back on one page typing works.
side_by_side_ribbon: with several pages side by side the ribbon's editing
commands are disabled and change nothing; the saved file is as it was.
raw_blocks: in Markdown with raw HTML blocks between paragraphs, Up, Down,
Ctrl+Home, Ctrl+End and the page keys move past the blocks, and letters typed
there land in the paragraphs beyond them.
toc_click: a click or a double click on a line of a table of contents (a
field whose entries link to the headings' bookmarks) puts the caret on that
line, where typing changes nothing; Down goes on to the first heading,
Ctrl+click follows the entry's link to its heading; the contents are saved as
they were.
web_back: back from web layout to print layout, by the View tab and by the
status bar, below 100 % with the caret on page 9 of 9: without another key
the caret's line is in view and drawn, every page shown stands at its size
with its text, and the ruler stands over the page.
note_click: on pandoc's DOCX a single click on a footnote leaves the caret and
the keyboard in the body, where the next letter goes; the notes part is kept."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "xvfb"))
from editor_xvfb_test import Editor, onboarded  # noqa: E402
from xvfb_test import check, find_probe, read_probes, wait_until  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def python_docx(script, *args):
    return subprocess.run([SYSTEM_PYTHON, "-c", "import sys, docx\n" + script] + list(args), check=True,
                          stdout=subprocess.PIPE, text=True, timeout=120).stdout


def make_docx(home, name, body):
    """A DOCX by python-docx: `body` runs with `d` the document and `png(w, h)` a file path."""
    path = os.path.join(home, name + ".docx")
    python_docx("from PIL import Image\nfrom docx.shared import Inches, Pt\n"
                "def png(w, h):\n"
                "    p = sys.argv[1] + '.%dx%d.png' % (w, h)\n"
                "    Image.new('RGB', (w, h), (200, 40, 40)).save(p)\n"
                "    return p\n"
                "d = docx.Document()\n" + body + "\nd.save(sys.argv[1])", path)
    return path


def three_pages(home):
    """Sixty lines: three pages of python-docx's Letter page."""
    return make_docx(home, "three", "for n in range(60):\n    d.add_paragraph('Line %d of the long text.' % n)")


def narrow_pages(home):
    """Three pages narrow enough that two fit side by side in the window."""
    return make_docx(home, "three", "d.sections[0].page_width, d.sections[0].page_height = Inches(5), Inches(7)\n"
                                   "for n in range(3):\n"
                                   "    d.add_paragraph('Page %d text.' % (n + 1))\n"
                                   "    if n < 2:\n        d.add_page_break()")


def paragraphs_of(path):
    return json.loads(python_docx("print(__import__('json').dumps([p.text for p in docx.Document(sys.argv[1]).paragraphs]))",
                                  path))


class Pages:
    """The editor screen on one file, with what the rich view reports."""

    def __init__(self, program, home, outdir, name, path):
        self.editor = Editor(program, home, outdir, name, [path])
        self.window = self.editor.window
        self.start = self.editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
        wait_until(lambda: self.pages().get("caret", {}).get("focused"), 30, "the caret at the start")
        self.editor.display.run(["xdotool", "windowfocus", "--sync", self.window.window])

    def pages(self):
        p = self.window.find("editor.pages")
        return json.loads(p["label"]) if p else {}

    def body(self):
        return self.editor.body()

    def status(self):
        """The status bar's page N of M, as the numbers."""
        return re.findall(r"\d+", self.window.label("editor.status.page"))

    def settle(self, frames=4):
        """A few frames drawn after what was sent, for a check that nothing changed."""
        for step in range(frames):
            frame = self.window.frame()
            self.editor.display.run(["xdotool", "mousemove", "--window", self.window.window, str(3 + step % 2), "3"])
            wait_until(lambda: self.window.frame() > frame, 20, "a frame after the input")

    def click(self, x, y):
        run = self.editor.display.run
        run(["xdotool", "mousemove", "--window", self.window.window, str(int(x)), str(int(y))])
        time.sleep(0.2)
        run(["xdotool", "click", "1"])

    def drag(self, x, y, dx):
        """Press, move in steps (each seen by a frame), release."""
        run = self.editor.display.run
        run(["xdotool", "mousemove", "--window", self.window.window, str(int(x)), str(int(y))])
        time.sleep(0.3)
        run(["xdotool", "mousedown", "1"])
        for step in range(1, 6):
            frame = self.window.frame()
            run(["xdotool", "mousemove", "--window", self.window.window, str(int(x + dx * step / 5)), str(int(y))])
            wait_until(lambda: self.window.frame() >= frame + 2, 10, "frames of the drag")
        frame = self.window.frame()
        run(["xdotool", "mouseup", "1"])
        wait_until(lambda: self.window.frame() >= frame + 2, 20, "frames after the release")

    def type(self, text):
        check(self.editor.display.run(["xdotool", "type", "--delay", "80", text]).returncode == 0, "xdotool")

    def key(self, combo):
        self.editor.key(combo)

    def save(self):
        self.key("ctrl+s")
        self.editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)

    def close(self):
        self.editor.close()


def picture_line_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = make_docx(home, "picture", "p = d.add_paragraph('Before the picture ')\n"
                                         "p.add_run().add_picture(png(64, 64), width=Inches(0.8))\n"
                                         "p.add_run(' after it.')\nd.add_paragraph('Second paragraph.')")
        view = Pages(program, home, outdir, "picture-line", path)
        try:
            x0, y0, x1, y1 = view.start["line"]
            picture = view.pages()["pictures"][0]["rect"]
            check(picture[0] > x0 + 40 and picture[2] < x1 - 20, "the picture stands inside its line: %s in %s"
                  % (picture, view.start["line"]))
            middle = (picture[1] + picture[3]) / 2
            edits = view.body()["edits"]
            # Left of the picture, on the line's first letters: the caret goes to the line's start.
            view.click(x0 + 2, y1 - 4)
            wait_until(lambda: view.pages()["caret"] == {"story": "body", "anchor": 0, "caret": 0, "focused": True},
                       20, "the caret at the line's start: %s" % view.pages()["caret"])
            view.type("Q")
            view.editor.wait_body("the typed letter", lambda b: b["edits"] == edits + 1)
            # Right of the picture, past the line's end: the caret goes to the paragraph's end.
            view.click(x1 + 30, y1 - 4)
            wait_until(lambda: view.pages()["caret"]["caret"] == len("QBefore the picture \ufffc after it."), 20,
                       "the caret at the line's end: %s" % view.pages()["caret"])
            view.type("Z")
            view.editor.wait_body("the letter at the end", lambda b: b["edits"] == edits + 2)
            # On the picture itself: the picture is selected and the text lets go of the keyboard.
            view.click((picture[0] + picture[2]) / 2, middle)
            wait_until(lambda: view.pages()["pictures"][0]["selected"] and not view.pages()["caret"]["focused"], 20,
                       "the picture selected")
            view.window.shot("editor-picture-line.png")
            view.type("W")
            view.settle()
            check(view.body()["edits"] == edits + 2, "a key typed with the picture selected edited the text")
            view.save()
        finally:
            view.close()
        texts = paragraphs_of(path)
        check(texts == ["QBefore the picture  after it.Z", "Second paragraph."], "python-docx reads %s" % texts)
        shapes = python_docx("print(len(docx.Document(sys.argv[1]).inline_shapes))", path).strip()
        check(shapes == "1", "the saved file has %s pictures" % shapes)


def page_count_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = three_pages(home)
        view = Pages(program, home, outdir, "page-count", path)
        try:
            status = view.status
            wait_until(lambda: status() == ["1", "3"], 20, "page 1 of 3 in the status bar: %s" % status())
            check(view.body()["pages"] == 3, "the layout has %s pages" % view.body()["pages"])
            view.window.shot("editor-status-pages.png")
            view.key("ctrl+End")
            wait_until(lambda: status() == ["3", "3"], 20, "page 3 of 3 with the caret at the end: %s" % status())
            view.window.click_until("editor.status.stats", lambda: find_probe(read_probes(view.editor.probes),
                                                                              "dialog.count.0"), "the word count")
            pages = view.window.label("dialog.count.0")
            check(pages.endswith("=3"), "the word count reports %s" % pages)
            view.window.drawn_after(view.window.frame() + 2)
            view.window.shot("editor-word-count-pages.png")
        finally:
            view.close()


def corner_drag_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = make_docx(home, "wide", "d.add_paragraph('Above.')\n"
                                      "d.add_picture(png(1200, 300), width=Inches(10))\nd.add_paragraph('Below.')")
        view = Pages(program, home, outdir, "corner-drag", path)
        try:
            check(view.body()["zoom"] == 1.0, "zoom %s" % view.body()["zoom"])
            picture = view.pages()["pictures"][0]
            stored = picture["points"][0]
            x0, y0, x1, y1 = picture["rect"]
            column = (x1 - x0) / (4 / 3)
            check(stored > column + 100, "the picture is stored wider than the column: %s against %s"
                  % (stored, column))
            view.click((x0 + x1) / 2, (y0 + y1) / 2)
            wait_until(lambda: view.pages()["pictures"][0]["selected"], 20, "the picture selected")
            view.drag(x1, y1, -100)
            width, height = view.pages()["pictures"][0]["points"]
            print("stored %.1f pt, column %.1f pt, after the drag %.1f pt" % (stored, column, width))
            check(abs(width - (column - 75)) < 3, "a 100 px drag left a picture %.1f pt wide, not %.1f"
                  % (width, column - 75))
            check(abs(width / height - 4) < 0.02, "the aspect ratio kept: %s x %s" % (width, height))
            view.window.shot("editor-picture-shrunk.png")
            view.save()
        finally:
            view.close()
        saved = python_docx("s = docx.Document(sys.argv[1]).inline_shapes[0]\nprint(s.width / 12700)", path)
        check(abs(float(saved) - width) < 1, "python-docx reads %s pt" % saved.strip())


def select_all_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = make_docx(home, "words", "for n in range(3):\n    d.add_paragraph('Paragraph number %d here.' % n)")
        view = Pages(program, home, outdir, "select-all", path)
        try:
            x0, y0, x1, y1 = view.start["line"]
            view.click(x0 + 20, (y0 + y1) / 2)
            # The caret stood focused at the start before the click: wait for
            # the click itself, or Ctrl+A may come before it and be undone by it.
            wait_until(lambda: (lambda c: c["focused"] and c["caret"] > 0 and c["anchor"] == c["caret"])(view.pages()["caret"]),
                       20, "the caret placed by the click")
            view.settle()
            view.key("ctrl+a")
            length = len("\n".join("Paragraph number %d here." % n for n in range(3)))
            wait_until(lambda: sorted([view.pages()["caret"]["anchor"], view.pages()["caret"]["caret"]]) == [0, length],
                       20, "the whole story selected: %s" % view.pages()["caret"])
            view.window.shot("editor-select-all.png")
            view.key("Delete")
            view.editor.wait_body("the text deleted", lambda b: b["words"] == 0 and b["dirty"])
            view.save()
        finally:
            view.close()
        texts = paragraphs_of(path)
        check("".join(texts) == "", "python-docx reads %s" % texts)


def painter_pages(home):
    """Three narrow pages, each a heading over a paragraph; the first paragraph opens with a bold word."""
    return make_docx(home, "painter", "d.sections[0].page_width, d.sections[0].page_height = Inches(5), Inches(7)\n"
                                      "for n in range(3):\n"
                                      "    d.add_heading('Part %d' % (n + 1), 1)\n"
                                      "    p = d.add_paragraph()\n"
                                      "    p.add_run('Strong' if n == 0 else 'Plain').bold = n == 0\n"
                                      "    p.add_run(' words on page %d.' % (n + 1))\n"
                                      "    if n < 2:\n        d.add_page_break()")


def runs_of(path):
    """Each non-empty paragraph's runs as (text, bold), as python-docx reads them."""
    return json.loads(python_docx("import json\nd = docx.Document(sys.argv[1])\n"
                                  "print(json.dumps([[(r.text, bool(r.bold)) for r in p.runs if r.text] "
                                  "for p in d.paragraphs if p.text.strip()]))", path))


def side_by_side_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = painter_pages(home)
        view = Pages(program, home, outdir, "side-by-side", path)
        try:
            edits = view.body()["edits"]

            def page_lines(page):
                return next(s["lines"] for s in view.pages()["shown"] if s["page"] == page)

            def double_click(x, y):
                view.editor.display.run(["xdotool", "mousemove", "--window", view.window.window, str(int(x)),
                                         str(int(y))])
                time.sleep(0.2)
                view.editor.display.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])

            # The bold word selected at 100 %, its style taken by the format painter.
            line = page_lines(0)[1]
            double_click(line[0] + 8, (line[1] + line[3]) / 2)
            view.editor.wait_body("the bold word selected", lambda b: b["selection"] == "Strong")
            view.window.click_until("ribbon.format_painter", lambda: view.window.find("ribbon.format_painter")
                                    .get("selected"), "the format painter armed")
            view.window.click_until("editor.status.multi_page", lambda: view.pages().get("columns", 1) > 1,
                                    "several pages side by side")
            zoom = view.body()["zoom"]
            view.type("abc")
            for combo in ("Return", "BackSpace", "Delete", "ctrl+v"):
                view.key(combo)
            view.settle(6)
            check(view.body()["edits"] == edits and not view.body()["dirty"],
                  "typing with pages side by side edited the text: %s" % view.body())
            # A click on the second page's heading puts the caret on that line, and the pages stay.
            line = page_lines(1)[0]
            view.click(line[0] + 30, (line[1] + line[3]) / 2)
            wait_until(lambda: (lambda p: p["caret"]["focused"] and p["caret"]["caret"] == p["caret"]["anchor"] and
                                p.get("caret_line") and abs(p["caret_line"][1] - line[1]) < 2)(view.pages()), 20,
                       "the caret on the clicked line %s: %s" % (line, view.pages().get("caret_line")))
            view.settle()
            check(view.pages()["columns"] > 1 and view.body()["zoom"] == zoom,
                  "a click left the pages side by side: %s columns at %s" % (view.pages()["columns"],
                                                                          view.body()["zoom"]))
            # A double click on the second page's first word gives it the painter's style, there.
            line = page_lines(1)[1]
            double_click(line[0] + 8, (line[1] + line[3]) / 2)
            view.editor.wait_body("the painted word", lambda b: b["edits"] == edits + 1)
            view.settle()
            check(view.body()["selection"] == "Plain", "the painter went to %r" % view.body()["selection"])
            check(view.pages()["columns"] > 1 and view.body()["zoom"] == zoom,
                  "the painter left the pages side by side: %s columns" % view.pages()["columns"])
            view.window.shot("editor-side-by-side.png")
            # One page again, where the text takes typing.
            view.window.click_until("editor.status.multi_page", lambda: view.pages().get("columns") == 1,
                                    "one page")
            view.key("End")
            view.type("x")
            view.editor.wait_body("typing in one column", lambda b: b["edits"] == edits + 2)
            view.save()
        finally:
            view.close()
        runs = runs_of(path)
        check(runs == [[["Part 1", False]], [["Strong", True], [" words on page 1.", False]],
                       [["Part 2", False]], [["Plain", True], [" words on page 2.x", False]],
                       [["Part 3", False]], [["Plain", False], [" words on page 3.", False]]],
              "python-docx reads %s" % runs)


# The ribbon's editing commands, by tab, each with the menu entry it opens: each would change the document.
RIBBON_EDITS = (("home", (("ribbon.styles", "ribbon.style_heading1"), ("ribbon.bullets", None),
                          ("ribbon.align_center", None), ("ribbon.increase_indent", None), ("ribbon.bold", None))),
                ("insert", (("ribbon.page_break", None), ("ribbon.horizontal_line", None))))


def paragraph_looks(path):
    """Each paragraph's text, style, alignment and the length of its markup, as python-docx reads them."""
    return python_docx("import json\nd = docx.Document(sys.argv[1])\n"
                       "print(json.dumps([(p.text, p.style.name, str(p.alignment), len(p._p.xml)) "
                       "for p in d.paragraphs]))", path)


def side_by_side_ribbon_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = narrow_pages(home)
        before = paragraph_looks(path)
        view = Pages(program, home, outdir, "side-by-side-ribbon", path)
        try:
            edits = view.body()["edits"]
            view.window.click_until("editor.status.multi_page", lambda: view.pages().get("columns", 1) > 1,
                                    "several pages side by side")
            for tab, controls in RIBBON_EDITS:
                view.window.click_until("ribbon.tab_" + tab,
                                        lambda: (view.window.find("ribbon.tab_" + tab) or {}).get("selected"),
                                        "the %s tab" % tab)
                for control, entry in controls:
                    view.window.wait(control)
                    view.window.click(control)
                    view.settle()
                    if entry and view.window.find(entry):
                        view.window.click(entry)
                        view.settle()
                    check(view.body()["edits"] == edits and not view.body()["dirty"],
                          "%s with pages side by side edited the text: %s" % (control, view.body()))
                    check(not view.window.find(control)["enabled"], "%s is enabled with pages side by side" % control)
            check(view.pages().get("columns", 1) > 1, "the pages no longer stand side by side")
            view.window.shot("editor-side-by-side-ribbon.png")
            view.key("ctrl+s")
            view.settle(6)
        finally:
            view.close()
        after = paragraph_looks(path)
        check(after == before, "python-docx reads %s, not %s" % (after, before))


# Paragraphs with raw HTML blocks between them, which the editor shows but takes no caret in.
RAW_BLOCKS = ("First paragraph.\n\n<div class=\"box\">\n<p>Raw one</p>\n</div>\n\nSecond paragraph.\n\n"
              "<table><tr><td>Raw two</td></tr></table>\n\nThird paragraph.\n")


def raw_blocks_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = os.path.join(home, "blocks.md")
        with open(path, "w", encoding="utf-8") as f:
            f.write(RAW_BLOCKS)
        view = Pages(program, home, outdir, "raw-blocks", path)
        try:
            # Each key, then a letter typed where it put the caret.
            steps = (("Down", "1"), ("Down Home", "2"), ("Up End", "3"), ("ctrl+End", "4"), ("ctrl+Home", "5"),
                     ("Page_Down Home", "6"), ("Page_Up Home", "7"))
            for n, (keys, letter) in enumerate(steps):
                for combo in keys.split():
                    view.key(combo)
                view.type(letter)
                view.editor.wait_body("the letter after %s" % keys, lambda b: b["edits"] == n + 1)
            view.window.shot("editor-raw-blocks.png")
            view.save()
        finally:
            view.close()
        with open(path, encoding="utf-8") as f:
            saved = [line for line in f.read().splitlines() if line.strip()]
        want = [line for line in RAW_BLOCKS.splitlines() if line.strip()]
        want[0], want[4], want[6] = "75First paragraph.", "61Second paragraph.3", "2Third paragraph.4"
        check(saved == want, "the saved file reads %r" % saved)


def toc_docx(home):
    """A title, a table of contents in a content control as Word writes it, and the headings it lists."""
    return make_docx(home, "toc", """from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
d.add_paragraph('Annual report', style='Title')
heads = ['Introduction', 'Method', 'Results', 'Discussion', 'Summary']
entries = ''
for n, h in enumerate(heads):
    first = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC </w:instrText>'
             '</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>' if n == 0 else '')
    last = '<w:r><w:fldChar w:fldCharType="end"/></w:r>' if n == len(heads) - 1 else ''
    entries += ('<w:p><w:pPr><w:pStyle w:val="TOC1"/><w:tabs><w:tab w:val="right" w:leader="dot" w:pos="9350"/>'
                '</w:tabs></w:pPr>%s<w:hyperlink w:anchor="_Toc%d" w:history="1"><w:r><w:t>%s</w:t></w:r>'
                '<w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText '
                'xml:space="preserve"> PAGEREF _Toc%d </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/>'
                '</w:r><w:r><w:t>%d</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:hyperlink>%s</w:p>'
                % (first, n, h, n, n + 1, last))
d.element.body.insert(1, parse_xml('<w:sdt %s><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/>'
                                   '<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent><w:p><w:pPr><w:pStyle '
                                   'w:val="TOCHeading"/></w:pPr><w:r><w:t>Contents</w:t></w:r></w:p>%s</w:sdtContent>'
                                   '</w:sdt>' % (nsdecls('w'), entries)))
for n, h in enumerate(heads):
    p = d.add_paragraph(style='Heading 1')
    p._p.append(parse_xml('<w:bookmarkStart %s w:id="%d" w:name="_Toc%d"/>' % (nsdecls('w'), n, n)))
    p.add_run(h)
    p._p.append(parse_xml('<w:bookmarkEnd %s w:id="%d"/>' % (nsdecls('w'), n)))
    d.add_paragraph('Text of the part about %s.' % h.lower())""")


def toc_xml(path):
    return python_docx("from docx.oxml.ns import qn\nfrom lxml import etree\n"
                       "print(etree.tostring(docx.Document(sys.argv[1]).element.body.find(qn('w:sdt'))).decode())", path)


TOC_HEADS = ['Introduction', 'Method', 'Results', 'Discussion', 'Summary']


def toc_click_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = toc_docx(home)
        before = toc_xml(path)
        view = Pages(program, home, outdir, "toc-click", path)
        try:
            raw = view.body()["raw_lines"]
            check(len(raw) == 6, "the contents show as %d lines: %s" % (len(raw), raw))

            def on_line(line):
                """The caret stands on that line of the contents, in no story."""
                def held():
                    pages = view.pages()
                    return (pages.get("block_caret") and pages["caret"]["story"] == "" and pages.get("caret_line")
                            and abs(pages["caret_line"][1] - line[1]) < 2)
                return held

            def middle(line):
                return line[0] + 30, (line[1] + line[3]) / 2

            def pointer(*args):
                view.editor.display.run(["xdotool"] + [str(a) for a in args])

            # A click on an entry: the caret on that entry's line, whichever it is.
            for line in (raw[2], raw[5]):
                view.click(*middle(line))
                wait_until(on_line(line), 20, "the caret on the entry at %s: %s" % (line, view.pages()))
            # A double click there selects nothing of a heading, and typing changes nothing.
            x, y = middle(raw[3])
            pointer("mousemove", "--window", view.window.window, int(x), int(y))
            time.sleep(0.2)
            pointer("click", "--repeat", "2", "--delay", "80", "1")
            wait_until(on_line(raw[3]), 20, "the caret on the double-clicked entry: %s" % view.pages())
            view.type("Q")
            view.settle()
            check(view.body()["selection"] == "" and view.body()["edits"] == 0 and not view.body()["dirty"],
                  "typing on the contents edited the text: %s" % view.body())
            view.window.shot("editor-toc-click.png")
            # Down from an entry: the first heading at the caret's column, where typing goes.
            view.key("Down")
            caret = wait_until(lambda: (lambda c: c if c["story"] == "body" and c["focused"] and c["anchor"] == c["caret"]
                                        and 0 < c["caret"] < len(TOC_HEADS[0]) else None)(view.pages()["caret"]),
                               20, "the caret in the first heading: %s" % view.pages()["caret"])["caret"]
            view.type("Y")
            view.editor.wait_body("the letter at the first heading", lambda b: b["edits"] == 1)
            # Ctrl+click on an entry follows its link: the caret at the start of its heading.
            flow = "\n".join("%s\nText of the part about %s." % (h, h.lower()) for h in TOC_HEADS)
            target = len("Y") + flow.index("Discussion")
            x, y = middle(raw[4])
            pointer("mousemove", "--window", view.window.window, int(x), int(y))
            time.sleep(0.2)
            pointer("keydown", "ctrl")
            pointer("click", "1")
            pointer("keyup", "ctrl")
            wait_until(lambda: view.pages()["caret"] == {"story": "body", "anchor": target, "caret": target,
                                                         "focused": True},
                       20, "the caret at the heading the entry leads to: %s" % view.pages()["caret"])
            view.type("Z")
            view.editor.wait_body("the letter at the heading", lambda b: b["edits"] == 2)
            view.save()
        finally:
            view.close()
        texts = paragraphs_of(path)
        want = ["Annual report"]
        for h in TOC_HEADS:
            heading = h[:caret] + "Y" + h[caret:] if h == TOC_HEADS[0] else "Z" + h if h == "Discussion" else h
            want += [heading, "Text of the part about %s." % h.lower()]
        check(texts == want, "python-docx reads %s" % texts)
        check(toc_xml(path) == before, "the contents changed: %s" % toc_xml(path))


def darkest(png, rect):
    """The darkest grey (0 black to 1 white) of a screen rectangle, read by ImageMagick."""
    x0, y0, x1, y1 = (int(round(v)) for v in rect)
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (max(x1 - x0, 1), max(y1 - y0, 1), x0, y0),
                          "+repage", "-colorspace", "Gray", "-format", "%[fx:minima]", "info:"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    return float(out)


def idle(view):
    """The number of the last frame once the window draws no more without input."""
    last, since = view.window.frame(), time.monotonic()
    while time.monotonic() - since < 1.5:
        time.sleep(0.1)
        if view.window.frame() != last:
            last, since = view.window.frame(), time.monotonic()
    return last


def check_drawn(view, png, what):
    """What the last frame's probes say is on screen is in the screenshot of it: the caret's line inside
    the view, every page shown at the paper's proportions with the text of its lines, the ruler over it."""
    pages = view.pages()
    area = view.window.rect("editor.pages")
    caret = pages.get("caret_line")
    check(caret and caret[1] >= area[1] and caret[3] <= area[3],
          "%s: the caret's line %s is outside the view %s" % (what, caret, area))
    check(darkest(png, caret) < 0.5, "%s: the caret's line %s is drawn blank" % (what, caret))
    for shown in pages["shown"]:
        x0, y0, x1, y1 = shown["rect"]
        check(abs((x1 - x0) / (y1 - y0) - 8.5 / 11) < 0.01, "%s: page %d shows as %s" % (what, shown["page"] + 1,
                                                                                      shown["rect"]))
        # The page's own paper: white beside its text, the view's grey outside it.
        middle = (max(y0, area[1]) + min(y1, area[3])) / 2
        check(darkest(png, (x0 + 4, middle, x0 + 30, middle + 2)) > 0.97 and
              darkest(png, (x0 - 12, middle, x0 - 6, middle + 2)) < 0.97,
              "%s: page %d is not drawn where it stands, %s" % (what, shown["page"] + 1, shown["rect"]))
        for line in shown["lines"]:
            if line[1] >= area[1] and line[3] <= area[3]:
                check(darkest(png, line) < 0.5, "%s: page %d's line %s is drawn blank" % (what, shown["page"] + 1,
                                                                                          line))
    # The ruler's left indent stands over the left edge of the caret's line.
    handle = view.window.rect("ruler.handle.1")
    check(abs((handle[0] + handle[2]) / 2 - caret[0]) < 3, "%s: the ruler's indent at %s, the text at %s"
          % (what, handle, caret[0]))


def web_back_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = make_docx(home, "nine", "for n in range(210):\n    d.add_paragraph('Line %d of the long text.' % n)")
        view = Pages(program, home, outdir, "web-back", path)
        try:
            status = view.status
            # Below 100 %, where the pages are narrower than web layout's sheet.
            for step in range(2):
                zoom = view.body()["zoom"]
                view.window.click_until("editor.status.zoom_out", lambda: view.body()["zoom"] < zoom, "a lower zoom")
            view.key("ctrl+End")
            wait_until(lambda: status() == ["9", "9"] and 8 in view.pages()["visible"], 20,
                       "page 9 of 9 with the caret at the end: %s" % status())
            view.window.click_until("ribbon.tab_view", lambda: (view.window.find("ribbon.tab_view") or {}).get("selected"),
                                    "the View tab")
            # Back by the View tab's buttons, then by the status bar's.
            for web, printed in (("ribbon.view_web", "ribbon.view_page"),
                                 ("editor.status.web", "editor.status.print_layout")):
                view.window.click_until(web, lambda: view.pages().get("web"), "web layout")
                view.window.click_until(printed, lambda: not view.pages().get("web"), "print layout")
                # With no key nor pointer after the click: what the window shows once it stops drawing.
                idle(view)
                shot = "editor-web-back-%s.png" % printed.split(".")[1]
                view.window.shot(shot)
                check(status() == ["9", "9"], "%s: the status bar reads %s" % (printed, status()))
                check_drawn(view, os.path.join(outdir, shot), printed)
            view.type("X")
            view.editor.wait_body("the letter at the end", lambda b: b["edits"] == 1)
            view.save()
        finally:
            view.close()
        texts = paragraphs_of(path)
        check(texts[-1] == "Line 209 of the long text.X" and texts[:-1] == ["Line %d of the long text." % n
                                                                           for n in range(209)],
              "python-docx reads %s" % texts[-3:])


def note_click_case(program, outdir):
    import zipfile
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        source = os.path.join(home, "notes.md")
        with open(source, "w") as f:
            f.write("# Report\n\nFirst paragraph with a note.[^1]\n\nSecond paragraph.\n\n[^1]: The footnote text.\n")
        path = os.path.join(home, "notes.docx")
        subprocess.run(["pandoc", source, "-o", path], check=True, timeout=120)
        # A short page, so that its foot with the note is in the window.
        python_docx("from docx.shared import Inches\nd = docx.Document(sys.argv[1])\ns = d.sections[0]\n"
                    "s.page_height, s.top_margin, s.bottom_margin = Inches(4.5), Inches(0.5), Inches(0.5)\n"
                    "d.save(sys.argv[1])", path)
        with zipfile.ZipFile(path) as package:
            notes = package.read("word/footnotes.xml")
        view = Pages(program, home, outdir, "note-click", path)
        try:
            x0, y0, x1, y1 = view.start["line"]
            view.click(x1 - 1, (y0 + y1) / 2)
            wait_until(lambda: (lambda c: c["focused"] and c["caret"] == len("Report"))(view.pages()["caret"]), 20,
                       "the caret at the heading's end: %s" % view.pages()["caret"])
            view.settle()
            # The note's line stands just above the foot of the page's text.
            page = view.body()["page"]
            view.click(x0 + 60, page[5] - 8)
            view.settle()
            check(view.pages()["caret"]["focused"], "a click on the note took the keyboard: %s" % view.pages()["caret"])
            view.type("Q")
            view.editor.wait_body("the letter in the body", lambda b: b["edits"] == 1)
            view.window.shot("editor-note-click.png")
            view.save()
        finally:
            view.close()
        texts = paragraphs_of(path)
        check(texts[0] == "ReportQ", "python-docx reads %s" % texts)
        with zipfile.ZipFile(path) as package:
            check(package.read("word/footnotes.xml") == notes, "the notes part changed")


CASES = {"picture_line": picture_line_case, "page_count": page_count_case, "corner_drag": corner_drag_case,
         "select_all": select_all_case, "side_by_side": side_by_side_case,
         "side_by_side_ribbon": side_by_side_ribbon_case, "raw_blocks": raw_blocks_case,
         "toc_click": toc_click_case, "web_back": web_back_case, "note_click": note_click_case}

if __name__ == "__main__":
    case, program, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    CASES[case](program, outdir)
    print("ok")
