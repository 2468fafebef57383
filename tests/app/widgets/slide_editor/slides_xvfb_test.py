#!/usr/bin/env python3
"""The slide editor in the real program under a private Xvfb:
slides_xvfb_test.py CASE PROGRAM CLI OUTDIR. A deck that LibreOffice made from
a flat ODP opens from the command line.
edit: add a slide, type its title, drag a shape, Shift-drag a corner, type a
note, make three characters bold and coloured, and save with Ctrl+S; LibreOffice and `pptx dump` read the saved file.
languages: the editor in each interface language at the smallest window.
render: each slide of LibreOffice-made decks (shapes, a merged table,
pictures, 16:9 and 4:3) on the canvas beside LibreOffice's own PDF page.
styled: typing into a bold and a red word keeps their looks, on screen and in the saved runs.
table: rows of height 0 are as tall as their text, and their cells take typing.
save_typing: letters typed into a text box and the notes while a save runs stay, unsaved, until the next save."""
import json
import re
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

FODP = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm"
   fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#4472c4" draw:stroke="solid" svg:stroke-color="#1f3864"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#ed7d31" draw:stroke="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="page1" draw:master-page-name="Default">
   <draw:frame presentation:class="title" svg:x="2cm" svg:y="1cm" svg:width="24cm" svg:height="3cm">
    <draw:text-box><text:p>Deck title</text:p></draw:text-box></draw:frame>
   <draw:custom-shape draw:style-name="gr1" svg:x="3cm" svg:y="6cm" svg:width="6cm" svg:height="4cm"><text:p>Box</text:p>
    <draw:enhanced-geometry draw:type="rectangle" svg:viewBox="0 0 21600 21600"
     draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 0 0 Z N"/></draw:custom-shape>
   <draw:custom-shape draw:style-name="gr2" svg:x="14cm" svg:y="6cm" svg:width="8cm" svg:height="4cm">
    <draw:enhanced-geometry draw:type="ellipse" svg:viewBox="0 0 21600 21600"/></draw:custom-shape>
  </draw:page>
 </office:presentation></office:body>
