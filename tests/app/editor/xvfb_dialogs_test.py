#!/usr/bin/env python3
"""The Layout tab and the editor's dialogs over the editor scene of
ravilo-desktop in a private Xvfb: xvfb_dialogs_test.py CASE PROGRAM OUTDIR.
CASE uz sets the page and the paragraph through the Layout menus and the
dialogs, saves, and checks the DOCX with python-docx and LibreOffice; ru
takes screenshots of the tabs and the dialogs in Russian."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import Failure, check, wait_until  # noqa: E402
from xvfb_editor_test import convert_in, python_docx  # noqa: E402
from xvfb_ribbon_test import Scene, make_doc  # noqa: E402

SECTION_SETUP = 28


def dialog(scene):
    return scene.state().get("dialog")


def open_dialog(scene, ident, kind):
    scene.click(ident, lambda: dialog(scene) == kind, "dialog %d" % kind)


def set_field(scene, ident, text):
    """Ctrl+click makes the number field a text field; the typed value replaces it."""
    def focused():
        return (scene.probe(ident) or {}).get("focused")

    def ctrl_click():
        """True once the field is a text field; False when the frames after the click were drawn
        without it (the click was lost). A click not yet read must not become two: the second
        would land on the text field the first made."""
        scene.window.aim(ident)
        before = scene.window.frame()
        scene.display.run(["xdotool", "keydown", "ctrl", "click", "1", "keyup", "ctrl"])
        clicked = time.monotonic()
        while not focused():
            waited = time.monotonic() - clicked
            if (scene.window.frame() >= before + 3 and waited > 3) or waited > 30:
                return False
            time.sleep(0.05)
        return True
    if not ctrl_click():
        check(ctrl_click(), "%s is not a text field after two Ctrl+clicks: %s" % (ident, scene.probe(ident)))
    scene.keys("ctrl+a")
    scene.type(text)
    scene.keys("Return")
    wait_until(lambda: abs(float(scene.probe(ident)["label"]) - float(text)) < 1e-4, 20,
               "%s at %s: %s" % (ident, text, scene.probe(ident)))


def apply(scene):
    scene.click("dialog.apply", lambda: dialog(scene) is None, "the dialog to close")


def count_of(scene, row):
    return scene.probe("dialog.count.%d" % row)["label"].split("=")[-1]


def uz_case(program, outdir):
    with tempfile.TemporaryDirectory() as folder:
        doc = make_doc(folder)
        saved = os.path.join(folder, "saved.docx")
        scene = Scene(program, doc, outdir, "dialogs", "uz", save=saved)
        try:
            scene.wait_ready()
            scene.tab("layout")
            scene.shot("ribbon-layout.png")

            def setups():
                return scene.state()["commands"].count(SECTION_SETUP)

            scene.click("ribbon.margins", lambda: scene.probe("ribbon.margins.1"), "the margins menu")
            scene.click("ribbon.margins.1", lambda: setups() == 1, "Narrow")
            scene.click("ribbon.orientation", lambda: scene.probe("ribbon.landscape"), "the orientation menu")
            scene.click("ribbon.landscape", lambda: setups() == 2, "Landscape")

            open_dialog(scene, "ribbon.page_setup", 1)
            check(scene.probe("dialog.landscape")["selected"], "the dialog does not show landscape")
            check(scene.probe("dialog.preset.1")["selected"], "the dialog does not show Narrow")
            scene.click("dialog.paper", lambda: scene.probe("dialog.paper.Letter"), "the paper list")
            scene.click("dialog.paper.Letter", lambda: scene.probe("dialog.paper")["label"] == "Letter", "Letter")
            set_field(scene, "dialog.margin_top", "3")
            scene.shot("dialog-page-setup.png")
            apply(scene)
            check(setups() == 3, "commands after the page setup: %s" % scene.state()["commands"])

            open_dialog(scene, "ribbon.paragraph_settings", 2)
            scene.click("dialog.first_line.2", lambda: scene.probe("dialog.first_line_by"), "Hanging")
            set_field(scene, "dialog.first_line_by", "1")
            set_field(scene, "dialog.space_after", "12")
            scene.shot("dialog-paragraph.png")
            apply(scene)

            scene.keys("ctrl+k")
            wait_until(lambda: dialog(scene) == 0, 20, "the link dialog")
            wait_until(lambda: scene.probe("dialog.link_url")["focused"], 20, "the address field focused")
            check(not scene.probe("dialog.insert")["enabled"], "Insert is enabled with no address")
            scene.type("kun.uz")
            wait_until(lambda: scene.probe("dialog.insert")["enabled"], 20, "Insert enabled")
            scene.shot("dialog-link.png")
            scene.keys("Return")
            wait_until(lambda: dialog(scene) is None and 21 in scene.state()["commands"], 20, "the link command")

            scene.tab("review")
            open_dialog(scene, "ribbon.word_count", 3)
            words = count_of(scene, 1)
            check(count_of(scene, 0) == "1", "pages: %s" % count_of(scene, 0))
            scene.shot("dialog-word-count.png")
            scene.click("dialog.close", lambda: dialog(scene) is None, "the word count to close")
            scene.keys("ctrl+s")
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
        finally:
            scene.close()
        read = json.loads(python_docx(
            "import docx, json, sys\nd = docx.Document(sys.argv[1])\ns = d.sections[0]\n"
            "f = d.paragraphs[0].paragraph_format\n"
            "print(json.dumps({'w': s.page_width.pt, 'h': s.page_height.pt, 'top': s.top_margin.cm,"
            " 'left': s.left_margin.cm, 'first': f.first_line_indent.cm if f.first_line_indent is not None else None,"
            " 'after': f.space_after.pt if f.space_after is not None else None}))", saved))
        check(abs(read["w"] - 792) < 0.1 and abs(read["h"] - 612) < 0.1, "python-docx reads the page %s" % read)
        check(abs(read["top"] - 3) < 0.01 and abs(read["left"] - 1.27) < 0.01, "margins %s" % read)
        check(read["first"] is not None and abs(read["first"] + 1) < 0.01, "first line %s" % read)
        check(read["after"] is not None and abs(read["after"] - 12) < 0.01, "space after %s" % read)
        convert_in(folder, "txt:Text (encoded):UTF8", saved)
        with open(os.path.join(folder, "saved.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        check(int(words) == len(text.split()), "the dialog counts %s words, wc -w %d" % (words, len(text.split())))
        convert_in(folder, "pdf", saved)
        info = subprocess.run(["pdfinfo", os.path.join(folder, "saved.pdf")], capture_output=True, text=True).stdout
        size = re.search(r"Page size:\s*(.*)", info)
        check(size and size.group(1).strip() == "792 x 612 pts (letter)", "pdfinfo: %s" % info)


def table_case(program, outdir):
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "table.docx")
        python_docx("import docx, sys\nd = docx.Document()\nd.add_paragraph('Jadval')\nt = d.add_table(rows=2, cols=2)\n"
                    "t.cell(0, 0).text = 'A1'\nt.cell(0, 1).text = 'B1'\nd.save(sys.argv[1])", doc)
        scene = Scene(program, doc, outdir, "dialogs-table", "uz")
        try:
            scene.wait_ready()
            cells = wait_until(lambda: [line for line in json.loads(scene.probe("editor.lines.1")["label"])
                                        if line[0] == "c"], 20, "the table's lines")
            x0, y0, x1, y1 = cells[0][4:8]
            scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x0 + 4)),
                               str(int((y0 + y1) / 2))])
            scene.display.run(["xdotool", "click", "1"])
            wait_until(lambda: scene.probe("ribbon.tab_table"), 20, "the Table tab")
            scene.tab("table")
            scene.shot("ribbon-table.png")
            scene.click("ribbon.row_below", lambda: scene.state()["commands"].count(27) == 1, "Insert below")
            scene.click("ribbon.merge_cells", lambda: scene.state()["commands"].count(27) == 2, "Merge right")
        finally:
            scene.close()


def ru_case(program, outdir):
    with tempfile.TemporaryDirectory() as folder:
        doc = make_doc(folder)
        scene = Scene(program, doc, outdir, "dialogs-ru", "ru")
        try:
            scene.wait_ready()
            scene.tab("layout")
            scene.shot("ribbon-layout-ru.png")
            for ident, kind, name in (("ribbon.page_setup", 1, "page-setup"),
                                      ("ribbon.paragraph_settings", 2, "paragraph")):
                open_dialog(scene, ident, kind)
                scene.shot("dialog-%s-ru.png" % name)
                scene.keys("Escape")
                wait_until(lambda: dialog(scene) is None, 20, "Escape to close the dialog")
            scene.keys("ctrl+k")
            wait_until(lambda: dialog(scene) == 0, 20, "the link dialog")
            scene.shot("dialog-link-ru.png")
            scene.keys("Escape")
            wait_until(lambda: dialog(scene) is None, 20, "Escape to close the link dialog")
            scene.tab("review")
            open_dialog(scene, "ribbon.word_count", 3)
            scene.shot("dialog-word-count-ru.png")
        finally:
            scene.close()


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    try:
        {"uz": uz_case, "ru": ru_case, "table": table_case}[case](program, outdir)
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
