#!/usr/bin/env python3
"""The editor scene of ravilo-desktop in a private Xvfb, beside our own PDF
export of the same LibreOffice-made DOCX:
xvfb_editor_test.py CASE PROGRAM CLI OUTDIR, CASE page3 or scroll."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import Display, Failure, ProbedWindow, Program, check, wait_until  # noqa: E402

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
    def __init__(self, program, doc, outdir, name, page=None):
        self.display = Display(window_manager=False)
        # Cases run side by side: each its own probes file.
        self.probes = os.path.join(outdir, "editor-%s-probes.json" % name)
        if os.path.exists(self.probes):
            os.remove(self.probes)
        env = {"RAVILO_TEST_SCENE": "editor", "RAVILO_TEST_DOC": doc, "RAVILO_TEST_PROBES": self.probes}
        if page:
            env["RAVILO_TEST_EDITOR_PAGE"] = str(page)
        self.app = Program(self.display, program, env)
        self.window = ProbedWindow(self.display, self.probes, outdir)

    def state(self):
        p = self.window.find("editor.state")
        return json.loads(p["label"]) if p else {}

    def wait_ready(self):
        wait_until(lambda: self.state().get("pages") or self.state().get("error"), 120, "the layout")
        check(not self.state().get("error"), "the scene failed: %s" % self.state().get("error"))
        return self.state()

    def close(self):
        self.app.stop()
        self.display.close()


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
            rect = scene.window.rect("editor.page.3")
            # Frames drawn after the pages arrived, so the screen holds them, not an earlier frame.
            drawn = scene.window.frame()
            scene.display.run(["xdotool", "mousemove", "5", "5"])
            try:
                wait_until(lambda: scene.window.frame() >= drawn + 2, 10, "frames after the layout")
            except Failure:
                pass
            scene.window.shot("editor-layout-page3.png")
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


def main():
    case, program, cli, outdir = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    try:
        {"page3": page3_case, "scroll": scroll_case}[case](program, cli, outdir)
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