</office:document>
"""

TITLE = "Salom o\u02bbzbek"
NOTE = "Eslatma"


def soffice(work, args):
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", profile, "--headless", "--norestore"] + args, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=240)


def make_deck(work):
    source = os.path.join(work, "deck.fodp")
    with open(source, "w") as f:
        f.write(FODP)
    soffice(work, ["--convert-to", "pptx", "--outdir", work, source])
    return os.path.join(work, "deck.pptx")


def dump(cli, deck):
    out = subprocess.run([cli, "pptx", "dump", deck], check=True, stdout=subprocess.PIPE, text=True, timeout=60)
    return json.loads(out.stdout)


class Screen(xt.ProbedWindow):
    def wait(self, ident, predicate=lambda p: True, timeout=30):
        try:
            return xt.wait_until(lambda: (lambda p: p if p and predicate(p) else None)(self.find(ident)), timeout,
                                 ident)
        except xt.Failure:
            raise xt.Failure("timed out waiting for %s, last %r" % (ident, self.find(ident)))

    def centre(self, ident):
        r = self.rect(ident)
        return (r[0] + r[2]) / 2, (r[1] + r[3]) / 2

    def xdo(self, *args):
        xt.check(self.display.run(["xdotool"] + [str(a) for a in args]).returncode == 0, "xdotool %r" % (args,))

    def drawn(self, action):
        """Runs the action and waits for a frame drawn after it, so that no two
        inputs are read in one frame on a loaded machine."""
        before = self.frame()
        action()
        try:
            xt.wait_until(lambda: self.frame() > before + 1, 5, "a frame after the input")
        except xt.Failure:
            pass

    def drag(self, start, delta, shift=False):
        """Press, move in steps, release: each read in a frame of its own."""
        x, y = start
        self.drawn(lambda: self.xdo("mousemove", "--window", self.window, int(x), int(y)))
        if shift:
            self.drawn(lambda: self.xdo("keydown", "shift"))
        self.drawn(lambda: self.xdo("mousedown", "1"))
        for step in range(1, 11):
            to = (int(round(x + delta[0] * step / 10)), int(round(y + delta[1] * step / 10)))
            self.drawn(lambda: self.xdo("mousemove", "--window", self.window, *to))
        self.drawn(lambda: self.xdo("mouseup", "1"))
        if shift:
            self.drawn(lambda: self.xdo("keyup", "shift"))

    def type(self, text, ident):
        """Types into the focused field until it holds the text: xdotool maps a
        character missing from the keyboard onto a spare key for an instant,
        which a loaded machine may read after the mapping is gone."""
        for _ in range(3):
            self.drawn(lambda: self.xdo("key", "ctrl+a"))
            self.drawn(lambda: self.xdo("key", "BackSpace"))
            self.xdo("type", "--delay", 150, text)
            try:
                return self.wait(ident, lambda p: p["label"] == text, 5)
            except xt.Failure:
                pass
        return self.wait(ident, lambda p: p["label"] == text, 1)

    def save(self):
        """Ctrl+S until the title loses its unsaved mark; a lost press is pressed again."""
        for attempt in range(3):
            self.chord("ctrl", "s")
            try:
                xt.wait_until(lambda: not self.label("slides.title").endswith("\u2022"), 30, "Ctrl+S to save")
                return
            except xt.Failure:
                if attempt == 2:
                    raise

    def chord(self, *keys):
        self.xdo("windowfocus", "--sync", self.window)
        for key in keys:
            self.xdo("keydown", key)
        time.sleep(0.2)
        for key in reversed(keys):
            self.xdo("keyup", key)
        time.sleep(0.3)


def start(program, work, deck, language, outdir, small=True, path=None, window_manager=False, item="slides.item.1"):
    home = os.path.join(work, "home-" + language)
    config = os.path.join(home, "config", "ravilo-rovidiz")
    os.makedirs(config)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        f.write('ui_language = "%s"\n' % language.split("-")[0])
    probes = os.path.join(work, "probes-%s.json" % language)
    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
           "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
           "LANG": "en_US.UTF-8", "RAVILO_TEST_PROBES": probes}
    if path is not None:
        env["PATH"] = path
    display = xt.Display(window_manager=window_manager)
    app = xt.spawn([program, deck], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE, text=True)
    screen = Screen(display, probes, outdir, app)
    if window_manager:
        xt.wait_until(lambda: xt.TITLE in display.run(["wmctrl", "-l"]).stdout, 30, "the managed window")
        screen.wait("slides.item.1", timeout=60)
        return display, app, screen
    # The smallest window the program allows.
    width, height = (960, 640) if small else (1280, 900)
    screen.xdo("windowsize", screen.window, width, height)
    xt.wait_until(lambda: "Geometry: %dx%d" % (width, height) in
                  display.run(["xdotool", "getwindowgeometry", screen.window]).stdout, 10, "the window's size")
    screen.wait("slides.title", lambda p: 0 < p["rect"][2] <= width, 60)
    screen.wait(item, timeout=60)
    return display, app, screen


def stop(display, app):
    if app and app.poll() is None:
        app.kill()
        app.wait()
    if display:
        display.close()


def edit_case(program, cli, outdir, work):
    deck = make_deck(work)
    before = dump(cli, deck)
    width_emu = before["slide_size"][0]
    box = before["slides"][0]["items"][1]["frame"]
    oval = before["slides"][0]["items"][2]["frame"]
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "uz", outdir)
        canvas = screen.rect("slides.canvas")
        px_per_emu = (canvas[2] - canvas[0]) / width_emu

        # Drag the box 100 points right (a press on it selects and moves it),
        # then Shift-drag the oval's corner.
        screen.drag(screen.centre("slides.item.1"), (1270000 * px_per_emu, 0))
        xt.check(screen.find("slides.item.1")["selected"], "the dragged box is not selected")
        screen.click_until("slides.item.2", lambda: screen.find("slides.item.2")["selected"], "the oval selected")
        screen.wait("slides.handle.4")
        screen.drag(screen.centre("slides.handle.4"), (60, 10), shift=True)
        screen.shot("slides-canvas.png")

        # A new title slide, its title typed.
        screen.click_until("slides.add_slide", lambda: screen.find("slides.layout.0"), "the layout menu")
        state = xt.read_probes(screen.probes_file)
        layout = next(p["id"] for p in state["probes"] if p["id"].startswith("slides.layout.")
                      and p["label"] == "Title Slide")
        screen.click_until(layout, lambda: screen.find("slides.thumb.1"), "the added slide")
        screen.click_until("slides.item.0", lambda: (screen.find("slides.text_editor") or {}).get("focused"),
                           "the title's editor")
        screen.type(TITLE, "slides.text_editor")
        screen.shot("slides-text-in-place.png")
        # Its last three characters bold and in a theme colour.
        whole = screen.label("slides.scope")
        for _ in range(3):
            screen.drawn(lambda: screen.xdo("key", "shift+Left"))
        screen.wait("slides.scope", lambda p: p["label"] != whole)
        screen.click_until("slides.bold", lambda: screen.find("slides.bold")["selected"], "the bold text")
        screen.click_until("slides.color", lambda: screen.find("slides.swatch.2"), "the colour menu")
        screen.click_until("slides.swatch.2", lambda: not screen.find("slides.swatch.2"), "the colour chosen")
        screen.xdo("key", "Escape")
        screen.click_until("slides.notes", lambda: screen.find("slides.notes")["focused"], "the notes field")
        screen.type(NOTE, "slides.notes")
        screen.shot("slides-thumbnails.png")

        xt.check(screen.label("slides.title").endswith("\u2022"), "no unsaved mark: %r" % screen.label("slides.title"))
        screen.save()
        screen.shot("slides-saved.png")
    finally:
        stop(display, app)

    after = dump(cli, deck)
    xt.check(len(after["slides"]) == 2, "%d slides saved" % len(after["slides"]))
    moved = after["slides"][0]["items"][1]["frame"]
    tolerance = 3 / px_per_emu
    xt.check(abs(moved["x"] - (box["x"] + 1270000)) <= tolerance and abs(moved["y"] - box["y"]) <= tolerance,
             "the box went from %r to %r" % (box, moved))
    grown = after["slides"][0]["items"][2]["frame"]
    xt.check(grown["cx"] > oval["cx"], "the oval did not grow: %r" % grown)
    xt.check(abs(grown["cx"] / grown["cy"] - oval["cx"] / oval["cy"]) < 0.01,
             "the oval's aspect changed: %r to %r" % (oval, grown))
    texts = after["slides"][1]["texts"]
    xt.check(TITLE in texts, "the new slide holds %r" % texts)
    xt.check(after["slides"][1]["notes"] == NOTE, "notes %r" % after["slides"][1]["notes"])
    with zipfile.ZipFile(deck) as package:
        notes = [n for n in package.namelist() if n.startswith("ppt/notesSlides/notesSlide")]
        xt.check(any(NOTE in package.read(n).decode() for n in notes), "no notes part holds the note")
        part = "ppt/" + after["slides"][1]["part"].split("ppt/")[-1]
        runs = re.findall(r"<a:r>(.*?)</a:r>", package.read(part).decode(), re.S)
        marked = [r for r in runs if 'b="1"' in r and "schemeClr" in r]
        plain = [r for r in runs if 'b="1"' not in r and "schemeClr" not in r]
        xt.check(len(marked) == 1 and "<a:t>bek</a:t>" in marked[0], "the formatted runs: %r" % runs)
        xt.check(len(plain) == 1 and "<a:t>Salom o\u02bbz</a:t>" in plain[0], "the other runs: %r" % runs)
    soffice(work, ["--convert-to", "pdf", "--outdir", os.path.join(work, "pdf"), deck])
    text = subprocess.run(["pdftotext", os.path.join(work, "pdf", "deck.pdf"), "-"], check=True,
                          stdout=subprocess.PIPE, text=True, timeout=60).stdout
    xt.check(TITLE in text, "LibreOffice's PDF shows %r" % text)


def languages_case(program, cli, outdir, work):
    deck = make_deck(work)
    for language in ["uz", "kaa", "ru", "en"]:
        display, app = None, None
        try:
            display, app, screen = start(program, work, deck, language, outdir)
            screen.click_until("slides.item.1", lambda: screen.find("slides.item.1")["selected"], "the box selected")
            screen.wait("slides.scope")
            screen.shot("slides-%s.png" % language)
        finally:
            stop(display, app)


def shape(kind, style, x, y, w, h, text=""):
    para = '<text:p text:style-name="P1">%s</text:p>' % text if text else ""
    return ('<draw:custom-shape draw:style-name="%s" draw:text-style-name="P1" svg:x="%scm" svg:y="%scm" '
            'svg:width="%scm" svg:height="%scm">%s<draw:enhanced-geometry draw:type="%s" '
            'svg:viewBox="0 0 21600 21600"/></draw:custom-shape>' % (style, x, y, w, h, para, kind))


def picture(path, x, y, w, h):
    import base64
    with open(path, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    return ('<draw:frame draw:style-name="gr0" svg:x="%scm" svg:y="%scm" svg:width="%scm" svg:height="%scm">'
            '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>' % (x, y, w, h, data))


def table(x, y):
    cell = '<table:table-cell table:style-name="ce1"%s><text:p text:style-name="P1">%s</text:p></table:table-cell>'
    covered = '<table:covered-table-cell/>'
    rows = [cell % (' table:number-columns-spanned="2"', "Merged") + covered + cell % ("", "C"),
            cell % ("", "a") + cell % ("", "b") + cell % ("", "c"),
            cell % ("", "d") + cell % ("", "e") + cell % ("", "f")]
    body = "".join('<table:table-row table:style-name="ro1">%s</table:table-row>' % r for r in rows)
    return ('<draw:frame svg:x="%scm" svg:y="%scm" svg:width="18cm" svg:height="4.5cm"><table:table>'
            '<table:table-column table:style-name="co1" table:number-columns-repeated="3"/>%s</table:table>'
            '</draw:frame>' % (x, y, body))


RENDER_STYLES = """
  <style:style style:name="gr0" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#4472c4" draw:stroke="solid" svg:stroke-color="#1f3864" svg:stroke-width="0cm"
   draw:textarea-vertical-align="middle" draw:shadow="hidden"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#ed7d31" draw:stroke="none" draw:textarea-vertical-align="middle" draw:shadow="hidden"/></style:style>
  <style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#a9d18e" draw:stroke="solid" svg:stroke-color="#375623" svg:stroke-width="0cm"
   draw:textarea-vertical-align="middle" draw:shadow="hidden"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-family="'DejaVu Sans'" fo:font-size="18pt" fo:color="#000000"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/>
   <style:text-properties fo:font-family="'DejaVu Sans'" fo:font-size="32pt" fo:color="#000000"/></style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
  <style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="6cm"/></style:style>
  <style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="1.5cm"/></style:style>
  <style:style style:name="ce1" style:family="table-cell"><style:graphic-properties draw:fill="solid"
   draw:fill-color="#dae3f3"/><style:paragraph-properties fo:border="0.03cm solid #000000"/></style:style>
