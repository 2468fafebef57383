#!/usr/bin/env python3
"""Ctrl+S on Markdown files in the real program under a private Xvfb:
lossy_xvfb_test.py CASE PROGRAM OUTDIR, CASE kept, prompt, pandoc, html, html_deep, nested or continued.

kept: `ravilo-desktop notes.md` with a code span, a fence's language, a task
box and a footnote label; a typed word and Ctrl+S save at once, and every
other line of the file is as it was.
prompt: a Markdown file whose link has a title, which the editor cannot keep
in a paragraph it writes in its own form:
Ctrl+S shows the lossy-format prompt and writes nothing; Save anyway writes.
pandoc: pandoc's Markdown of a DOCX with lists and a table (python3-docx made
it), which this program would write otherwise throughout; a word typed at its
end and Ctrl+S save at once, and the file differs from pandoc's only by the word.
html: a page with a loose list, a table with a caption and header rows, and a
wrapping div of classes; a word typed after a list item's, a table cell's and
the div's paragraph's text (a click at its line's end), each saved with Ctrl+S at once:
each save changes that text alone, every other byte of the page as it was.
html_deep: a paragraph inside 100,000 nested divs, a word typed and saved:
the same page with the word, its divs all closed.
nested: a word typed at the end of a nested item of a list indented by two
spaces; the save differs only on that line, which keeps its indentation.
continued: the same in an item's second paragraph, indented under its number."""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "xvfb"))
sys.path.insert(0, HERE)
from xvfb_test import Failure, check, find_probe, near, pixel, read_probes, temp_dir, wait_until  # noqa: E402
from editor_xvfb_test import WORD, Editor, onboarded  # noqa: E402

KEPT = ("Use `make` and ``a ` tick`` here.\n\n```cpp\nint main() {}\n```\n\n- [ ] open task\n- [x] done task\n\n"
        "A note[^n].\n\n[^n]: The note.\n")
# The picture keeps the paragraph from being written after its text as read.
TITLED = ("See [the site](http://example.com \"Site title\") now ![dot](data:image/png;base64,"
          "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==).\n")


def lines(text):
    return [line for line in text.splitlines() if line.strip()]


REPORT_DOCX = """
import sys
import docx
d = docx.Document()
d.add_heading("Quarterly report", 1)
d.add_paragraph("The office kept its plans for the year, and this report names what was done (in short).")
for text in ("First point", "Second point", "Third point"):
    d.add_paragraph(text, style="List Bullet")
for text in ("Step one", "Step two"):
    d.add_paragraph(text, style="List Number")
table = d.add_table(rows=3, cols=3)
for r, row in enumerate([("Item", "Count", "Note"), ("Pens", "12", "blue"), ("Paper", "500", "A4 sheets")]):
    for c, value in enumerate(row):
        table.cell(r, c).text = value
d.add_heading("Details", 2)
d.add_paragraph("A longer paragraph that pandoc wraps at seventy-two columns, since it runs on past the line's edge.")
d.add_paragraph("Last line of the report.")
d.save(sys.argv[1])
"""


def pandoc_markdown(folder):
    """pandoc's Markdown of a DOCX with lists and a table."""
    docx = os.path.join(folder, "made.docx")
    subprocess.run(["/usr/bin/python3", "-c", REPORT_DOCX, docx], check=True, timeout=120)
    return subprocess.run(["pandoc", "-f", "docx", "-t", "markdown", docx], check=True, capture_output=True,
                          text=True, timeout=120).stdout


