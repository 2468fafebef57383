#!/usr/bin/env python3
"""The task wizards in the real program under Xvfb: task_xvfb_test.py CASE PROGRAM CLI PDFIUM OUTDIR.

tools: the home tiles for merge and compress open the PDF tools in that mode;
a merge and a compress run on PDFs made here pass qpdf --check and pdftotext;
the result step opens and reveals the file (recorded by stand-ins of xdg-open
and gdbus) and Start over empties the wizard; the watermark fields at 1280x800
and at the narrowest window.
convert: two scans to text with the OCR language step, three pandoc DOCX files
to PDF with progress (pdfinfo accepts them), one scan to text handed to the OCR
screen.
File dialogs are a zenity stand-in that answers what the test queued.
Screenshots (task-*-uz.png) stay in OUTDIR; every probe label is checked
against the catalog's keys, and every probe against the window's width.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import tomllib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
sys.path.insert(0, os.path.join(HERE, "..", "ocr"))
import xvfb_test as xt  # noqa: E402
from ocr_xvfb_test import Screen  # noqa: E402

SOURCE = os.path.join(HERE, "..", "..", "..")
DEBIAN_TESSDATA = "/usr/share/tesseract-ocr/5/tessdata"


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kwargs)


def catalog(code):
    with open(os.path.join(SOURCE, "app", "i18n", "catalogs", code + ".toml"), "rb") as f:
        table = tomllib.load(f)
    keys, texts = set(), {}

    def walk(prefix, node):
        for name, value in node.items():
            if isinstance(value, dict):
                walk(prefix + name + ".", value)
            else:
                keys.add(prefix + name)
                texts[prefix + name] = value
    walk("", table)
    return keys, texts


KEYS, UZ = catalog("uz")


def text_pdf(path, words):
    """One page per word in Helvetica, its cross-reference table counted here."""
    count = len(words)
    objects = [b"<</Type/Catalog/Pages 2 0 R>>",
               b"<</Type/Pages/Kids[" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(count)) +
               b"]/Count %d>>" % count,
               b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"]
    for i, word in enumerate(words):
        stream = b"BT /F1 36 Tf 72 700 Td (" + word.encode() + b") Tj ET"
        objects.append(b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>"
                       b"/Contents %d 0 R>>" % (5 + 2 * i))
        objects.append(b"<</Length %d>>\nstream\n" % len(stream) + stream + b"\nendstream")
    xt.write_pdf(path, objects)


def scan_pdf(path, line, cli, work):
    image = path + ".png"
    xt.check(run(["convert", "-size", "1240x600", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "16", "-density",
                  "300", "-units", "PixelsPerInch", "-fill", "black", "-annotate", "+80+150", line, "-colorspace",
                  "Gray", "-alpha", "off", "-depth", "8", image]).returncode == 0, "convert failed")
    xt.check(run([cli, "pdf", "images", path, image]).returncode == 0, "ravilo-cli pdf images failed")
    os.remove(image)


class Stand_ins:
    """zenity, xdg-open and gdbus first on PATH: each logs its arguments; zenity answers what was queued."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder)
        for name in ("zenity", "xdg-open", "gdbus"):
            log = os.path.join(folder, name + ".log")
            body = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log + "'\n"
            body += "echo --end-- >> '" + log + "'\n"
            if name == "zenity":
                answer = os.path.join(folder, "answer")
                body += "[ -f '%s' ] || exit 1\ncat '%s'\nrm -f '%s'\n" % (answer, answer, answer)
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write(body)
            os.chmod(path, 0o755)

    def answer(self, paths):
        with open(os.path.join(self.folder, "answer"), "w") as f:
            f.write("".join(p + "\n" for p in paths))

    def calls(self, name):
        try:
            with open(os.path.join(self.folder, name + ".log")) as f:
                lines = f.read().splitlines()
        except OSError:
            return []
        out, call = [], []
        for line in lines:
            if line == "--end--":
                out.append(call)
                call = []
            else:
                call.append(line)
        return out


