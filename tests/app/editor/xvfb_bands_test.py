#!/usr/bin/env python3
"""Header and footer editing, comments and quotations on the editor screen of
the real program under a private Xvfb, on files python-docx makes; what the
program saves is read back with python-docx:
xvfb_bands_test.py CASE PROGRAM CLI OUTDIR, CASE header, escape, comment or quote.

header: a double click in the top margin of a document without a header
starts header editing (the body's word under it is not selected); the typed
text lands in the header, the body is unchanged.
escape: the caret in the body, a double click in the top margin, typing,
Escape, typing again: the second text goes where the caret stood in the body.
comment: on pandoc's DOCX with a comment, the comment's card selects its
anchored words; the mark of its reference shows in the text.
quote: a python-docx "Quote" paragraph has its bar left of its lines, on
screen and in ravilo-cli's PDF of the same file."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
sys.path.insert(0, os.path.join(HERE, "..", "screens", "editor"))
from xvfb_test import Failure, check, near, pixel  # noqa: E402
from editor_xvfb_test import Editor, onboarded  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
BODY = ["Body text of the letter.", "Second paragraph of it."]

LETTER = r'''
import sys, docx
document = docx.Document()
for text in sys.argv[2:]:
    document.add_paragraph(text)
document.save(sys.argv[1])
'''

READ = r'''
import json, sys, docx
document = docx.Document(sys.argv[1])
section = document.sections[0]
def band(b):
    return [] if b.is_linked_to_previous else [p.text for p in b.paragraphs]
print(json.dumps({"header": band(section.header), "footer": band(section.footer),
                  "body": [p.text for p in document.paragraphs]}))
'''


def python_docx(script, *args):
    return subprocess.run([SYSTEM_PYTHON, "-c", script] + list(args), check=True, stdout=subprocess.PIPE,
                          text=True, timeout=60).stdout


def read_back(path):
    return json.loads(python_docx(READ, path))


def opened(program, home, outdir, name, path):
    editor = Editor(program, home, outdir, name, [path])
    body = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1 and b.get("page") and b.get("line"))
    editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
    return editor, body


def double_click(editor, x, y):
    editor.display.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "--repeat", "2", "--delay", "80",
                        "1"])


def type_text(editor, text):
    check(editor.display.run(["xdotool", "type", "--delay", "60", text]).returncode == 0, "xdotool type failed")


def top_margin(body):
    """A point in the first shown page's top margin, over the middle of the page."""
    x0, y0, x1, _, content_top, _ = body["page"]
    return (x0 + x1) / 2, y0 + (content_top - y0) / 2


def save(editor):
    editor.key("ctrl+s")
    editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)


def on_letter(program, outdir, name, steps):
    """`steps` on the editor screen over a two-paragraph letter without bands, then a save;
    what python-docx reads of the saved file."""
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = os.path.join(home, "letter.docx")
        python_docx(LETTER, path, *BODY)
        editor, body = opened(program, home, outdir, name, path)
        try:
            steps(editor, body)
            save(editor)
        finally:
            editor.close()
        return read_back(path)


def enter_header(editor, body):
    double_click(editor, *top_margin(body))
    editor.wait_body("header editing", lambda b: b.get("bands") == 0, 30)


def header_case(program, outdir):
    def steps(editor, body):
        enter_header(editor, body)
        type_text(editor, "Header words")
        # One edit gives the empty header its paragraph, one each typed character.
        editor.wait_body("the typed header", lambda b: b.get("edits") == 1 + len("Header words"), 30)
        editor.window.shot("editor-band-label.png")

    saved = on_letter(program, outdir, "bands-header", steps)
    check(saved["body"] == BODY, "the body changed: %s" % saved["body"])
    check(saved["header"] == ["Header words"], "the header reads %s" % saved["header"])


