#!/usr/bin/env python3
"""The ribbon over the editor scene of ravilo-desktop in a private Xvfb:
xvfb_ribbon_test.py CASE PROGRAM OUTDIR. CASE edit formats and inserts through
the ribbon and checks the saved DOCX with python-docx and LibreOffice; ru, kaa
and en take screenshots of every tab in that language, light or dark, wide and
in a 1179 px window."""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import Failure, check, wait_until  # noqa: E402
from xvfb_editor_test import Scene as EditorScene, python_docx  # noqa: E402

FIRST = "Birinchi xatboshi matni"
SECOND = "Ikkinchi xatboshi"


def make_doc(folder):
    doc = os.path.join(folder, "ribbon.docx")
    python_docx("import docx, sys\nd = docx.Document()\nd.add_paragraph(sys.argv[2])\n"
                "d.add_paragraph(sys.argv[3])\nd.save(sys.argv[1])", doc, FIRST, SECOND)
    return doc


class Scene(EditorScene):
    def __init__(self, program, doc, outdir, name, locale, dark=False, save=None):
        env = {"RAVILO_TEST_RIBBON": "1", "RAVILO_TEST_LOCALE": locale, "RAVILO_TEST_DARK": "1" if dark else "0"}
        super().__init__(program, doc, outdir, "ribbon-" + name, save=save, extra_env=env)

    def wait_ready(self):
        super().wait_ready()
        self.display.run(["xdotool", "windowfocus", "--sync", self.window.window])

    def probe(self, ident):
        return self.window.find(ident)

    def settle(self):
        frame = self.window.frame()
        self.display.run(["xdotool", "mousemove", "--window", self.window.window, "1200", "860"])
        try:
            wait_until(lambda: self.window.frame() >= frame + 3, 5, "frames")
        except Failure:
            pass

    def click(self, ident, done, what):
        self.window.click_until(ident, done, what)

    def tab(self, ident):
        self.click("ribbon.tab_" + ident, lambda: (self.probe("ribbon.tab_" + ident) or {}).get("selected"),
                   "the %s tab" % ident)

    def keys(self, *combos):
        for combo in combos:
            frame = self.window.frame()
            check(self.display.run(["xdotool", "key", combo]).returncode == 0, "xdotool failed")
            wait_until(lambda: self.window.frame() >= frame + 2, 20, "frames after " + combo)

    def type(self, text):
        frame = self.window.frame()
        self.display.run(["xdotool", "type", "--delay", "60", text])
        wait_until(lambda: self.window.frame() >= frame + 2, 20, "frames after typing")
        time.sleep(0.3)

    def shot(self, name):
        self.settle()
        self.window.shot(name)

    def close(self):
        if self.app.process.poll() is not None:
            print("the program ended:", self.app.process.returncode, self.app.process.stderr.read()[-2000:])
        super().close()


def runs(scene):
    return scene.state().get("runs", [])


def settles(predicate, failure):
    """Waits for what a frame soon after shows; `failure` says what the last one showed."""
    try:
        wait_until(predicate, 20, "")
    except Failure:
        raise Failure(failure()) from None


def selection(scene):
    caret = scene.state().get("caret", {})
    return sorted([caret.get("anchor"), caret.get("caret")]) if caret else None