def typed_and_saved(program, outdir, name, text, at_end=False, down=None):
    """The editor on `name` holding `text`, with WORD typed at the start (at the end, or at the end of the
    line `down` lines below the first); Ctrl+S pressed."""
    home = temp_dir()
    onboarded(home)
    path = os.path.join(home, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    editor = Editor(program, home, outdir, os.path.splitext(name)[0], [path])
    start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
    check(not start["dirty"], "dirty on opening: %s" % start)
    editor.window.aim("editor.body")
    editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
    if at_end:
        # Ctrl+End ends the stretch of body the caret is in, which a table or a rule ends: the
        # view scrolled to the page's foot, a click below the last line, then Ctrl+End.
        top = start["page"][1]
        editor.display.run(["xdotool", "click", "--repeat", "20", "--delay", "30", "5"])
        page = editor.wait_body("the view scrolled", lambda b: b["page"][1] < top)["page"]
        rect = editor.window.find("editor.body")["rect"]
        editor.display.run(["xdotool", "mousemove", str(int(page[0] + 150)), str(int(min(page[5] - 4, rect[3] - 10))),
                            "click", "1"])
        editor.key("ctrl+End")
    else:
        editor.key("ctrl+Home")
    if down is not None:
        for _ in range(down):
            editor.key("Down")
        editor.key("End")
    typed = " " + WORD if at_end or down is not None else WORD + " "
    check(editor.display.run(["xdotool", "type", "--delay", "60", typed]).returncode == 0, "xdotool")
    editor.wait_body("the typed word", lambda b: b.get("dirty"))
    editor.key("ctrl+s")
    return editor, path


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def kept_case(program, outdir):
    editor, path = typed_and_saved(program, outdir, "notes.md", KEPT)
    try:
        editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
        check(not find_probe(read_probes(editor.probes), "editor.prompt.cancel"), "a prompt for a file that loses nothing")
        editor.window.shot("editor-markdown-kept.png")
    finally:
        editor.close()
    saved = lines(read(path))
    original = lines(KEPT)
    check(saved[0] == WORD + " " + original[0], "the edited line reads %r" % saved[0])
    check(saved[1:] == original[1:], "the untouched lines changed: %r" % saved)


def pandoc_case(program, outdir):
    text = pandoc_markdown(temp_dir())
    last = "Last line of the report."
    check(text.endswith(last + "\n") and "1.  Step one" in text and "-   First point" in text, "pandoc wrote %r" % text)
    editor, path = typed_and_saved(program, outdir, "report.md", text, at_end=True)
    try:
        editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
        check(not find_probe(read_probes(editor.probes), "editor.prompt.cancel"), "a prompt for a file that loses nothing")
    finally:
        editor.close()
    with open(path, "rb") as f:
        saved = f.read().decode("utf-8")
    expected = text[:-len(last) - 1] + last + " " + WORD + "\n"
    check(saved == expected, "the saved file differs from pandoc's by more than the word: %r" % saved)


PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Trip notes</title>
<style>li p { margin: 0.2em 0; } .slide { border: 1px solid gray; }</style>
</head>
<body>
<h1 id="trip-notes">Trip notes</h1>
<ul>
<li><p>Pack the tent</p></li>
<li><p>Buy the maps</p></li>
</ul>
<table class="prices">
<caption>Costs</caption>
<thead><tr><th>Item</th><th>Cost</th></tr></thead>
<tbody><tr><td>Stove</td><td class="num">120</td></tr></tbody>
</table>
<div class="slide">
<h4 class="date">2 May</h4>
<p>Walk to the lake</p>
</div>
<p>Last line.</p>
</body>
</html>
"""


def typed_in_lines(program, outdir, name, page, edits, line_count):
    """The editor on `page`; for each (line, unit) of `edits` a word typed at that shown line's end and Ctrl+S:
    no prompt, and the file is the page with each unit's "%s" filled with the word so far."""
    home = temp_dir()
    onboarded(home)
    path = os.path.join(home, name + ".html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
    editor = Editor(program, home, outdir, name, [path])
    window = editor.window
    expected = page
    try:
        start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
        check(not start["dirty"], "dirty on opening: %s" % start)
        lines = wait_until(lambda: (lambda p: json.loads(p["label"])["shown"][0]["lines"] if p else None)(
            window.find("editor.pages")), 20, "the shown lines")
        check(len(lines) == line_count, "the page shows %d lines: %s" % (len(lines), lines))
        for line, unit in edits:
            x0, y0, x1, y1 = lines[line]
            editor.display.run(["xdotool", "windowfocus", "--sync", window.window])
            editor.display.run(["xdotool", "mousemove", str(int(x1 - 2)), str(int((y0 + y1) / 2)), "click", "1"])
            time.sleep(0.3)
            editor.key("End")
            check(editor.display.run(["xdotool", "type", "--delay", "60", " " + WORD]).returncode == 0, "xdotool")
            editor.wait_body("the typed word", lambda b: b.get("dirty"))
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            check(not find_probe(read_probes(editor.probes), "editor.prompt.cancel"),
                  "a prompt for a page that loses nothing (line %d)" % line)
            expected = expected.replace(unit % "", unit % (" " + WORD), 1)
            saved = read(path)
            check(saved == expected, "the save of line %d differs by more than the word: %r" % (line, saved[:2000]))
        window.shot("editor-%s.png" % name)
    finally:
        editor.close()
    return read(path)


def html_case(program, outdir):
    # The page's lines: title, two items, caption, header, row, date, paragraph, last line.
    typed_in_lines(program, outdir, "html-kept", PAGE,
                   ((2, "<li><p>Buy the maps%s</p></li>"), (7, "<td class=\"num\">120%s</td>"),
                    (9, "<p>Walk to the lake%s</p>")), 11)


def html_deep_case(program, outdir):
    depth = 100000
    page = "<div>" * depth + "<p>Deep text</p>" + "</div>" * depth + "\n"
    saved = typed_in_lines(program, outdir, "html-deep", page, ((0, "<p>Deep text%s</p>"),), 1)
    check(saved.count("<div>") == depth and saved.count("</div>") == depth, "the divs no longer balance")


NESTED = "Shopping:\n\n- fruit\n  - apples (red)\n  - pears\n  - plums\n- bread\n\nThat is all.\n"
CONTINUED = "1. First item.\n\n   Its second paragraph (indented).\n\n2. Next item.\n"


def line_edited_case(program, outdir, name, text, down, line):
    """WORD typed at the end of a line in the window: the saved file differs from `text` on that line alone."""
    editor, path = typed_and_saved(program, outdir, name, text, down=down)
    try:
        editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
        check(not find_probe(read_probes(editor.probes), "editor.prompt.cancel"), "a prompt for a file that loses nothing")
    finally:
        editor.close()
    expected = text.split("\n")
    expected[line] += " " + WORD
    saved = read(path)
    check(saved == "\n".join(expected), "the saved file differs by more than the word: %r" % saved)


def nested_case(program, outdir):
    line_edited_case(program, outdir, "nested.md", NESTED, 3, 4)


def continued_case(program, outdir):
    line_edited_case(program, outdir, "continued.md", CONTINUED, 1, 2)


def prompt_case(program, outdir):
    editor, path = typed_and_saved(program, outdir, "titled.md", TITLED)
    window = editor.window
    try:
        wait_until(lambda: find_probe(read_probes(editor.probes), "editor.prompt.cancel"), 30, "the lossy prompt")
        shot = os.path.join(outdir, "editor-markdown-lossy-prompt.png")

        def drawn():
            """The dialog on the dimmed page: a nudge of the pointer draws the next frames."""
            editor.display.run(["xdotool", "mousemove_relative", "--", "1", "0"])
            r = window.find("editor.prompt")["rect"]
            editor.display.run(["import", "-window", window.window, shot])
            return near(pixel(shot, int(r[2]) - 40, int((r[1] + r[3]) / 2)), (255, 255, 255), 8)

        wait_until(drawn, 30, "the prompt on the screen")
        check(read(path) == TITLED, "the file was written before the answer")
        window.click_until("editor.prompt.primary",
                           lambda: not find_probe(read_probes(editor.probes), "editor.prompt.cancel"), "Save anyway")
        editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
    finally:
        editor.close()
    saved = read(path)
    check(saved.startswith(WORD + " See [the site](http://example.com)"), "Save anyway wrote %r" % saved)


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    {"kept": kept_case, "prompt": prompt_case, "pandoc": pandoc_case, "html": html_case,
     "html_deep": html_deep_case, "nested": nested_case,
     "continued": continued_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:4])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
