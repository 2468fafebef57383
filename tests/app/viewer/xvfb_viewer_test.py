#!/usr/bin/env python3
"""The viewer scene of ravilo-desktop in a private Xvfb: xvfb_viewer_test.py CASE PROGRAM PDFIUM OUTDIR."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
from xvfb_test import (Display, Failure, ProbedWindow, Program, check, frame_of, near, pixel, png_size,  # noqa: E402
                       probe, read_probes, wait_until)

ACCENT = (37, 99, 235)

PAGES_HTML = """<html><head><meta charset="utf-8"><style>
body { font-family: 'DejaVu Sans'; font-size: 18pt; }
</style></head><body>
<p>Oʻzbekiston Respublikasi poytaxti Toshkent shahri.</p>
<p style="page-break-before: always">Ўзбекистон Республикаси пойтахти Тошкент шаҳри.</p>
<p style="page-break-before: always">Столица Республики Узбекистан — город Ташкент.</p>
</body></html>
"""


WORD = "so\u02bbz"
CURRENT_OVER_WHITE = (157, 185, 246)  # (17, 45, 106, 115) premultiplied, over white
OTHER_OVER_WHITE = (255, 255, 159)  # (180, 140, 0, 96) premultiplied, over white


def search_fodt():
    """Ten small pages; the word twice on page 3 and once on page 8."""
    texts = ["Boshqa matn %d" % (i + 1) for i in range(10)]
    texts[2] = "Bu %s va yana %s" % (WORD, WORD)
    texts[7] = "Oxirgi %s" % WORD
    body = "".join('<text:p text:style-name="%s">%s</text:p>' % ("Break" if i else "Standard", t)
                   for i, t in enumerate(texts))
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles><style:style style:name="Standard" style:family="paragraph">
<style:text-properties style:font-name="DejaVu Sans" fo:font-size="20pt"/></style:style></office:styles>
<office:automatic-styles>
<style:page-layout style:name="Small"><style:page-layout-properties fo:page-width="12cm" fo:page-height="3cm"
 fo:margin-top="0.5cm" fo:margin-bottom="0.5cm" fo:margin-left="1cm" fo:margin-right="1cm"/></style:page-layout>
<style:style style:name="Break" style:family="paragraph" style:parent-style-name="Standard">
<style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="Small"/></office:master-styles>
<office:body><office:text>""" + body + """</office:text></office:body></office:document>
"""


def mode_colour(png, rect):
    """The most frequent RGB inside a rectangle of the screenshot."""
    x0, y0, x1, y1 = (int(round(v)) for v in rect)
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (max(1, x1 - x0), max(1, y1 - y0), x0, y0),
                          "-depth", "8", "-format", "%c", "histogram:info:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    best = max((line for line in out.splitlines() if ":" in line), key=lambda line: int(line.split(":")[0]))
    values = best.split("(", 1)[1].split(")", 1)[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


def soffice_pdf(folder, source):
    profile = "file://" + os.path.join(folder, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                    "--outdir", folder, source], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, timeout=180)
    pdf = os.path.splitext(source)[0] + ".pdf"
    check(os.path.exists(pdf), "LibreOffice made no PDF of " + source)
    return pdf