"""


def render_deck(work, name, width, height, pages):
    body = "".join('<draw:page draw:name="p%d" draw:master-page-name="Default">%s</draw:page>' % (i, page)
                   for i, page in enumerate(pages))
    text = (FODP.replace('fo:page-width="28cm" fo:page-height="15.75cm"',
                         'fo:page-width="%scm" fo:page-height="%scm"' % (width, height))
            .replace(FODP[FODP.index("  <draw:page"):FODP.index(" </office:presentation>")], body)
            .replace(' xmlns:presentation=', ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
                     ' xmlns:presentation=')
            .replace(" </office:automatic-styles>", RENDER_STYLES + " </office:automatic-styles>"))
    source = os.path.join(work, name + ".fodp")
    with open(source, "w") as f:
        f.write(text)
    soffice(work, ["--convert-to", "pptx", "--outdir", work, source])
    deck = os.path.join(work, name + ".pptx")
    # LibreOffice's own picture of the deck it wrote.
    soffice(work, ["--convert-to", "pdf", "--outdir", os.path.join(work, "ref"), deck])
    return deck


def compare(shot, crop, reference, diff_path):
    from PIL import Image, ImageChops, ImageFilter
    size = (960, 540)
    ours = Image.open(shot).convert("L").crop(crop).resize(size, Image.BILINEAR).filter(ImageFilter.GaussianBlur(2))
    theirs = Image.open(reference).convert("L").resize(size, Image.BILINEAR).filter(ImageFilter.GaussianBlur(2))
    diff = ImageChops.difference(ours, theirs)
    diff.save(diff_path)
    histogram = diff.histogram()
    total = size[0] * size[1]
    mean = sum(i * n for i, n in enumerate(histogram)) / total
    far = sum(histogram[65:]) / total
    return mean, far


def made_deck(cli, work):
    """A deck of this program's own making: `pptx new`, then an edit script."""
    blank = os.path.join(work, "blank.pptx")
    made = os.path.join(work, "made.pptx")
    subprocess.run([cli, "pptx", "new", blank], check=True, timeout=60)
    edits = [
        {"op": "set-text", "slide": 0, "target": {"shape": 0}, "text": "Taqdimot"},
        {"op": "set-text", "slide": 0, "target": {"shape": 1}, "text": "Birinchi slayd"},
        {"op": "add-slide", "after": 0, "layout": 0},
        {"op": "insert-shape", "slide": 1, "geometry": "rectangle"},
        {"op": "set-frame", "slide": 1, "item": 2, "frame": {"x": 600000, "y": 3600000, "cx": 3000000, "cy": 2000000}},
        {"op": "insert-shape", "slide": 1, "geometry": "ellipse"},
        {"op": "set-frame", "slide": 1, "item": 3, "frame": {"x": 4500000, "y": 3600000, "cx": 3000000, "cy": 2000000}},
        {"op": "insert-shape", "slide": 1, "geometry": "arrow"},
        {"op": "set-frame", "slide": 1, "item": 4, "frame": {"x": 8400000, "y": 3600000, "cx": 3000000, "cy": 2000000}},
        {"op": "insert-image", "slide": 1, "file": os.path.join(work, "red.png")},
        {"op": "set-frame", "slide": 1, "item": 5, "frame": {"x": 8400000, "y": 600000, "cx": 2400000, "cy": 1800000}},
        {"op": "set-text", "slide": 1, "target": {"shape": 0}, "text": "Shakllar"},
        {"op": "set-text", "slide": 1, "target": {"shape": 1}, "text": "Matn"},
    ]
    script = os.path.join(work, "edits.jsonl")
    with open(script, "w") as f:
        f.write("".join(json.dumps(e) + "\n" for e in edits))
    subprocess.run([cli, "pptx", "edit", blank, made, "--script", script], check=True, timeout=60)
    soffice(work, ["--convert-to", "pdf", "--outdir", os.path.join(work, "ref"), made])
    return made