def escape_case(program, outdir):
    def steps(editor, body):
        # The caret at the end of the first line.
        x0, y0, x1, y1 = body["line"]
        editor.display.run(["xdotool", "mousemove", str(int(x1 + 2)), str(int((y0 + y1) / 2)), "click", "1"])
        time.sleep(0.5)
        enter_header(editor, body)
        type_text(editor, "Top")
        editor.wait_body("the typed header", lambda b: b.get("edits") == 1 + len("Top"), 30)
        editor.key("Escape")
        editor.wait_body("the end of header editing", lambda b: b.get("bands") == -1, 30)
        type_text(editor, " Tail")
        editor.wait_body("the typed tail", lambda b: b.get("edits") == 1 + len("Top") + len(" Tail"), 30)

    saved = on_letter(program, outdir, "bands-escape", steps)
    check(saved["header"] == ["Top"], "the header reads %s" % saved["header"])
    check(saved["body"] == [BODY[0] + " Tail", BODY[1]], "the body reads %s" % saved["body"])


COMMENTED = ('First paragraph with a [the note]{.comment-start id="0" author="Reviewer" '
             'date="2024-05-01T10:00:00Z"}commented phrase[]{.comment-end id="0"} inside it.\n\n'
             'Second paragraph here.\n')


def comment_case(program, cli, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        source = os.path.join(home, "commented.md")
        with open(source, "w", encoding="utf-8") as f:
            f.write(COMMENTED)
        path = os.path.join(home, "commented.docx")
        subprocess.run(["pandoc", source, "-o", path], check=True, timeout=60)
        editor, _ = opened(program, home, outdir, "bands-comment", path)
        try:
            # The anchor's kept range marks are invisible characters of the selection.
            def anchor_selected():
                return editor.body().get("selection", "").replace("\ufffc", "") == "commented phrase"
            editor.window.wait("editor.comment.0")
            editor.window.click_until("editor.comment.0", anchor_selected, "the comment's anchor selected")
            editor.window.shot("editor-comment-anchor.png")
        finally:
            editor.close()


QUOTED = r'''
import sys, docx
document = docx.Document()
document.add_paragraph("A quotation long enough to wrap over more than one line of the page, so that its bar "
                       "runs down beside every one of its lines and not beside the first alone.", style="Quote")
document.add_paragraph("The text after the quotation.")
document.save(sys.argv[1])
'''


def bar_beside(png, text_left, top, bottom, scale):
    """Whether the bar's grey stands 12 points left of a quotation's text, over its lines."""
    x = int(round(text_left - 12 * scale))
    return all(any(near(pixel(png, x + dx, int(y)), (192, 198, 207), 14) for dx in (-1, 0, 1))
               for y in (top + 2, (top + bottom) / 2, bottom - 2))


def quote_case(program, cli, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = os.path.join(home, "quoted.docx")
        python_docx(QUOTED, path)
        editor, body = opened(program, home, outdir, "bands-quote", path)
        try:
            editor.window.shot("editor-quote-bar.png")
        finally:
            editor.close()
        x0, y0, _, y1 = body["line"]
        check(bar_beside(os.path.join(outdir, "editor-quote-bar.png"), x0, y0, y1, 4 / 3 * body["zoom"]),
              "no bar beside the quotation on screen")
        # The export: the first word's box from pdftotext, the page at 96 dpi.
        pdf = os.path.join(home, "quoted.pdf")
        subprocess.run([cli, "doc", "pdf", path, pdf], check=True, timeout=120)
        xml = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"], stdout=subprocess.PIPE,
                             text=True, check=True).stdout
        word = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">A</word>', xml)
        check(word, "no first word in the export: %s" % xml[:400])
        subprocess.run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", pdf, os.path.join(home, "page")],
                       check=True)
        scale = 96 / 72
        left, top, bottom = (float(word.group(i)) * scale for i in (1, 2, 3))
        check(bar_beside(os.path.join(home, "page-1.png"), left, top, bottom, scale), "no bar in the export")


def main(case, program, cli, outdir):
    os.makedirs(outdir, exist_ok=True)
    if case in ("comment", "quote"):
        {"comment": comment_case, "quote": quote_case}[case](program, cli, outdir)
    else:
        {"header": header_case, "escape": escape_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:5])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