class Viewer:
    """The scene over one file, with its probes and on-demand screenshots."""

    def __init__(self, program, pdfium, outdir, name, document):
        self.display = Display(window_manager=True)
        self.shot = os.path.join(outdir, name + ".png")
        self.probes_file = os.path.join(outdir, name + "-probes.json")
        for f in (self.shot, self.probes_file, self.shot + ".request"):
            if os.path.exists(f):
                os.remove(f)
        env = {"RAVILO_TEST_SCENE": "viewer", "RAVILO_TEST_FILE": document, "RAVILO_TEST_PDFIUM": pdfium,
               "RAVILO_TEST_LOCALE": "uz", "RAVILO_TEST_ACTUAL_SIZE": "1", "RAVILO_TEST_VIEWER_SHOT": self.shot,
               "RAVILO_TEST_PROBES": self.probes_file}
        self.app = Program(self.display, program, env)
        self.driver = None

    def state(self):
        return wait_until(lambda: read_probes(self.probes_file), 20, "the probes")

    def find(self, ident):
        state = self.state()
        for p in state["probes"]:
            if p["id"] == ident:
                return p
        return None

    def label(self, ident):
        p = self.find(ident)
        return p["label"] if p else None

    def wait_label(self, ident, predicate, what):
        return wait_until(lambda: predicate(self.label(ident) or ""), 20, what)

    def screenshot(self):
        if os.path.exists(self.shot):
            os.remove(self.shot)
        open(self.shot + ".request", "w").close()
        wait_until(lambda: not os.path.exists(self.shot + ".request") and os.path.exists(self.shot), 60,
                   "the screenshot")
        time.sleep(0.2)
        print("screenshot:", self.shot)
        return self.shot

    def window(self):
        return wait_until(lambda: self.display.run(["xdotool", "search", "--class", "ravilo-desktop"]).stdout.split(),
                          10, "the window")[0]

    def activate(self):
        self.display.run(["xdotool", "windowactivate", "--sync", self.window()])
        # The window takes its focus a moment after the window manager gives it.
        time.sleep(0.5)

    def key(self, *keys):
        # Held for a few frames: a press and release read in one frame would be missed.
        for key in keys:
            self.display.run(["xdotool", "keydown", key])
            time.sleep(0.12)
            self.display.run(["xdotool", "keyup", key])
            time.sleep(0.12)

    def press_until(self, key, predicate, what, timeout=60):
        """Presses the key again only when nothing came of it though the program has
        drawn the frames that follow a key: a busy machine can deliver a press and
        its release within one frame, which reads as no press, but a press not yet
        read must not become two (a page or a zoom step too far)."""
        end = time.monotonic() + timeout
        while True:
            self.activate()
            before = frame_of(read_probes(self.probes_file))
            self.key(key)
            pressed = time.monotonic()
            while True:
                if predicate():
                    return
                now = time.monotonic()
                if now > end:
                    raise Failure("timed out waiting for " + what)
                drawn = frame_of(read_probes(self.probes_file)) >= before + 3
                if (drawn and now - pressed > 4) or now - pressed > 15:
                    break
                time.sleep(0.05)

    def press_for_label(self, key, ident, predicate, what):
        self.press_until(key, lambda: predicate(self.label(ident) or ""), what)

    def probed(self):
        """The shared driver of the window, once the window is there."""
        if not self.driver:
            self.driver = ProbedWindow(self.display, self.probes_file, os.path.dirname(self.shot))
        return self.driver

    def click_until(self, ident, done, what):
        return self.probed().click_until(ident, done, what)

    def close(self):
        self.app.stop()
        self.display.close()


def pages_case(program, pdfium, outdir):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "uch-sahifa.html")
        with open(source, "w", encoding="utf-8") as f:
            f.write(PAGES_HTML)
        document = soffice_pdf(folder, source)
        viewer = Viewer(program, pdfium, outdir, "viewer-pages", document)
        try:
            viewer.wait_label("viewer-status-page", lambda text: "100%" in text, "the status bar at 100 %")
            shot = viewer.screenshot()
            state = viewer.state()
            first = probe(state, "viewer-page-0")["rect"]
            # The pages area runs from the 168-point strip to the vertical scroll bar.
            left, right = 8 + 168, png_size(shot)[0] - 14
            check(abs((first[0] + first[2]) / 2 - (left + right) / 2) <= 8, "page 1 is not centred: %s" % first)
            thumb = probe(state, "viewer-thumbnail-0")
            check(thumb["selected"], "the first thumbnail is not the current one")
            status = probe(state, "viewer-status-page")["label"]
            check("1 / 3" in status and "100%" in status, "status bar reads " + status)
            corner = pixel(shot, int(first[0]) + 4, int(first[1]) + 4)
            check(near(corner, (255, 255, 255)), "page 1's paper is %s" % (corner,))
            r = thumb["rect"]
            outline = [pixel(shot, int(r[0]) - dx, int((r[1] + r[3]) / 2)) for dx in (2, 3, 4)]
            check(any(near(p, ACCENT, 40) for p in outline), "no accent outline around thumbnail 1: %s" % outline)
            # Zoomed out far enough for the whole column.
            for want in ("83%", "69%", "58%", "48%", "40%"):
                viewer.press_for_label("ctrl+minus", "viewer-zoom-reset", lambda text, want=want: text == want,
                                       want + " after Ctrl+-")
            wait_until(lambda: viewer.find("viewer-page-2"), 10, "all three pages in view")
            viewer.screenshot()
            state = viewer.state()
            pages = [probe(state, "viewer-page-%d" % i)["rect"] for i in range(3)]
            centres = [(r[0] + r[2]) / 2 for r in pages]
            check(max(centres) - min(centres) <= 1, "pages are not centred alike: %s" % centres)
            for upper, lower in zip(pages, pages[1:]):
                check(abs(lower[1] - upper[3] - 16) <= 1, "pages are not 16 points apart: %s" % pages)
        finally:
            viewer.close()


