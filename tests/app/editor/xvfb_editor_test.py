#!/usr/bin/env python3
"""The editor scene of ravilo-desktop in a private Xvfb, beside our own PDF
export of the same LibreOffice-made DOCX:
xvfb_editor_test.py CASE PROGRAM CLI OUTDIR, CASE page3, scroll, keys, story, flow, notes, web or code."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import (Display, Failure, ProbedWindow, Program, check, find_probe, frame_of,  # noqa: E402
                       read_probes, wait_until)

SAMPLE = os.path.join(HERE, "..", "..", "core", "typeset", "sample_doc.py")
# List markers and numbers alone (note marks), which extraction may set apart.
MARKER = re.compile(r"^(\u2022|\u25e6|\u25aa|-|\d+\.?)$")


def line_starts_of_pdf(pdf, page):
    """The first word of each line pdftotext finds on a page, list markers skipped."""
    xml = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox-layout", pdf, "-"],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    starts = []
    for line in re.findall(r"<line[^>]*>(.*?)</line>", xml, re.S):
        words = [w for w in re.findall(r">([^<]*)</word>", line) if not MARKER.match(w)]
        if words:
            starts.append(words[0])
    return starts


class Scene:
    def __init__(self, program, doc, outdir, name, page=None, save=None, spell=None, extra_env=None):
        self.display = Display(window_manager=False)
        # Cases run side by side: each its own probes file.
        self.probes = os.path.join(outdir, "editor-%s-probes.json" % name)
        if os.path.exists(self.probes):
            os.remove(self.probes)
        env = {"RAVILO_TEST_SCENE": "editor", "RAVILO_TEST_DOC": doc, "RAVILO_TEST_PROBES": self.probes}
        if page:
            env["RAVILO_TEST_EDITOR_PAGE"] = str(page)
        if save:
            env["RAVILO_TEST_SAVE"] = save
        if spell:
            env["RAVILO_TEST_SPELL"] = spell
        env.update(extra_env or {})
        self.app = Program(self.display, program, env)
        self.window = ProbedWindow(self.display, self.probes, outdir)

    def state(self):
        p = self.window.find("editor.state")
        return json.loads(p["label"]) if p else {}

    def wait_ready(self):
        wait_until(lambda: self.state().get("pages") or self.state().get("error"), 120, "the layout")
        check(not self.state().get("error"), "the scene failed: %s" % self.state().get("error"))
        return self.state()

    def pictures_shown(self):
        """The number of a frame whose pages show every picture on them, or None while one
        is still decoding (on the pool, so it shows some frames after its page)."""
        probes = read_probes(self.probes)
        state = find_probe(probes, "editor.state")
        textures = [p["texture"] for p in json.loads(state["label"]).get("pictures", [])] if state else ["?"]
        check("failed" not in textures, "a picture did not decode: %s" % textures)
        return frame_of(probes) if all(t == "ready" for t in textures) else None

    def close(self):
        self.app.stop()
        self.display.close()


def fresh_shot(scene, name, pointer, shown=None):
    """A screenshot after the pointer moved to `pointer`, once the screen holds a frame drawn
    after the probes said what to shoot: after the move, or after `shown` (a frame number
    when the probes show what it waits for, else None) gave one; a loaded machine can take
    seconds for either."""
    drawn = scene.window.frame()
    scene.display.run(["xdotool", "mousemove", str(pointer[0]), str(pointer[1])])
    if shown:
        drawn = wait_until(shown, 60, "the frame to shoot")
    scene.window.drawn_after(drawn + 1)
    scene.window.shot(name)


def convert_in(folder, to, path):
    """LibreOffice's conversion of `path` into `folder`, with a private profile there."""
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
                    "--convert-to", to, "--outdir", folder, path], check=True, timeout=240,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_docx(folder, sections):
    doc = os.path.join(folder, "sample.docx")
    subprocess.run([sys.executable, SAMPLE, doc, str(sections)], check=True, timeout=300)
    return doc


def page3_case(program, cli, outdir):
    with tempfile.TemporaryDirectory() as folder:
        doc = make_docx(folder, 4)
        pdf = os.path.join(folder, "sample.pdf")
        subprocess.run([cli, "doc", "pdf", doc, pdf], check=True, timeout=120)
        subprocess.run(["pdftoppm", "-r", "96", "-f", "3", "-l", "3", "-png", pdf, os.path.join(folder, "ref")],
                       check=True)
        reference = os.path.join(folder, "ref-3.png")
        scene = Scene(program, doc, outdir, "page3", page=3)
        try:
            scene.wait_ready()
            # Page 3's picture shows some frames after the page.
            fresh_shot(scene, "editor-layout-page3.png", (5, 5), scene.pictures_shown)
            shot = os.path.join(outdir, "editor-layout-page3.png")
            starts = json.loads(scene.window.find("editor.page.3")["label"])
            rect = scene.window.rect("editor.page.3")
        finally:
            scene.close()
        # The part of the page the window shows, against the same part of the export's page.
        x, y = int(round(rect[0])), int(round(rect[1]))
        width = min(int(round(rect[2])), 1240) - x
        height = min(int(round(rect[3])), 820) - y
        check(width > 700 and height > 700, "page 3 is not on screen: %s" % rect)
        ours, theirs = os.path.join(folder, "ours.png"), os.path.join(folder, "theirs.png")
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", ours], check=True)
        subprocess.run(["convert", reference, "-crop", "%dx%d+0+0" % (width, height), "+repage", theirs], check=True)
        out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", ours, theirs,
                              os.path.join(outdir, "editor-layout-page3-diff.png")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        differing = float(out.stderr.split()[0])
        share = differing / (width * height)
        print("page 3: %d of %d pixels differ (%.2f %%)" % (differing, width * height, 100 * share))
        check(share < 0.01, "the editor's page 3 differs from the export's in %.2f %% of its pixels" % (100 * share))
        want = sorted(line_starts_of_pdf(pdf, 3))
        check(sorted(starts) == want, "line starts differ:\n ours   %s\n export %s" % (sorted(starts), want))