class Window(Screen):
    """The OCR test's driver, scrolling the page to what it clicks."""

    def __init__(self, display, probes_file, outdir):
        # A loaded machine takes long to show the first window.
        xt.wait_until(lambda: display.run(["xdotool", "search", "--class", "ravilo-desktop"]).stdout.split(), 120,
                      "a window of class ravilo-desktop")
        super().__init__(display, probes_file, outdir)
        self.width, self.height = 1240, 820

    def label(self, ident):
        return self.wait(ident)["label"]

    def resize(self, width, height):
        self.display.run(["xdotool", "windowsize", self.window, str(width), str(height)])

        def done():
            out = self.display.run(["xdotool", "getwindowgeometry", self.window]).stdout
            return "Geometry: %dx%d" % (width, height) in out
        xt.wait_until(done, 10, "the window at %dx%d" % (width, height))
        self.width, self.height = width, height
        time.sleep(0.5)

    def wheel(self, button):
        self.display.run(["xdotool", "mousemove", "--window", self.window, str(self.width // 2 + 100),
                          str(self.height // 2), "click", button])
        time.sleep(0.15)

    def into_view(self, ident):
        """Scrolls the page until the probe is inside it, below the header and the tabs."""
        for _ in range(60):
            r = self.wait(ident)["rect"]
            if ident.split(".")[0] in ("rail", "header", "tabs", "home"):
                return r
            if r[3] > self.height - 10:
                self.wheel("5")
            elif r[1] < 115:
                self.wheel("4")
            else:
                return r
        raise xt.Failure(ident + " does not scroll into view")

    def click(self, ident):
        self.into_view(ident)
        return super().click(ident)

    def segment(self, chooser, label):
        for p in self.state()["probes"]:
            if p["id"].startswith(chooser + ".segment.") and p["label"] == label:
                return p["id"]
        raise xt.Failure("no segment %s in %s" % (label, chooser))

    def check_page(self, what):
        """No catalog key shown as a text, nothing drawn past the window's right edge."""
        for p in self.state()["probes"]:
            xt.check(p["label"] not in KEYS, "%s: %s shows the key %s" % (what, p["id"], p["label"]))
            r = p["rect"]
            if r[2] > r[0]:
                xt.check(r[0] >= -1 and r[2] <= self.width + 1, "%s: %s reaches %s of %d" %
                         (what, p["id"], r, self.width))

    def shot(self, name):
        path = os.path.join(self.outdir, "task-%s-uz.png" % name)
        time.sleep(0.5)  # the atlas bakes new glyphs for the next frame
        xt.check(self.display.run(["import", "-window", self.window, path]).returncode == 0, "import failed")
        print("screenshot:", path)


def start(program, pdfium, outdir, work, name):
    home = os.path.join(work, "home")
    config = os.path.join(home, "config", "ravilo-rovidiz")
    data = os.path.join(home, "data", "ravilo-rovidiz")
    os.makedirs(config)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    os.makedirs(os.path.join(data, "pdfium"))
    shutil.copy(pdfium, os.path.join(data, "pdfium"))
    os.makedirs(os.path.join(data, "tessdata", "best"))
    shutil.copy(os.path.join(DEBIAN_TESSDATA, "eng.traineddata"), os.path.join(data, "tessdata", "best"))
    stand_ins = Stand_ins(os.path.join(work, "stand-ins"))
    probes_file = os.path.join(outdir, "task-%s-probes.json" % name)
    if os.path.exists(probes_file):
        os.remove(probes_file)
    display = xt.Display(window_manager=False)
    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CACHE_HOME": os.path.join(home, "cache"), "LANG": "uz_UZ.UTF-8", "LC_ALL": "uz_UZ.UTF-8",
           "RAVILO_TEST_PROBES": probes_file, "PATH": stand_ins.folder + ":" + os.environ.get("PATH", "")}
    app = xt.Program(display, program, env)
    try:
        window = Window(display, probes_file, outdir)
        window.resize(1280, 800)
        window.wait("home.actions.4", 120)
    except BaseException:
        app.stop()
        display.close()
        raise
    return display, app, window, stand_ins


def choose(window, stand_ins, paths, picker="task.files.choose"):
    stand_ins.answer(paths)
    names = [os.path.basename(p) for p in paths]

    def listed():
        return [window.find("task.files.rows.%d.name" % i) for i in range(len(paths))]
    window.click_until(picker, lambda: all(listed()), "the chosen files")
    got = [p["label"] for p in listed()]
    xt.check(got == names, "the wizard lists %s" % got)


def tools_case(program, cli, pdfium, outdir, work):
    a, b = os.path.join(work, "a.pdf"), os.path.join(work, "b.pdf")
    text_pdf(a, ["alpha", "bravo", "charlie"])
    text_pdf(b, ["delta", "echo"])
    display, app, window, stand_ins = start(program, pdfium, outdir, work, "tools")
    try:
        # The merge tile opens the tools in merge mode.
        window.click_until("home.actions.4", lambda: window.find("tools.modes.0.segment.0"), "the tools screen")
        xt.check(window.label("header.title") == UZ["nav.tools"], "the header reads " + window.label("header.title"))
        xt.check(window.find("tools.modes.0.segment.0")["selected"], "merge is not the chosen mode")
        xt.check(window.label("tools.mode_hint") == UZ["tools.merge_hint"], "the hint is not merge's")
        window.check_page("the mode chooser")
        window.shot("tools-modes")

        choose(window, stand_ins, [a, b])
        xt.wait_until(lambda: window.find("task.start") and window.find("task.start")["enabled"], 10, "Start")
        window.check_page("merge's fields")
        window.click_until("task.start", lambda: window.find("task.outputs.file.0.name"), "the merge result", 60)
        merged = os.path.join(work, "a-merged.pdf")
        xt.check(window.label("task.outputs.file.0.name") == "a-merged.pdf", "the result lists " +
                 window.label("task.outputs.file.0.name"))
        xt.check(run(["qpdf", "--check", merged]).returncode == 0, "qpdf --check failed on the merge")
        words = run(["pdftotext", merged, "-"]).stdout.split()
        xt.check(words == ["alpha", "bravo", "charlie", "delta", "echo"], "the merge reads %s" % words)
        window.check_page("the result")
        window.shot("tools-result")

        window.click_until("task.outputs.file.0.open", lambda: stand_ins.calls("xdg-open"), "xdg-open")
        xt.check(stand_ins.calls("xdg-open") == [[merged]], "xdg-open got %s" % stand_ins.calls("xdg-open"))
        window.click_until("task.outputs.file.0.reveal", lambda: stand_ins.calls("gdbus"), "gdbus")
        xt.check("['file://%s']" % merged in stand_ins.calls("gdbus")[0], "gdbus got %s" % stand_ins.calls("gdbus"))
        window.click_until("task.outputs.start_over", lambda: not window.find("task.step.2"), "Start over")
        xt.check(window.find("task.files.choose") and not window.find("task.step.3"), "Start over left the result")

        # The compress tile, from home again.
        window.click_until("rail.home", lambda: window.find("home.actions.5"), "the home screen")
        window.click_until("home.actions.5", lambda: window.find("tools.modes.1.segment.2") and
                           window.find("tools.modes.1.segment.2")["selected"], "compress mode")
        xt.check(window.label("tools.mode_hint") == UZ["tools.compress_hint"], "the hint is not compress's")
        choose(window, stand_ins, [a])
        window.click_until("task.start", lambda: window.find("task.outputs.file.0.name"), "the compress result", 60)
        compressed = os.path.join(work, window.label("task.outputs.file.0.name"))
        xt.check(run(["qpdf", "--check", compressed]).returncode == 0, "qpdf --check failed on the compress")
        xt.check(run(["pdftotext", compressed, "-"]).stdout.split() == ["alpha", "bravo", "charlie"],
                 "the compressed file lost its text")

        # A mode with fields, wide and narrow.
        window.click_until("tools.modes.1.segment.1", lambda: window.find("tools.watermark_text"), "watermark's fields")
        window.check_page("watermark's fields")
        window.shot("tools-watermark")
        window.resize(960, 800)
        window.check_page("watermark's fields, narrow")
        window.shot("tools-watermark-narrow")
    finally:
        app.stop()
        display.close()


def convert_case(program, cli, pdfium, outdir, work):
    scans = []
    for name, line in (("harbor", "Harbor lighthouse keeper"), ("meadow", "Meadow river stone")):
        scans.append(os.path.join(work, name + ".pdf"))
        scan_pdf(scans[-1], line, cli, work)
    docs = []
    for name in ("bir", "ikki", "uch"):
        md = os.path.join(work, name + ".md")
        with open(md, "w") as f:
            f.write("# %s\n\nMatn %s.\n" % (name.capitalize(), name))
        docs.append(os.path.join(work, name + ".docx"))
        xt.check(run(["pandoc", "-o", docs[-1], md]).returncode == 0, "pandoc failed")
    display, app, window, stand_ins = start(program, pdfium, outdir, work, "convert")
    try:
        window.click_until("home.actions.3", lambda: window.find("task.files.choose"), "the convert screen")
        xt.check(window.label("header.title") == UZ["nav.convert"], "the header reads " + window.label("header.title"))

        # Two scans to text: recognition first, languages from the OCR language step.
        choose(window, stand_ins, scans)
        window.wait("convert.targets.segment.0")
        txt = window.segment("convert.targets", "TXT")
        window.click_until(txt, lambda: window.find("ocr-step.pick.eng"), "the OCR language step")
        for code in ("kaa_Latn", "kaa_cyrl", "uzb", "uzb_cyrl", "rus", "eng"):
            want = code == "eng"
            if window.find("ocr-step.pick." + code)["selected"] != want:
                window.click_until("ocr-step.pick." + code,
                                   lambda: window.find("ocr-step.pick." + code)["selected"] == want, code)
        xt.check(window.label("task.start") == UZ["convert.start"], "Start reads " + window.label("task.start"))
        window.check_page("the OCR language step")
        window.shot("convert-ocr-step")
        window.resize(960, 800)
        window.check_page("the OCR language step, narrow")
        window.shot("convert-ocr-step-narrow")
        window.resize(1280, 800)
        window.click_until("task.start", lambda: window.find("task.outputs.file.1.name"), "two texts", 120)
        for scan, word in zip(scans, ("Harbor", "Meadow")):
            with open(scan[:-4] + ".txt", encoding="utf-8") as f:
                text = f.read()
            xt.check(word in text and ("lighthouse" in text or "river" in text), "the text reads %r" % text)
        window.click_until("task.outputs.start_over", lambda: not window.find("task.step.2"), "Start over")

        # Three DOCX files to PDF through LibreOffice, with progress.
        choose(window, stand_ins, docs)
        window.wait("convert.targets.segment.0")
        pdf = window.segment("convert.targets", "PDF")
        if not window.find(pdf)["selected"]:
            window.click_until(pdf, lambda: window.find(pdf)["selected"], "the PDF target")
        window.wait("convert.office_hint")
        window.check_page("the DOCX targets")
        window.shot("convert-targets")
        window.click_until("task.start", lambda: window.find("task.outputs.progress.text"), "the run")
        xt.check(window.find("task.outputs.progress.cancel"), "no Cancel while running")
        window.check_page("the running conversion")
        window.shot("convert-running")
        xt.wait_until(lambda: window.find("task.outputs.file.2.name"), 240, "three PDFs")
        for doc in docs:
            xt.check(run(["pdfinfo", doc[:-5] + ".pdf"]).returncode == 0, "pdfinfo refuses " + doc[:-5] + ".pdf")
        window.shot("convert-result")
        window.click_until("task.outputs.start_over", lambda: not window.find("task.step.2"), "Start over")

        # One scan to text opens the OCR screen with it instead.
        choose(window, stand_ins, scans[:1])
        window.wait("convert.targets.segment.0")
        txt = window.segment("convert.targets", "TXT")
        window.click_until(txt, lambda: window.find("convert.opens_editor"), "the editor hint")
        xt.check(window.label("task.start") == UZ["convert.open_editor"], "Start reads " + window.label("task.start"))
        window.click_until("task.start", lambda: window.label("header.title") == UZ["nav.ocr"], "the OCR screen")
        xt.wait_until(lambda: window.find("ocr-step.action"), 30, "the OCR screen's language step")
    finally:
        app.stop()
        display.close()


def main(case, program, cli, pdfium, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-task-xvfb-")
    try:
        {"tools": tools_case, "convert": convert_case}[case](program, cli, pdfium, outdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:6])
    except (xt.Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAIL:", failure)
        sys.exit(1)