def keys_case(program, pdfium, outdir):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "uch-sahifa.html")
        with open(source, "w", encoding="utf-8") as f:
            f.write(PAGES_HTML)
        document = soffice_pdf(folder, source)
        viewer = Viewer(program, pdfium, outdir, "viewer-keys", document)
        try:
            viewer.wait_label("viewer-status-page", lambda text: "1 / 3" in text, "the document")
            viewer.press_for_label("Right", "viewer-status-page", lambda text: "2 / 3" in text, "page 2 after Right")
            viewer.press_for_label("Left", "viewer-status-page", lambda text: "1 / 3" in text, "page 1 after Left")
            viewer.press_for_label("ctrl+equal", "viewer-zoom-reset", lambda text: text == "120%", "120% after Ctrl+=")
            viewer.press_for_label("ctrl+minus", "viewer-zoom-reset", lambda text: text == "100%", "100% after Ctrl+-")
            def page_shape():
                r = probe(viewer.state(), "viewer-page-0")["rect"]
                return r[2] - r[0] > r[3] - r[1]
            start = probe(viewer.state(), "viewer-page-0")["rect"]
            # Each quarter turn swaps the page's sides: one click each, seen before the next.
            for turn in range(4):
                landscape = page_shape()
                viewer.click_until("viewer-rotate", lambda: page_shape() != landscape, "quarter turn %d" % (turn + 1))
            wait_until(lambda: probe(viewer.state(), "viewer-page-0")["rect"] == start, 10,
                       "the first rotation again after four turns")
        finally:
            viewer.close()


def search_case(program, pdfium, outdir):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "qidiruv.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(search_fodt())
        document = soffice_pdf(folder, source)
        viewer = Viewer(program, pdfium, outdir, "viewer-search", document)
        try:
            # The current page is the one amid the view: with all ten small pages in it, page 1
            # shows only while the first frames settle.
            viewer.wait_label("viewer-status-page", lambda text: " / 10" in text, "the document")
            viewer.press_until("ctrl+f", lambda: viewer.find("viewer-search-field"), "the search field")
            # The modifier letter turned comma goes by its keysym: xdotool's type drops it.
            for count, key in enumerate(("s", "o", "U02BB", "z")):
                viewer.press_for_label(key, "viewer-search-field", lambda text, n=count + 1: text == WORD[:n],
                                       "the query in the field")
            top = probe(viewer.state(), "viewer-page-0")["rect"][1]
            viewer.press_until("Return", lambda: viewer.find("viewer-hit-2-0"), "the search to start")
            wait_until(lambda: viewer.find("viewer-hit-2-0"), 20, "the highlights on page 3")
            wait_until(lambda: abs(probe(viewer.state(), "viewer-page-2")["rect"][1] - top) <= 2, 10,
                       "page 3 scrolled to the top")
            # Out of the field, the counter shows.
            viewer.click_until("viewer-page-5", lambda: viewer.label("viewer-search-status") == "1 / 2",
                               "the counter at 1 of 2")
            shot = viewer.screenshot()
            state = viewer.state()
            for ident in ("viewer-hit-2-0", "viewer-hit-2-1"):
                got = mode_colour(shot, probe(state, ident)["rect"])
                check(near(got, CURRENT_OVER_WHITE), "%s is %s, not %s" % (ident, got, CURRENT_OVER_WHITE))
            got = mode_colour(shot, probe(state, "viewer-hit-7-0")["rect"])
            check(near(got, OTHER_OVER_WHITE), "the match on page 8 is %s, not %s" % (got, OTHER_OVER_WHITE))
            viewer.click_until("viewer-search-field", lambda: viewer.find("viewer-search-field")["focused"],
                               "the search field focused")
            viewer.press_until("Return", lambda: (viewer.find("viewer-hit-7-0") or {}).get("selected"),
                               "the match on page 8 current")
            time.sleep(0.3)
            viewer.press_until("Return", lambda: (viewer.find("viewer-hit-2-0") or {}).get("selected"),
                               "the first match current again")
        finally:
            viewer.close()


def main():
    case, program, pdfium, outdir = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    if case == "pages":
        pages_case(program, pdfium, outdir)
    elif case == "keys":
        keys_case(program, pdfium, outdir)
    elif case == "search":
        search_case(program, pdfium, outdir)
    else:
        raise Failure("unknown case " + case)


if __name__ == "__main__":
    try:
        main()
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