def render_case(program, cli, outdir, work):
    from PIL import Image
    Image.new("RGB", (64, 48), (200, 30, 30)).save(os.path.join(work, "red.png"))
    gradient = Image.new("RGB", (80, 60))
    gradient.putdata([(x * 3, y * 4, 128) for y in range(60) for x in range(80)])
    gradient.save(os.path.join(work, "blue.jpg"), quality=95)
    wide = render_deck(work, "wide", 28, 15.75, [
        shape("rectangle", "gr1", 1, 1, 6, 3.5, "Box") + shape("round-rectangle", "gr3", 8, 1, 6, 3.5, "Round")
        + shape("ellipse", "gr2", 15, 1, 6, 3.5, "Oval") + shape("right-arrow", "gr1", 3, 8, 10, 4),
        table(3, 3),
        picture(os.path.join(work, "red.png"), 2, 2, 8, 6) + picture(os.path.join(work, "blue.jpg"), 14, 2, 10, 7.5),
    ])
    made = made_deck(cli, work)
    square = render_deck(work, "square", 25.4, 19.05, [
        shape("ellipse", "gr2", 2, 2, 10, 10) + shape("rectangle", "gr3", 13, 8, 10, 6, "Four by three")])
    results = []
    for deck in (wide, square, made):
        name = os.path.splitext(os.path.basename(deck))[0]
        count = len(dump(cli, deck)["slides"])
        subprocess.run(["pdftoppm", "-png", "-scale-to-x", "960", "-scale-to-y", "720" if name == "square" else "540",
                        os.path.join(work, "ref", name + ".pdf"), os.path.join(work, "ref", name)], check=True,
                       timeout=120)
        display, app = None, None
        try:
            display, app, screen = start(program, work, deck, "en-%s" % name, outdir, small=False)
            for index in range(count):
                screen.click_until("slides.thumb.%d" % index, lambda: screen.find("slides.thumb.%d" % index)["selected"],
                                   "slide %d" % (index + 1))
                shot = os.path.join(outdir, "slides-render-%s-%d.png" % (name, index + 1))
                refs = sorted(f for f in os.listdir(os.path.join(work, "ref")) if f.startswith(name + "-"))
                # Pictures decode in a job: a loaded machine may show placeholders a while longer.
                for _ in range(4):
                    time.sleep(1.0)
                    screen.shot(os.path.basename(shot))
                    r = screen.rect("slides.canvas")
                    mean, far = compare(shot, tuple(int(round(v)) for v in r), os.path.join(work, "ref", refs[index]),
                                        os.path.join(outdir, "slides-render-%s-%d-diff.png" % (name, index + 1)))
                    if mean <= 8 and far <= 0.03:
                        break
                print("%s slide %d: mean %.2f, far %.2f %%" % (name, index + 1, mean, far * 100))
                results.append((name, index + 1, mean, far))
        finally:
            stop(display, app)
    for name, index, mean, far in results:
        xt.check(mean <= 8 and far <= 0.03, "%s slide %d differs from LibreOffice: mean %.2f, %.2f %% far"
                 % (name, index, mean, far * 100))