def scroll_case(program, cli, outdir):
    with tempfile.TemporaryDirectory() as folder:
        doc = make_docx(folder, 160)
        pdf = os.path.join(folder, "sample.pdf")
        subprocess.run([cli, "doc", "pdf", doc, pdf], check=True, timeout=120)
        scene = Scene(program, doc, outdir, "scroll")
        try:
            pages = scene.wait_ready()["pages"]
            check(pages >= 120, "the sample has %d pages" % pages)
            scene.window.aim("editor.state")
            end = time.monotonic() + 60
            while True:
                visible = scene.state().get("visible", [0])
                if 119 in visible:
                    break
                check(time.monotonic() < end, "scrolling stopped at pages %s" % visible)
                # Down while above page 120, up once past it.
                button = "5" if max(visible) < 119 else "4"
                clicks = max(1, min(200, abs(119 - visible[0]) * 4))
                scene.display.run(["xdotool", "click", "--repeat", str(clicks), "--delay", "1", button])
                time.sleep(0.3)
            scene.window.rect("editor.page.120")
            scene.window.shot("editor-layout-page120.png")
            state = scene.state()
            # Every page on screen breaks its lines where the export does.
            for index in state["visible"]:
                starts = json.loads(scene.window.find("editor.page.%d" % (index + 1))["label"])
                want = sorted(line_starts_of_pdf(pdf, index + 1))
                check(sorted(starts) == want, "page %d: line starts differ:\n ours   %s\n export %s"
                      % (index + 1, sorted(starts), want))
            print("atlas: %d pages, %d bytes" % (state["atlas_pages"], state["atlas_bytes"]))
        finally:
            scene.close()

# python-docx is Debian's; a Python of its own on PATH may lack it.
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
FIRST = "Birinchi xatboshi matni"


def python_docx(script, *args):
    return subprocess.run([SYSTEM_PYTHON, "-c", script, *args], stdout=subprocess.PIPE, text=True,
                          check=True, timeout=60).stdout