def edit_case(program, outdir):
    with tempfile.TemporaryDirectory() as folder:
        doc = make_doc(folder)
        saved = os.path.join(folder, "saved.docx")
        scene = Scene(program, doc, outdir, "edit", "uz", save=saved)
        try:
            scene.wait_ready()
            check(not scene.state()["compact"], "a 1240 px window gives the compact ribbon")
            scene.shot("ribbon-home-wide.png")
            # The first word: a click on the first line of page 1, Home, then Shift+Right
            # eight times (a double click is lost when a busy machine draws slowly).
            page = scene.window.rect("editor.page.1")
            x, y = int(page[0] + 96 + 40), int(page[1] + 96 + 8)
            scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(x), str(y)])
            time.sleep(0.2)
            scene.display.run(["xdotool", "click", "1"])
            wait_until(lambda: scene.state().get("paragraph") == FIRST and scene.state()["caret"]["focused"], 20,
                       "a caret in the first paragraph")
            # Each key waits for the selection it makes: the window draws a few frames after any
            # input, so the frames keys() waits for can all pass before a loaded machine delivers
            # the next press.
            for combo, length in [("Home", 0)] + [("shift+Right", n) for n in range(1, 9)]:
                scene.keys(combo)
                settles(lambda: selection(scene) == [0, length],
                        lambda: "%s gave the selection %s, not %d characters"
                        % (combo, scene.state().get("caret"), length))

            def first_run():
                r = runs(scene)
                return r[0] if r else {}

            scene.click("ribbon.bold", lambda: scene.state().get("bold") == "Birinchi", "the bold")
            scene.click("ribbon.font_family", lambda: scene.probe("ribbon.font_search"), "the family picker")
            scene.type("serif")
            wait_until(lambda: scene.probe("ribbon.family.Noto Serif"), 20, "Noto Serif among the families")
            check(not scene.probe("ribbon.family.Noto Sans"), "the search left Noto Sans listed")
            scene.shot("ribbon-family-picker.png")
            scene.click("ribbon.family.Noto Serif", lambda: first_run().get("font") == "Noto Serif", "the family")
            # Ctrl+A would select the whole document if the click were lost.
            scene.click("ribbon.font_size", lambda: scene.probe("ribbon.font_size")["focused"], "the size box")
            scene.keys("ctrl+a")
            scene.type("10,5")
            scene.keys("Return")
            wait_until(lambda: abs(first_run().get("size", 0) - 10.5) < 1e-4, 20, "the size: %s" % runs(scene))
            # The frame that applies the size still shows the typed text; the next writes the size anew.
            settles(lambda: scene.probe("ribbon.font_size")["label"] == "10.5",
                    lambda: "the size box shows %s" % scene.probe("ribbon.font_size")["label"])
            edits = scene.state()["edits"]
            scene.click("ribbon.text_color", lambda: scene.state()["edits"] > edits, "the text colour")
            scene.click("ribbon.style_heading1", lambda: scene.state().get("role") == [2, 1], "Heading 1")
            # The ribbon is drawn before the command it gives applies, so it shows it a frame later.
            settles(lambda: scene.probe("ribbon.style_heading1")["selected"],
                    lambda: "the Heading 1 tile is not selected")
            settles(lambda: scene.probe("ribbon.bold")["selected"], lambda: "Bold does not show the selection bold")
            scene.shot("ribbon-home-edited.png")

            # The end of the document, then a symbol, the long date and a table.
            scene.keys("ctrl+End")
            wait_until(lambda: scene.state().get("paragraph") == SECOND, 20, "the caret in the second paragraph")
            scene.tab("insert")
            scene.click("ribbon.special_characters", lambda: scene.probe("ribbon.symbol.symbols_letters.29"),
                        "the symbol picker")
            scene.shot("ribbon-insert.png")
            scene.click("ribbon.symbol.symbols_letters.29", lambda: SECOND + "\u2116" == scene.state()["paragraph"],
                        "the symbol")
            settles(lambda: (scene.probe("ribbon.symbol.symbols_recent.0") or {}).get("label") == "\u2116",
                    lambda: "No recent symbol row")
            scene.keys("Escape")
            scene.click("ribbon.date_time", lambda: scene.probe("ribbon.date.2"), "the date list")
            date = scene.probe("ribbon.date.2")["label"]
            scene.click("ribbon.date.2", lambda: scene.state()["paragraph"].endswith(date), "the long date")
            scene.click("ribbon.table", lambda: scene.probe("ribbon.table_grid"), "the table grid")
            grid = scene.window.rect("ribbon.table_grid")
            gx, gy = int(grid[0] + 9 + 21 * 3), int(grid[1] + 9 + 21 * 2)
            scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(gx), str(gy)])
            wait_until(lambda: scene.probe("ribbon.table_grid")["label"] == "3x4", 20, "a 3 x 4 hover")
            scene.window.shot("ribbon-table-grid.png")
            scene.display.run(["xdotool", "click", "1"])
            # The editor carries out insertions of tables once its insertion commands are built.
            wait_until(lambda: 19 in scene.state()["commands"], 20, "the table command")
            wait_until(lambda: not scene.probe("ribbon.table_grid"), 20, "the grid to close")

            # Web layout and back, and the zoom on screen.
            scene.tab("view")
            scene.click("ribbon.view_web", lambda: scene.state().get("web"), "web layout")
            scene.click("ribbon.view_page", lambda: not scene.state().get("web"), "print layout")
            width = scene.window.rect("editor.page.1")[2] - scene.window.rect("editor.page.1")[0]
            scene.click("ribbon.zoom_in", lambda: scene.state()["zoom"] > 1.05, "the zoom")
            wait_until(lambda: (scene.window.rect("editor.page.1")[2] - scene.window.rect("editor.page.1")[0])
                       > width * 1.05, 20, "a wider page")
            scene.shot("ribbon-view.png")
            scene.tab("review")
            scene.shot("ribbon-review.png")
            scene.tab("home")
            scene.display.run(["xdotool", "windowsize", "--sync", scene.window.window, "1179", "820"])
            wait_until(lambda: scene.state().get("compact"), 20, "the compact ribbon")
            scene.shot("ribbon-home-compact.png")
            check(scene.state()["screen_actions"] == [], "screen actions %s" % scene.state()["screen_actions"])
            scene.keys("ctrl+s")
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
        finally:
            scene.close()
        read = json.loads(python_docx(
            "import docx, json, sys\nd = docx.Document(sys.argv[1])\n"
            "print(json.dumps({'paragraphs': [[p.style.name, p.text, [[r.text, bool(r.bold), r.font.name,"
            " r.font.size.pt if r.font.size else None, str(r.font.color.rgb) if r.font.color and r.font.color.rgb"
            " else None] for r in p.runs]] for p in d.paragraphs]"
            "}))", saved))
        paragraphs = read["paragraphs"]
        first = paragraphs[0]
        check(first[0] == "Heading 1", "python-docx reads the first paragraph's style as %r" % first[0])
        check(any(r[0] == "Birinchi" and r[1] and r[2] == "Noto Serif" and abs(r[3] - 10.5) < 1e-6 and r[4] == "C00000"
                  for r in first[2]), "python-docx reads the first runs as %s" % first[2])
        check(any("\u2116" in p[1] and date in p[1] for p in paragraphs), "no \u2116 and date: %s" % paragraphs)
        profile = os.path.join(folder, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                        "txt:Text (encoded):UTF8", "--outdir", folder, saved], check=True, timeout=240,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(folder, "saved.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        check(FIRST in text and "\u2116" in text and date in text, "LibreOffice reads %r" % text)


def looks_case(program, outdir, locale, dark):
    with tempfile.TemporaryDirectory() as folder:
        doc = make_doc(folder)
        scene = Scene(program, doc, outdir, locale, locale, dark=dark)
        suffix = "-%s-%s" % (locale, "dark" if dark else "light")
        try:
            scene.wait_ready()
            for width, form in ((1240, "wide"), (1179, "compact")):
                if width != 1240:
                    scene.display.run(["xdotool", "windowsize", "--sync", scene.window.window, str(width), "820"])
                    wait_until(lambda: scene.state().get("compact"), 20, "the compact ribbon")
                for tab in ("home", "insert", "layout", "review", "view"):
                    scene.tab(tab)
                    shown = [p for p in json.load(open(scene.probes))["probes"]
                             if p["id"].startswith("ribbon.") and p["role"] == "Button"]
                    right = width
                    for p in shown:
                        check(p["rect"][2] <= right + 1, "%s runs past the window: %s" % (p["id"], p["rect"]))
                    scene.shot("ribbon-%s-%s%s.png" % (tab, form, suffix))
        finally:
            scene.close()


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    try:
        if case == "edit":
            edit_case(program, outdir)
        else:
            looks_case(program, outdir, case, case in ("ru", "en"))
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