STYLED = ('Plain <text:span text:style-name="T1">bold</text:span> and '
          '<text:span text:style-name="T2">red</text:span> words')


def text_box(x, y, w, h, paragraph):
    return ('<draw:frame draw:style-name="gr0" draw:text-style-name="P2" svg:x="%scm" svg:y="%scm" svg:width="%scm" '
            'svg:height="%scm"><draw:text-box><text:p text:style-name="P2">%s</text:p></draw:text-box></draw:frame>'
            % (x, y, w, h, paragraph))


def red_pixels(shot, rect):
    from PIL import Image
    image = Image.open(shot).convert("RGB").crop(tuple(int(round(v)) for v in rect))
    return sum(1 for r, g, b in image.getdata() if r > 170 and g < 90 and b < 90)


def dark_pixels(shot, rect):
    from PIL import Image
    image = Image.open(shot).convert("L").crop(tuple(int(round(v)) for v in rect))
    return sum(1 for v in image.getdata() if v < 100)


def slide_xml(deck, cli):
    part = "ppt/" + dump(cli, deck)["slides"][0]["part"].split("ppt/")[-1]
    with zipfile.ZipFile(deck) as package:
        return package.read(part).decode()


def shot_path(screen, name):
    screen.shot(name)
    return os.path.join(screen.outdir, name)


def styled_case(program, cli, outdir, work):
    """Typing inside a bold and a red word: the field shows both looks while
    editing, and the saved runs keep b="1" and the colour with the letters in them."""
    deck = render_deck(work, "styled", 28, 15.75, [text_box(2, 2, 24, 4, STYLED)])
    before = slide_xml(deck, cli)
    xt.check(re.search(r'<a:r><a:rPr[^>]*b="1"[^>]*>.*?<a:t>bold</a:t>', before) and "FF0000" in before.upper(),
             "LibreOffice's runs: %s" % before)
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en", outdir, small=False, item="slides.item.0")
        box = screen.rect("slides.item.0")
        time.sleep(0.5)
        painted = shot_path(screen, "slide-edit-painted.png")
        screen.click_until("slides.item.0", lambda: (screen.find("slides.text_editor") or {}).get("focused"),
                           "the text's editor")
        screen.drawn(lambda: screen.xdo("key", "ctrl+Home"))
        time.sleep(0.5)
        opened = shot_path(screen, "slide-edit-opened.png")
        # The field shows the text as the slide painted it: the red word red, the bold word as dark.
        for what, count in (("red", red_pixels), ("dark", dark_pixels)):
            a, b = count(painted, box), count(opened, box)
            xt.check(a > 30 and abs(a - b) <= 0.15 * a, "%s pixels painted %d, in the field %d" % (what, a, b))
        for _ in range(len("Plain bo")):
            screen.drawn(lambda: screen.xdo("key", "Right"))
        screen.xdo("type", "--delay", 150, "XY")
        screen.wait("slides.text_editor", lambda p: p["label"] == "Plain boXYld and red words")
        for _ in range(len("ld and r")):
            screen.drawn(lambda: screen.xdo("key", "Right"))
        screen.xdo("type", "--delay", 150, "QZ")
        screen.wait("slides.text_editor", lambda p: p["label"] == "Plain boXYld and rQZed words")
        time.sleep(0.5)
        shot = shot_path(screen, "slide-edit-styled.png")
        red = red_pixels(shot, box)
        xt.check(red > red_pixels(painted, box) * 1.5, "the typed letters are not red: %d red pixels before, %d after"
                 % (red_pixels(painted, box), red))
        screen.drawn(lambda: screen.xdo("key", "Escape"))
        time.sleep(0.5)
        left = shot_path(screen, "slide-edit-left.png")
        xt.check(abs(red_pixels(left, box) - red) <= 0.15 * red, "the painted text lost its colour: %d red pixels, %d "
                 "in the field" % (red_pixels(left, box), red))
        screen.save()
    finally:
        stop(display, app)
    after = slide_xml(deck, cli)
    runs = re.findall(r"<a:r>(.*?)</a:r>", after, re.S)
    bold = [r for r in runs if re.search(r'<a:rPr[^>]*\bb="1"', r)]
    red = [r for r in runs if "FF0000" in r.upper()]
    xt.check(len(bold) == 1 and "<a:t>boXYld</a:t>" in bold[0], "the bold runs: %r" % runs)
    xt.check(len(red) == 1 and "<a:t>rQZed</a:t>" in red[0], "the red runs: %r" % runs)
    # The runs nobody typed into are byte for byte what LibreOffice wrote.
    for text in ("Plain ", " and ", " words"):
        old = next(r for r in re.findall(r"<a:r>(.*?)</a:r>", before, re.S) if "<a:t>%s</a:t>" % text in r)
        xt.check(old in runs, "the run %r changed: %r" % (old, runs))