def keys_case(program, cli, outdir):
    """Key bindings on the first paragraph: bullets and centre, then three undos and a redo
    leave it bulleted and aligned left; the saved DOCX says so to python-docx and LibreOffice."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "keys.docx")
        saved = os.path.join(folder, "saved.docx")
        python_docx("import docx, sys\nd = docx.Document()\nd.add_paragraph(sys.argv[2])\n"
                    "d.add_paragraph('Ikkinchi xatboshi')\nd.save(sys.argv[1])", doc, FIRST)
        scene = Scene(program, doc, outdir, "keys", save=saved)
        try:
            scene.wait_ready()
            scene.window.aim("editor.state")

            def first():
                return scene.state().get("first", {})

            scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])

            def key(combo, edits_after=None):
                """Types the combination; waits for the edit count it gives, or for a few frames."""
                frame = scene.window.frame()
                check(scene.display.run(["xdotool", "key", combo]).returncode == 0, "xdotool failed")
                if edits_after is None:
                    wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after " + combo)
                else:
                    wait_until(lambda: scene.state().get("edits", 0) >= edits_after, 20, "the edit of " + combo)
                    check(scene.state().get("edits") == edits_after, "%s: %s" % (combo, scene.state()))

            key("ctrl+shift+l", 1)
            key("ctrl+e", 2)
            check(first().get("list") and first().get("align") == 1, "not bulleted and centred: %s" % first())
            scene.window.shot("editor-bullets.png")
            key("ctrl+z", 3)
            key("ctrl+z", 4)
            key("ctrl+z")  # nothing left to undo: no edit
            check(scene.state().get("edits") == 4, "an empty undo counted: %s" % scene.state())
            key("ctrl+shift+z", 5)
            check(first().get("list") and first().get("align") == 0, "not bulleted and left: %s" % first())
            scene.display.run(["xdotool", "key", "ctrl+s"])
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
            scene.window.shot("editor-bullets-undone.png")
        finally:
            scene.close()
        read = json.loads(python_docx(
            "import docx, json, sys\np = docx.Document(sys.argv[1]).paragraphs[0]\n"
            "print(json.dumps({'text': p.text, 'numbered': p._p.pPr is not None and p._p.pPr.numPr is not None,"
            " 'align': None if p.alignment is None else int(p.alignment)}))", saved))
        check(read["text"] == FIRST, "python-docx reads %r" % read["text"])
        check(read["numbered"], "python-docx finds no list on the first paragraph")
        check(read["align"] in (None, 0), "python-docx reads alignment %s" % read["align"])
        profile = os.path.join(folder, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                        "txt:Text (encoded):UTF8", "--outdir", folder, saved], check=True, timeout=240,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(folder, "saved.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        check(FIRST in text and "Ikkinchi xatboshi" in text, "LibreOffice reads %r" % text)


TYPED = "Salom, dunyo! Ўзбекча"


def story_case(program, cli, outdir):
    """Typing into page 2 of a LibreOffice-made DOCX, a bold selection copied to the end of its
    line, both undone; the saved DOCX holds the typed text, not bold, for LibreOffice and python-docx."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "story.html")
        with open(source, "w", encoding="utf-8") as f:
            f.write("<html><body>" + "".join("<p>Qator %d qisqa matn</p>" % i for i in range(1, 121)) +
                    "</body></html>")

        def soffice(to, path):
            convert_in(folder, to, path)

        soffice("docx:MS Word 2007 XML", source)
        doc = os.path.join(folder, "story.docx")
        saved = os.path.join(folder, "saved.docx")
        scene = Scene(program, doc, outdir, "story", page=2, save=saved)
        try:
            check(scene.wait_ready()["pages"] >= 3, "the sample has under three pages: %s" % scene.state())
            scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])
            r = scene.window.rect("editor.page.2")
            y = int(r[1] + (r[3] - r[1]) * 0.3)

            def click_at(x):
                scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x)), str(y)])
                time.sleep(0.2)
                scene.display.run(["xdotool", "click", "1"])

            def paragraph():
                return scene.state().get("paragraph", "")

            def keys(*combos):
                for combo in combos:
                    frame = scene.window.frame()
                    check(scene.display.run(["xdotool", "key", combo]).returncode == 0, "xdotool failed")
                    wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after " + combo)

            # Just inside the line's first word: the caret goes before its first letter or after it.
            # The caret starts on page 1's first line, which also reads "Qator": wait for it to move.
            before = scene.state()["caret"]
            click_at(r[0] + (r[2] - r[0]) * 0.125)
            wait_until(lambda: scene.state()["caret"] != before and paragraph().startswith("Qator"), 20,
                       "a caret on page 2")
            line = paragraph()
            keys("Home")
            # One character at a time: xdotool maps a letter outside the keymap onto a spare
            # key, and the next one reuses that key before the program has read the first.
            # One character at a time, again only when nothing came of it though frames were
            # drawn: xdotool maps a letter outside the keymap onto a spare key, which the
            # program may read before it has seen the new mapping.
            for n in range(1, len(TYPED) + 1):
                c = TYPED[n - 1]
                for attempt in range(6):
                    frame = scene.window.frame()
                    scene.display.run(["xdotool", "type", c] if ord(c) < 128 else ["xdotool", "key", "U%04X" % ord(c)])
                    try:
                        wait_until(lambda: paragraph() == TYPED[:n] + line or scene.window.frame() > frame + 20, 3,
                                   "the typed text")
                    except Failure:
                        pass
                    if paragraph() == TYPED[:n] + line:
                        break
                    check(paragraph() == TYPED[:n - 1] + line, "typed %r: %s" % (TYPED[:n], scene.state()))
                check(paragraph() == TYPED[:n] + line, "typed %r: %s" % (TYPED[:n], scene.state()))
            scene.window.shot("editor-story-typed.png")
            keys(*["shift+Left"] * 5)
            caret = scene.state()["caret"]
            check(caret["caret"] + 5 == caret["anchor"], "Shift+Left x5 selects five: %s" % caret)
            edits = scene.state()["edits"]
            keys("ctrl+b")
            wait_until(lambda: scene.state().get("bold") == "бекча", 20, "the bold")
            keys("ctrl+c")
            click_at(r[0] + (r[2] - r[0]) * 0.8)
            wait_until(lambda: scene.state()["caret"]["caret"] == scene.state()["caret"]["anchor"], 20, "a click")
            keys("End", "ctrl+v")
            wait_until(lambda: paragraph() == TYPED + line + "бекча", 20, "the paste: %r" % paragraph())
            check(scene.state().get("bold") == "бекчабекча", "the paste is not bold: %s" % scene.state())
            scene.window.shot("editor-story-pasted.png")
            edits = scene.state()["edits"]
            keys("ctrl+z", "ctrl+z")
            wait_until(lambda: scene.state()["edits"] == edits + 2, 20, "the undos")
            scene.window.shot("editor-story-undone.png")
            keys("ctrl+s")
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
        finally:
            if scene.app.process.poll() is not None:
                print("the program ended:", scene.app.process.returncode, scene.app.process.stderr.read()[-2000:])
            scene.close()
        soffice("txt:Text (encoded):UTF8", saved)
        with open(os.path.join(folder, "saved.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        lines = text.splitlines()
        check(TYPED + line in lines and text.count(TYPED) == 1 and "бекча" not in text.replace(TYPED, ""),
              "LibreOffice reads %r" % text[:400])
        runs = json.loads(python_docx(
            "import docx, json, sys\nd = docx.Document(sys.argv[1])\n"
            "print(json.dumps([[r.text, bool(r.bold)] for p in d.paragraphs for r in p.runs if r.text]))", saved))
        check(any("dunyo" in t for t, _ in runs), "python-docx finds no dunyo")
        check(not any(b for t, b in runs if "dunyo" in t or "бекча" in t), "bold left behind: %s" % runs[:20])


PUSHED = " wrold and then more words typed at the end of the first page until it wraps onto lines of its own"


def flow_case(program, cli, outdir):
    """Typing at the end of page 1 pushes a line onto page 2 in the frame that shows the edit,
    breaking where our PDF export of the saved file breaks; a misspelling gets its zig-zag; a
    drag selects across lines; a click into a table cell types there."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "flow.html")
        with open(source, "w", encoding="utf-8") as f:
            f.write("<html><body><table border='1'><tr><td>first cell</td><td>second cell</td></tr>"
                    "<tr><td>third cell</td><td>fourth cell</td></tr></table>" +
                    "".join("<p>Line %d of the short text</p>" % i for i in range(1, 91)) + "</body></html>")
        profile = os.path.join(folder, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                        "docx:MS Word 2007 XML", "--outdir", folder, source], check=True, timeout=240,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        doc = os.path.join(folder, "flow.docx")
        saved = os.path.join(folder, "saved.docx")
        scene = Scene(program, doc, outdir, "flow", save=saved, spell="/usr/share/hunspell/en_US")
        try:
            check(scene.wait_ready()["pages"] >= 2, "the sample has one page: %s" % scene.state())
            scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])
            scene.window.aim("editor.state")

            def lines(page):
                p = scene.window.find("editor.lines.%d" % page)
                return json.loads(p["label"]) if p else []

            def body(page):
                return [line for line in lines(page) if line[0] == "b"]

            def paragraph():
                return scene.state().get("paragraph", "")

            def click(x, y):
                scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x)), str(int(y))])
                time.sleep(0.2)
                frame = scene.window.frame()
                scene.display.run(["xdotool", "click", "1"])
                wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after a click")

            # The foot of page 1 and the head of page 2 in view.
            scene.display.run(["xdotool", "click", "--repeat", "2", "--delay", "50", "5"])
            wait_until(lambda: body(2) and body(1) and body(1)[-1][5] < 800, 20, "page 1's last line in view")
            last = body(1)[-1]
            first_on_2 = body(2)[0][1]
            click(last[6] - 1, (last[5] + last[7]) / 2)
            wait_until(lambda: paragraph().startswith("Line "), 20, "a caret at the foot of page 1")
            line = paragraph()
            check(scene.state()["caret"]["caret"] >= len(line), "the caret is not at the line's end: %s"
                  % scene.state())
            # Words until the paragraph no longer fits on page 1.
            typed = ""
            for chunk in range(8):
                scene.display.run(["xdotool", "type", "--delay", "20", PUSHED])
                typed += PUSHED
                wait_until(lambda: paragraph() == line + typed, 30, "the typed words: %r" % paragraph())
                if body(2)[0][1] == last[1]:
                    break
            # The same frame that holds the edit has the paragraph's last line on page 2.
            pushed = body(2)
            check(pushed[0][1] == last[1] and first_on_2 != last[1],
                  "no line of block %d went to page 2: %s" % (last[1], pushed[:2]))
            # Its pixels are read: the frame those probes came from must be the one on the screen.
            scene.window.drawn_after(scene.window.frame())
            scene.window.shot("editor-story-pushed.png")
            shot = os.path.join(outdir, "editor-story-pushed.png")
            # The zig-zag under "wrold": spelling red just below the typed line on page 1.
            mine = [l for l in body(1) if l[1] == last[1]][0]
            raw = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (mine[6] - mine[4], mine[7] - mine[5] + 4,
                                                                             mine[4], mine[5]),
                                  "+repage", "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
            red = sum(1 for i in range(0, len(raw) - 2, 3) if raw[i] > 180 and raw[i + 1] < 110 and raw[i + 2] < 110)
            check(red >= 10, "no spelling zig-zag under the typed line (%d red pixels)" % red)

            # A drag from the start of one line to the middle of the second line below selects across them.
            top = body(1)[-6]
            below = body(1)[-4]
            scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(top[4] + 1)),
                               str(int((top[5] + top[7]) / 2))])
            time.sleep(0.2)
            scene.display.run(["xdotool", "mousedown", "1"])
            for step in range(1, 6):
                x = top[4] + (below[4] + (below[6] - below[4]) / 2 - top[4]) * step / 5
                y = (top[5] + top[7]) / 2 + ((below[5] + below[7]) / 2 - (top[5] + top[7]) / 2) * step / 5
                scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x)), str(int(y))])
                time.sleep(0.1)
            scene.display.run(["xdotool", "mouseup", "1"])

            def dragged():
                caret = scene.state()["caret"]
                return caret["caret"] - caret["anchor"] > 2 * len("Line 10 of the short text")
            # A loaded machine reads the moves some frames later.
            wait_until(dragged, 20, "a selection across the lines")
            scene.window.shot("editor-story-drag.png")
            page2 = json.loads(scene.window.find("editor.page.2")["label"])

            # The table at the top of page 1: a click at the end of its second cell types there.
            scene.display.run(["xdotool", "click", "--repeat", "3", "--delay", "50", "4"])
            wait_until(lambda: [l for l in lines(1) if l[0] == "c"] and
                       min(l[5] for l in lines(1) if l[0] == "c") > 0, 20, "the table in view")
            cell = [l for l in lines(1) if l[0] == "c" and l[2] == 0 and l[3] == 1][0]
            click(cell[6] - 1, (cell[5] + cell[7]) / 2)
            wait_until(lambda: paragraph() == "second cell", 20, "a caret in the second cell: %s" % scene.state())
            scene.display.run(["xdotool", "type", "--delay", "30", " typed"])
            wait_until(lambda: paragraph() == "second cell typed", 20, "typing in the cell: %r" % paragraph())
            scene.window.shot("editor-cell-typed.png")
            starts = [json.loads(scene.window.find("editor.page.1")["label"]), page2]
            scene.display.run(["xdotool", "key", "ctrl+s"])
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
        finally:
            scene.close()
        pdf = os.path.join(folder, "saved.pdf")
        subprocess.run([cli, "doc", "pdf", saved, pdf], check=True, timeout=120)
        for n in (1, 2):
            want = sorted(line_starts_of_pdf(pdf, n))
            check(sorted(starts[n - 1]) == want, "page %d: line starts differ:\n ours   %s\n export %s"
                  % (n, sorted(starts[n - 1]), want))

LONG = " ".join("soz%d" % i for i in range(60))


def notes_fodt(path):
    """A flat ODT with a header of page fields, two footnotes, a comment on page 3, a
    misspelling and one paragraph long enough to fill the column."""
    paragraphs = []
    for i in range(1, 121):
        extra = {3: 'Birinchi izoh<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1'
                    '</text:note-citation><text:note-body><text:p>Izoh matni</text:p></text:note-body></text:note>',
                 5: 'Ikkinchi<text:note text:id="n2" text:note-class="footnote"><text:note-citation>2'
                    '</text:note-citation><text:note-body><text:p>Boshqa izoh</text:p></text:note-body></text:note>',
                 7: "We recieve letters",
                 10: LONG,
                 90: "<office:annotation><dc:creator>Muallif</dc:creator><dc:date>2024-05-01T10:00:00</dc:date>"
                     "<text:p>Tekshiring</text:p></office:annotation>Izohli joy"}.get(i, "")
        paragraphs.append('<text:p text:style-name="Standard">Qator %d matni %s</text:p>' % (i, extra))
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
                'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
                'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
                'xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3" '
                'office:mimetype="application/vnd.oasis.opendocument.text">'
                '<office:styles><style:style style:name="Standard" style:family="paragraph"/></office:styles>'
                '<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties '
                'fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" '
                'fo:margin-left="2.5cm" fo:margin-right="2cm"/><style:header-style><style:header-footer-properties '
                'fo:min-height="0.5cm" fo:margin-bottom="0.3cm"/></style:header-style></style:page-layout>'
                '</office:automatic-styles><office:master-styles><style:master-page style:name="Standard" '
                'style:page-layout-name="pm1"><style:header><text:p>Sahifa <text:page-number '
                'text:select-page="current">1</text:page-number> / <text:page-count>1</text:page-count></text:p>'
                '</style:header></style:master-page></office:master-styles><office:body><office:text>' +
                "\n".join(paragraphs) + "</office:text></office:body></office:document>")


def right_edge_of(pdf, word):
    """The largest right edge (pt) of the words of the lines holding `word`."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    edges = [float(x) for x in re.findall(r'xMax="([0-9.]+)"[^>]*>soz\d+<', xml)]
    check(edges, "no %s in %s" % (word, pdf))
    return max(edges)


def notes_case(program, cli, outdir):
    """Header, note, margin, comment and spelling on a LibreOffice-made DOCX: a double click on the
    header and on footnote 1 edits them there; the ruler widens the right margin by 1 cm; a comment
    card scrolls to its anchor; a right click on "recieve" offers "receive"; multiple pages; after
    Ctrl+S LibreOffice and python-docx read the edits back."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "notes.fodt")
        notes_fodt(source)

        def soffice(to, path):
            convert_in(folder, to, path)

        soffice("docx:MS Word 2007 XML", source)
        doc = os.path.join(folder, "notes.docx")
        before_pdf = os.path.join(folder, "before.pdf")
        subprocess.run([cli, "doc", "pdf", doc, before_pdf], check=True, timeout=120)
        saved = os.path.join(folder, "saved.docx")
        scene = Scene(program, doc, outdir, "notes", save=saved, spell="/usr/share/hunspell/en_US",
                      extra_env={"RAVILO_TEST_RIBBON": "1"})
        try:
            check(scene.wait_ready()["pages"] >= 3, "the sample is short: %s" % scene.state())
            scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])
            scene.window.aim("editor.state")
            win = scene.window.window

            def lines(page, kind):
                p = scene.window.find("editor.lines.%d" % page)
                return [l for l in (json.loads(p["label"]) if p else []) if l[0] == kind]

            def move(x, y):
                scene.display.run(["xdotool", "mousemove", "--window", win, str(int(x)), str(int(y))])
                time.sleep(0.2)

            def click(x, y, button="1", times=1):
                move(x, y)
                frame = scene.window.frame()
                scene.display.run(["xdotool", "click", "--repeat", str(times), "--delay", "60", button])
                wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after a click")

            def keys(*combos):
                for combo in combos:
                    frame = scene.window.frame()
                    scene.display.run(["xdotool", "key", combo])
                    wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after " + combo)

            # The header: a double click edits it, Escape leaves it.
            head = lines(1, "h")[0]
            click(head[6] - 2, (head[5] + head[7]) / 2, times=2)
            wait_until(lambda: scene.state().get("bands") == 0, 20, "header editing: %s" % scene.state().get("bands"))
            scene.display.run(["xdotool", "type", "--delay", "40", "Hisobot "])
            wait_until(lambda: scene.state().get("header", "").startswith("Hisobot "), 20,
                       "the typed header: %r" % scene.state().get("header"))
            keys("Escape")
            wait_until(lambda: scene.state().get("bands") == -1, 20, "header editing left")

            # Footnote 1 at the foot of page 1: a single click does not edit it, a double click does.
            for _ in range(10):
                if lines(1, "n") and lines(1, "n")[0][7] < 800:
                    break
                frame = scene.window.frame()
                scene.display.run(["xdotool", "click", "5"])
                wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after the wheel")
            note = lines(1, "n")[0]
            click(note[6] - 2, (note[5] + note[7]) / 2)
            check(scene.state().get("editing_note") == -1, "a single click edits the note")
            time.sleep(0.6)
            click(note[6] - 2, (note[5] + note[7]) / 2, times=2)
            wait_until(lambda: scene.state().get("editing_note") == 0, 20, "note editing")
            keys("ctrl+End")
            start = scene.state()["notes"][0]
            for n, c in enumerate(" (manba)", 1):
                frame = scene.window.frame()
                scene.display.run(["xdotool", "type", c])
                wait_until(lambda: scene.state()["notes"][0] == start + " (manba)"[:n] or
                           scene.window.frame() > frame + 20, 20, "the typed note")
            wait_until(lambda: scene.state()["notes"][0].endswith("Izoh matni (manba)"), 20,
                       "the typed note: %r" % scene.state().get("notes"))
            scene.window.shot("editor-notes.png")

            # The right margin, 1 cm to the left on the ruler.
            right = scene.state()["margins"][1]
            handle = scene.window.rect("ruler.handle.4")
            x, y = (handle[0] + handle[2]) / 2, handle[1] + 4
            step = 28.346457 * 1.3333334 * scene.state()["zoom"]
            move(x, y)
            scene.display.run(["xdotool", "mousedown", "1"])
            for i in range(1, 6):
                move(x - step * i / 5, y)
            scene.window.shot("editor-ruler.png")
            scene.display.run(["xdotool", "mouseup", "1"])
            wait_until(lambda: scene.state()["margins"][1] > right + 20, 20, "the new margin: %s" % scene.state())
            check(abs(scene.state()["margins"][1] - right - 28.35) < 1.5, "margin %s" % scene.state()["margins"])

            # The comment's card brings its anchor on page 3 into view.
            check(2 not in scene.state()["visible"], "page 3 shows already: %s" % scene.state()["visible"])
            scene.window.click_until("editor.comment.0", lambda: 2 in scene.state()["visible"], "the comment's page")

            # A right click on "recieve" offers "receive"; picking it replaces the word.
            move(400, 500)
            scene.display.run(["xdotool", "click", "--repeat", "40", "--delay", "20", "4"])
            wait_until(lambda: [l for l in lines(1, "b") if l[1] == 6], 20, "the misspelled line in view")
            line = [l for l in lines(1, "b") if l[1] == 6][0]
            text = "Qator 7 matni We recieve letters"
            along = (text.index("recieve") + 3.5) / len(text)
            click(line[4] + (line[6] - line[4]) * along, (line[5] + line[7]) / 2, button="3")

            def offered():
                for n in range(8):
                    p = scene.window.find("editor.context.suggestion.%d" % n)
                    if p and p["label"] == "receive":
                        return "editor.context.suggestion.%d" % n
                return None

            choice = wait_until(offered, 20, "'receive' offered")
            scene.window.shot("editor-context.png")
            scene.window.click_until(choice, lambda: "We receive letters" in (scene.state().get("paragraph") or ""),
                                     "the replaced word: %r" % scene.state().get("paragraph"))

            # Multiple pages from the View tab: two columns and no ruler.
            scene.window.click_until("ribbon.tab_view", lambda: scene.window.find("ribbon.zoom_multi_page"),
                                     "the View tab")
            scene.window.click_until("ribbon.zoom_multi_page", lambda: scene.state().get("page_columns", 1) >= 2,
                                     "two columns")
            check(not scene.window.find("ruler.handle.0"), "a ruler over several columns")
            scene.window.shot("editor-multipage.png")
            keys("ctrl+s")
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
        finally:
            scene.close()
        soffice("txt:Text (encoded):UTF8", saved)
        with open(os.path.join(folder, "saved.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        # LibreOffice's text export leaves notes and bands out: those are read from its PDF.
        check("We receive letters" in text and "Qator 120 matni" in text, "LibreOffice's text: %r" % text[:200])
        soffice("pdf", saved)
        pdf = os.path.join(folder, "saved.pdf")
        pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE,
                                                               text=True).stdout).group(1))
        for n in range(1, pages + 1):
            page = subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), "-layout", pdf, "-"],
                                  stdout=subprocess.PIPE, text=True, check=True).stdout
            check("Hisobot Sahifa %d / %d" % (n, pages) in page, "page %d's header: %r" % (n, page[:80]))
        check("Izoh matni (manba)" in subprocess.run(["pdftotext", pdf, "-"], stdout=subprocess.PIPE,
                                                     text=True).stdout, "LibreOffice's PDF has no edited note")
        # The long paragraph's column ends about 1 cm further left.
        narrower = right_edge_of(before_pdf, "soz") - right_edge_of(pdf, "soz")
        check(15 < narrower < 40, "the column is %.1f pt narrower" % narrower)
        margins = json.loads(python_docx(
            "import docx, json, sys\ns = docx.Document(sys.argv[1]).sections[0]\n"
            "print(json.dumps([s.right_margin.cm, s.left_margin.cm]))", saved))
        original = json.loads(python_docx(
            "import docx, json, sys\ns = docx.Document(sys.argv[1]).sections[0]\n"
            "print(json.dumps([s.right_margin.cm, s.left_margin.cm]))", doc))
        check(abs(margins[0] - original[0] - 1) < 0.06, "python-docx reads right margins %s then %s"
              % (original, margins))


def web_case(program, cli, outdir):
    """View > Web layout over a python-docx DOCX of three pages: one sheet as wide as the window
    and as tall as its text, no page breaks but a dashed band 24 px tall where each stands, the
    text wrapping at the window's width (editor-web-layout.png)."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "web.docx")
        python_docx("import docx, sys\nd = docx.Document()\n"
                    "for i, words in enumerate(sys.argv[2:]):\n"
                    "    if i:\n        d.add_page_break()\n"
                    "    d.add_paragraph(words * 12)\n"
                    "d.save(sys.argv[1])", doc,
                    "Birinchi sahifa matni. ", "Иккинчи саҳифа матни. ", "Uchinchi sahifa matni. ")
        scene = Scene(program, doc, outdir, "web",
                      extra_env={"RAVILO_TEST_RIBBON": "1", "RAVILO_TEST_LOCALE": "en"})
        try:
            check(scene.wait_ready()["pages"] == 3, "print layout: %s pages" % scene.state()["pages"])
            scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])
            scene.window.click_until("ribbon.tab_view", lambda: (scene.window.find("ribbon.tab_view") or {})
                                     .get("selected"), "the View tab")
            scene.window.click_until("ribbon.view_web", lambda: scene.state().get("web"), "web layout")
            wait_until(lambda: scene.state()["pages"] == 1 and len(scene.state()["break_bands"]) == 2, 30,
                       "one sheet with two bands: %s" % scene.state().get("break_bands"))

            def sheet():
                """The sheet, its bands and its body lines, from one frame's probes."""
                state = scene.state()
                page = scene.window.find("editor.page.1")
                lines = json.loads(scene.window.find("editor.lines.1")["label"])
                return state, page["rect"], state["break_bands"], [l for l in lines if l[0] == "b"]

            def check_sheet(window_width):
                state, rect, bands, lines = sheet()
                check(state["pages"] == 1 and state["visible"] == [0], "more than one page: %s" % state)
                # The view (the window less its 8 px padding a side) less 24 px a side; the text 48 px within it.
                check(abs((rect[2] - rect[0]) - (window_width - 64)) < 2, "sheet %s in a window %d wide"
                      % (rect, window_width))
                check(len(bands) == 2, "bands: %s" % bands)
                for band in bands:
                    check(abs(band[3] - band[1] - 24) < 0.5, "a band is not 24 px tall: %s" % band)
                    check(abs(band[0] - rect[0] - 48) < 0.5 and abs(rect[2] - band[2] - 48) < 0.5,
                          "a band is not as wide as the text: %s on %s" % (band, rect))
                # Each paragraph's lines between the bands around it, on the one sheet.
                blocks = sorted({l[1] for l in lines})
                check(len(blocks) == 3, "body blocks %s" % blocks)
                for n, block in enumerate(blocks):
                    tops = [l[5] for l in lines if l[1] == block]
                    bottoms = [l[7] for l in lines if l[1] == block]
                    check(n == 0 or min(tops) >= bands[n - 1][3] - 0.5, "block %d above its band" % block)
                    check(n == 2 or max(bottoms) <= bands[n][1] + 0.5, "block %d below its band" % block)
                check(all(l[6] <= rect[2] - 48 + 0.5 for l in lines), "a line runs into the margin")
                return len(lines)

            wide = check_sheet(1240)
            fresh_shot(scene, "editor-web-layout.png", (5, 815))
            # A narrower window: the sheet and its text follow it.
            scene.display.run(["xdotool", "windowsize", "--sync", scene.window.window, "900", "820"])
            wait_until(lambda: abs((lambda r: r[2] - r[0])(scene.window.rect("editor.page.1")) - 836) < 2, 30,
                       "a narrower sheet")
            narrow = check_sheet(900)
            check(narrow > wide, "the text did not wrap at the narrower sheet: %d then %d lines" % (wide, narrow))
            # Print layout again: three pages, no bands.
            scene.window.click_until("ribbon.view_page", lambda: not scene.state().get("web"), "print layout")
            wait_until(lambda: scene.state()["pages"] == 3 and not scene.state()["break_bands"], 30,
                       "the pages back")
        finally:
            if scene.app.process.poll() is not None:
                print("the program ended:", scene.app.process.returncode, scene.app.process.stderr.read()[-2000:])
            scene.close()