def table_rows(cells):
    row = '<table:table-row table:style-name="ro1">%s</table:table-row>'
    cell = '<table:table-cell table:style-name="ce1">%s</table:table-cell>'
    body = "".join(row % "".join(cell % "".join('<text:p text:style-name="P1">%s</text:p>' % line for line in lines)
                                 for lines in r) for r in cells)
    return ('<draw:frame svg:x="2cm" svg:y="2cm" svg:width="18cm" svg:height="1cm"><table:table>'
            '<table:table-column table:style-name="co1" table:number-columns-repeated="3"/>%s</table:table>'
            '</draw:frame>' % body)


def table_case(program, cli, outdir, work):
    """A table whose rows say h="0": each row as tall as its text, its cells typed into."""
    made = render_deck(work, "rows", 28, 15.75, [table_rows([
        [["Name"], ["Two", "lines"], ["C"]], [["a"], ["b"], ["Three", "lines", "here"]], [["d"], [""], ["f"]]])])
    deck = os.path.join(work, "rows-h0.pptx")
    with zipfile.ZipFile(made) as old, zipfile.ZipFile(deck, "w", zipfile.ZIP_DEFLATED) as new:
        for entry in old.namelist():
            data = old.read(entry)
            if entry.startswith("ppt/slides/slide"):
                data = re.sub(rb'<a:tr h="\d+"', b'<a:tr h="0"', data)
            new.writestr(entry, data)
    xt.check(b'<a:tr h="0"' in zipfile.ZipFile(deck).read("ppt/slides/slide1.xml"), "no row of height 0")
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en", outdir, small=False, item="slides.item.0")
        screen.wait("slides.cell.0.2.2")
        canvas = screen.rect("slides.canvas")
        points = (canvas[2] - canvas[0]) / (28 / 2.54 * 72)  # pixels per point
        heights = [screen.rect("slides.cell.0.%d.0" % r)[3] - screen.rect("slides.cell.0.%d.0" % r)[1]
                   for r in range(3)]
        # 18-point lines: about 21 points each, with 7 points of insets.
        lines = [2, 3, 1]
        for r, (height, n) in enumerate(zip(heights, lines)):
            want = (n * 18 * 1.1 + 7) * points
            xt.check(want * 0.85 <= height <= want * 1.3, "row %d is %.1f pixels high, its %d lines want %.1f"
                     % (r, height, n, want))
        time.sleep(0.5)
        screen.shot("slide-table-rows.png")
        # The empty cell of the last row takes two lines: its row grows by one.
        screen.click_until("slides.cell.0.2.1", lambda: (screen.find("slides.text_editor") or {}).get("focused"),
                           "the cell's editor")
        screen.xdo("type", "--delay", 150, "xy")
        screen.wait("slides.text_editor", lambda p: p["label"] == "xy")
        screen.drawn(lambda: screen.xdo("key", "Return"))
        screen.xdo("type", "--delay", 150, "more")
        screen.wait("slides.text_editor", lambda p: p["label"] == "xy\nmore")
        time.sleep(0.5)
        screen.shot("slide-table-edit.png")
        grown = screen.rect("slides.cell.0.2.1")
        xt.check(abs((grown[3] - grown[1]) - heights[2] - 18 * 1.1 * points) <= 0.25 * 18 * points,
                 "the last row went from %.1f to %.1f pixels for a second line" % (heights[2], grown[3] - grown[1]))
        screen.drawn(lambda: screen.xdo("key", "Escape"))
        screen.save()
    finally:
        stop(display, app)
    xml = slide_xml(deck, cli)
    xt.check(xml.count('<a:tr h="0"') == 3, "the rows' heights changed: %s" % re.findall(r"<a:tr [^>]*>", xml))
    xt.check(re.search(r"<a:t>xy</a:t>.*?</a:p>\s*<a:p>.*?<a:t>more</a:t>", xml, re.S), "the typed cell: %s" % xml)


LP = """#!/bin/sh
# Records what it is asked to print, as a print service would take it.
for last; do :; done
cp "$last" "%s/printed.pdf"
echo "$@" >> "%s/lp.args"
"""


def print_case(program, cli, outdir, work):
    deck = make_deck(work)
    tools = os.path.join(work, "tools")
    os.makedirs(tools)
    with open(os.path.join(tools, "lp"), "w") as f:
        f.write(LP % (work, work))
    os.chmod(os.path.join(tools, "lp"), 0o755)
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en", outdir, path=tools + os.pathsep + os.environ["PATH"])
        screen.click_until("slides.add_slide", lambda: screen.find("slides.layout.0"), "the layout menu")
        screen.click_until("slides.layout.0", lambda: screen.find("slides.thumb.1"), "the added slide")
        screen.chord("ctrl", "p")
        printed = os.path.join(work, "printed.pdf")
        xt.wait_until(lambda: os.path.exists(printed) and os.path.getsize(printed) > 0, 240, "the printed PDF")
        time.sleep(0.5)
        info = subprocess.run(["pdfinfo", printed], check=True, stdout=subprocess.PIPE, text=True).stdout
        xt.check("Pages:           2" in info, "the printed PDF: %s" % info)
        # The copy handed to LibreOffice goes with its job.
        folder = os.path.join(work, "home-en", "cache", "ravilo-rovidiz", "print")
        xt.wait_until(lambda: not any(n.startswith("export-") and os.path.isdir(os.path.join(folder, n))
                                      for n in os.listdir(folder)), 30, "the job's folder removed")
    finally:
        stop(display, app)
    # Without LibreOffice on the path, printing asks for it.
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en-bare", outdir, path=os.path.join(work, "nothing"))
        for _ in range(3):
            screen.chord("ctrl", "p")
            try:
                screen.wait("tool.title", timeout=10)
                break
            except xt.Failure:
                pass
        title = screen.wait("tool.title", timeout=1)
        xt.check(0 <= title["rect"][0] and title["rect"][2] <= 960, "the dialog lies outside the window: %r" % title)
        time.sleep(1)
        screen.shot("slides-no-libreoffice.png")
    finally:
        stop(display, app)