CODE_LINES = ["alpha", "bravo two", "charlie three three"]


def code_case(program, cli, outdir):
    """A Markdown code block shows each of its lines on a line of its own, where our PDF export
    of the file has them; Home, End, Up, Down and a selection move across the breaks by line,
    and a word typed at a line's end goes before its break."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, "code.md")
        with open(doc, "w", encoding="utf-8") as f:
            f.write("Intro words here.\n\n```\n%s\n```\n\nAfter the code.\n" % "\n".join(CODE_LINES))
        pdf = os.path.join(folder, "code.pdf")
        subprocess.run([cli, "doc", "pdf", doc, pdf], check=True, timeout=120)
        scene = Scene(program, doc, outdir, "code")
        try:
            scene.wait_ready()
            scene.display.run(["xdotool", "windowfocus", "--sync", scene.window.window])
            scene.window.aim("editor.state")

            def code_lines():
                p = scene.window.find("editor.lines.1")
                return [line for line in json.loads(p["label"]) if line[0] == "b" and line[1] == 1] if p else []

            wait_until(lambda: len(code_lines()) == 3, 20, "three lines of code: %s" % code_lines())
            tops = [line[5] for line in code_lines()]
            check(tops == sorted(tops) and len(set(tops)) == 3, "the code's lines overlap: %s" % code_lines())
            starts = json.loads(scene.window.find("editor.page.1")["label"])
            want = line_starts_of_pdf(pdf, 1)
            check(sorted(starts) == sorted(want), "line starts differ:\n ours   %s\n export %s" % (starts, want))
            scene.window.drawn_after(scene.window.frame())
            scene.window.shot("editor-code-lines.png")

            # Story positions: the intro and its paragraph end, then the code's lines, one break between each.
            base = len("Intro words here.") + 1
            begins = [base + sum(len(l) + 1 for l in CODE_LINES[:k]) for k in range(3)]
            first = code_lines()[0]
            scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(first[4] + 2)),
                               str(int((first[5] + first[7]) / 2))])
            time.sleep(0.2)
            scene.display.run(["xdotool", "click", "1"])
            wait_until(lambda: scene.state().get("paragraph", "").startswith("alpha"), 20, "a caret in the code")

            def keys(combo, caret, anchor=None):
                scene.display.run(["xdotool", "key", combo])
                want = {"caret": caret, "anchor": caret if anchor is None else anchor}
                wait_until(lambda: {k: scene.state()["caret"][k] for k in want} == want, 20,
                           "%s to give %s: %s" % (combo, want, scene.state()["caret"]))

            # The code is monospaced: Up and Down keep the column.
            keys("Home", begins[0])
            keys("End", begins[0] + 5)
            keys("Down", begins[1] + 5)
            keys("End", begins[1] + 9)
            keys("Down", begins[2] + 9)
            keys("End", begins[2] + len(CODE_LINES[2]))
            keys("Home", begins[2])
            keys("Up", begins[1])
            keys("shift+Up", begins[0], begins[1])
            keys("shift+End", begins[0] + 5, begins[1])
            keys("Right", begins[1])
            keys("Left", begins[0] + 5)
            scene.display.run(["xdotool", "type", "--delay", "30", "X"])
            typed = "alphaX\u2028" + "\u2028".join(CODE_LINES[1:])
            wait_until(lambda: scene.state().get("paragraph") == typed, 20,
                       "the letter before the break: %r" % scene.state().get("paragraph"))
            wait_until(lambda: len(code_lines()) == 3, 20, "three lines after typing: %s" % code_lines())
            scene.window.drawn_after(scene.window.frame())
            scene.window.shot("editor-code-typed.png")
        finally:
            scene.close()


def main():
    case, program, cli, outdir = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    try:
        {"page3": page3_case, "scroll": scroll_case, "keys": keys_case, "story": story_case,
         "flow": flow_case, "notes": notes_case, "web": web_case, "code": code_case}[case](program, cli, outdir)
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