ZENITY = """#!/bin/sh
# Answers each file dialog with the next line of the queue, as a user picking that file.
queue="%s"
head -n 1 "$queue"
tail -n +2 "$queue" > "$queue.rest" && mv "$queue.rest" "$queue"
"""


def pixel_at(shot, point):
    from PIL import Image
    return Image.open(shot).convert("RGB").getpixel((int(point[0]), int(point[1])))


def near_colour(got, want, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(got, want))


def hostile_deck(work, name, replace):
    """The picture slide of a LibreOffice deck with its media parts replaced (None drops one)."""
    from PIL import Image
    source = os.path.join(work, name + "-source.pptx")
    if not os.path.exists(source):
        Image.new("RGB", (64, 48), (200, 30, 30)).save(os.path.join(work, "red.png"))
        Image.new("RGB", (64, 48), (30, 30, 200)).save(os.path.join(work, "blue.png"))
        made = render_deck(work, name + "-source", 28, 15.75, [
            picture(os.path.join(work, "red.png"), 2, 2, 8, 6) + picture(os.path.join(work, "blue.png"), 14, 2, 8, 6)])
        os.rename(made, source)
    deck = os.path.join(work, name + ".pptx")
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(deck, "w", zipfile.ZIP_DEFLATED) as new:
        media = sorted(n for n in old.namelist() if n.startswith("ppt/media/"))
        for entry in old.namelist():
            if entry in media and media.index(entry) < len(replace):
                bytes_ = replace[media.index(entry)]
                if bytes_ is not None:
                    new.writestr(entry, bytes_)
            else:
                new.writestr(entry, old.read(entry))
    return deck


def huge_png_header():
    import struct
    import zlib
    ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)
    chunk = struct.pack(">I", len(ihdr)) + b"IHDR" + ihdr + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr))
    return b"\x89PNG\r\n\x1a\n" + chunk + b"\0" * 64


def pictures_case(program, cli, outdir, work):
    from PIL import Image
    placeholder = (0xEE, 0xF1, 0xF5)
    gif = Image.new("RGB", (8, 8), (0, 200, 0))
    gif_path = os.path.join(work, "green.gif")
    gif.save(gif_path)
    with open(gif_path, "rb") as f:
        gif_bytes = f.read()
    emf = b"\x01\x00\x00\x00" + b"\0" * 36 + b" EMF" + b"\0" * 60
    for name, replace in [("huge-gif", [huge_png_header(), gif_bytes]), ("emf-missing", [emf, None])]:
        deck = hostile_deck(work, name, replace)
        display, app = None, None
        try:
            display, app, screen = start(program, work, deck, "en-" + name, outdir, small=False)
            time.sleep(3)
            # Still drawing frames: a press selects.
            screen.click_until("slides.item.0", lambda: screen.find("slides.item.0")["selected"], "a picture selected")
            shot = os.path.join(outdir, "slides-%s.png" % name)
            for attempt in range(4):
                screen.shot(os.path.basename(shot))
                wrong = []
                for item in ("slides.item.0", "slides.item.1"):
                    r = screen.rect(item)
                    # Beside the placeholder's icon.
                    got = pixel_at(shot, (r[0] + (r[2] - r[0]) * 0.15, r[1] + (r[3] - r[1]) * 0.15))
                    # A GIF named .png shows as the GIF it is; the others as the placeholder.
                    want = (0, 200, 0) if name == "huge-gif" and item == "slides.item.1" else placeholder
                    if not near_colour(got, want, 40):
                        wrong.append("%s: %s shows %r" % (name, item, got))
                if not wrong:
                    break
                time.sleep(1)
            xt.check(not wrong, "; ".join(wrong))
        finally:
            stop(display, app)

    # Picture A inserted, deleted and saved, then picture B: B shows.
    deck = make_deck(work)
    Image.new("RGB", (200, 150), (220, 20, 20)).save(os.path.join(work, "a.png"))
    Image.new("RGB", (200, 150), (20, 160, 20)).save(os.path.join(work, "b.png"))
    tools = os.path.join(work, "tools")
    os.makedirs(tools, exist_ok=True)
    queue = os.path.join(work, "answers")
    with open(queue, "w") as f:
        f.write(os.path.join(work, "a.png") + "\n" + os.path.join(work, "b.png") + "\n")
    with open(os.path.join(tools, "zenity"), "w") as f:
        f.write(ZENITY % queue)
    os.chmod(os.path.join(tools, "zenity"), 0o755)
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en-ab", outdir, small=False,
                                     path=tools + os.pathsep + os.environ["PATH"])
        count = len([p for p in xt.read_probes(screen.probes_file)["probes"] if p["id"].startswith("slides.item.")])
        new_item = "slides.item.%d" % count

        def shows(shot, colour, what):
            """The picture's colour at its centre, once its decode job has ended."""
            for _ in range(6):
                time.sleep(1)
                screen.shot(os.path.basename(shot))
                got = pixel_at(shot, screen.centre(new_item))
                if near_colour(got, colour):
                    return
            raise xt.Failure("%s shows as %r" % (what, got))

        def insert():
            screen.click_until("slides.insert", lambda: screen.find("slides.insert_image"), "the insert menu")
            screen.click_until("slides.insert_image", lambda: screen.find(new_item), "the inserted picture")
        insert()
        screen.wait(new_item, lambda p: p["selected"])
        shows(os.path.join(outdir, "slides-picture-a.png"), (220, 20, 20), "picture A")
        screen.click_until("slides.delete_item", lambda: not screen.find(new_item), "the picture deleted")
        screen.save()
        insert()
        shows(os.path.join(outdir, "slides-picture-b.png"), (20, 160, 20), "picture B")
    finally:
        stop(display, app)


def close_case(program, cli, outdir, work):
    """Closing over an unsaved nudge asks; Quit without saving leaves the file as it was."""
    deck = make_deck(work)
    with open(deck, "rb") as f:
        before = f.read()
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en", outdir, window_manager=True)
        screen.click_until("slides.item.1", lambda: screen.find("slides.item.1")["selected"], "the box selected")
        screen.drawn(lambda: screen.xdo("key", "Escape"))
        screen.drawn(lambda: screen.xdo("key", "Right"))
        screen.wait("slides.title", lambda p: p["label"].endswith("\u2022"))
        xt.close_window(display)
        screen.wait("quit_guard.quit")
        time.sleep(1)  # the dialog fades in
        screen.shot("slides-quit-guard.png")
        screen.click_until("quit_guard.quit", lambda: app.poll() is not None, "the program to end after Quit")
    finally:
        stop(display, app)
    with open(deck, "rb") as f:
        xt.check(f.read() == before, "the file changed without a save")


def pandoc_deck(work):
    """A deck pandoc made: a title, a slide with a picture large enough that
    saving it takes a while, and a last slide."""
    from PIL import Image
    Image.frombytes("RGB", (2400, 2400), os.urandom(2400 * 2400 * 3)).save(os.path.join(work, "noise.png"),
                                                                         compress_level=1)
    with open(os.path.join(work, "talk.md"), "w") as f:
        f.write("# First slide\n\nSome words here.\n\n# Picture\n\n![](noise.png)\n\n# Last\n\nEnd words.\n")
    deck = os.path.join(work, "talk.pptx")
    subprocess.run(["pandoc", "talk.md", "-o", deck], cwd=work, check=True, timeout=120)
    return deck


def save_typing_case(program, cli, outdir, work):
    """Letters typed into a text box, and into the notes, while a save runs are
    kept: they go into the model when the save ends and leave the deck unsaved;
    the next save writes them and leaves every other part as it was."""
    deck = pandoc_deck(work)
    before = dump(cli, deck)
    with zipfile.ZipFile(deck) as package:
        parts = {name: package.read(name) for name in package.namelist()}
    title = before["slides"][0]["texts"][0]
    display, app = None, None
    try:
        display, app, screen = start(program, work, deck, "en", outdir, small=False, item="slides.item.0")
        screen.click_until("slides.item.0", lambda: (screen.find("slides.text_editor") or {}).get("focused"),
                           "the title's editor")
        screen.drawn(lambda: screen.xdo("key", "ctrl+End"))
        screen.xdo("type", "--delay", 120, "ab")
        screen.wait("slides.text_editor", lambda p: p["label"] == title + "ab")
        # Ctrl+S and at once more letters, while the picture is written.
        screen.xdo("key", "ctrl+s")
        screen.xdo("type", "--delay", 40, "XY")
        screen.wait("slides.text_editor", lambda p: p["label"] == title + "abXY", 60)
        xt.wait_until(lambda: title + "ab" in dump(cli, deck)["slides"][0]["texts"], 60, "the first save")
        screen.wait("slides.title", lambda p: p["label"].endswith("\u2022"))
        screen.shot("slides-typed-while-saving.png")
        # The notes the same way.
        screen.click_until("slides.notes", lambda: screen.find("slides.notes")["focused"], "the notes field")
        screen.xdo("type", "--delay", 120, "N1")
        screen.wait("slides.notes", lambda p: p["label"] == "N1")
        screen.xdo("key", "ctrl+s")
        screen.xdo("type", "--delay", 40, "N2")
        screen.wait("slides.notes", lambda p: p["label"] == "N1N2", 60)
        xt.wait_until(lambda: dump(cli, deck)["slides"][0]["notes"] == "N1", 60, "the second save")
        screen.wait("slides.title", lambda p: p["label"].endswith("\u2022"))
        screen.save()
    finally:
        stop(display, app)
    after = dump(cli, deck)
    xt.check(after["slides"][0]["texts"][0] == title + "abXY", "the title saved as %r" % after["slides"][0]["texts"])
    xt.check(after["slides"][0]["notes"] == "N1N2", "the notes saved as %r" % after["slides"][0]["notes"])
    xt.check(after["slides"][1:] == before["slides"][1:], "the other slides changed: %r" % after["slides"][1:])
    with zipfile.ZipFile(deck) as package:
        for name, data in parts.items():
            if name.startswith("ppt/media/") or (name.startswith("ppt/slides/slide") and not name.endswith("1.xml")):
                xt.check(package.read(name) == data, "%s changed" % name)


def main(case, program, cli, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-slides-")
    try:
        {"edit": edit_case, "languages": languages_case, "render": render_case, "styled": styled_case,
         "table": table_case,
         "print": print_case, "pictures": pictures_case,
         "close": close_case, "save_typing": save_typing_case}[case](program, cli, outdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:5])
