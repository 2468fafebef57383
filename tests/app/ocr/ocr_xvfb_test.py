#!/usr/bin/env python3
"""The OCR screen in a private Xvfb: ocr_xvfb_test.py PROGRAM CLI PDFIUM OUTDIR.

A 3-page scan of Uzbek Latin and Cyrillic text (ImageMagick, DejaVu Sans) is
opened in Uzbek, recognised with uzb and uzb_cyrl, compared with the
tesseract program's words, edited, refused a close while unsaved, and saved
as text, DOCX and searchable PDF beside the unchanged input."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

DEBIAN = "/usr/share/tesseract-ocr/5/tessdata"
PAGES = [
    ["Oʻzbekiston gʻalaba qoʻshiq", "Bugun havo juda yaxshi"],
    ["Ўзбекистон ғалаба қўшиқ", "Бугун ҳаво жуда яхши"],
    ["Kitob oʻqish foydali", "Maktab bogʻi katta"],
]


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kwargs)


def make_scan(work, cli):
    images = []
    for number, lines in enumerate(PAGES, 1):
        image = os.path.join(work, "page%d.png" % number)
        command = ["convert", "-size", "1240x520", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "16",
                   "-density", "300", "-units", "PixelsPerInch", "-fill", "black"]
        for row, line in enumerate(lines):
            command += ["-annotate", "+80+%d" % (130 + 150 * row), line]
        command += ["-colorspace", "Gray", "-alpha", "off", "-depth", "8", image]
        xt.check(run(command).returncode == 0, "convert failed")
        images.append(image)
    scan = os.path.join(work, "scan.pdf")
    xt.check(run([cli, "pdf", "images", scan] + images).returncode == 0, "ravilo-cli pdf images failed")
    return scan


def cli_words(scan, page, work):
    prefix = os.path.join(work, "rendered%d" % page)
    xt.check(run(["pdftoppm", "-r", "300", "-gray", "-f", str(page), "-l", str(page), "-singlefile", scan,
                  prefix]).returncode == 0, "pdftoppm failed")
    return run(["tesseract", prefix + ".pgm", "-", "-l", "uzb+uzb_cyrl", "--psm", "3", "--dpi", "300"]).stdout.split()


class Screen:
    def __init__(self, display, probes_file, outdir):
        self.display = display
        self.probes_file = probes_file
        self.outdir = outdir
        self.window = xt.wait_until(
            lambda: display.run(["xdotool", "search", "--class", "ravilo-desktop"]).stdout.split(), 20,
            "a window of class ravilo-desktop")[0]

    def state(self):
        return xt.read_probes(self.probes_file) or {"probes": []}

    def find(self, ident):
        for p in self.state()["probes"]:
            if p["id"] == ident:
                return p
        return None

    def wait(self, ident, timeout=30):
        return xt.wait_until(lambda: self.find(ident), timeout, ident)

    def click(self, ident):
        r = self.wait(ident)["rect"]
        xt.check(self.display.run(["xdotool", "mousemove", "--window", self.window, str(int((r[0] + r[2]) / 2)),
                                   str(int((r[1] + r[3]) / 2)), "click", "1"]).returncode == 0, "xdotool failed")
        time.sleep(0.3)

    def click_until(self, ident, done, what, timeout=30):
        """Clicks again while a busy machine loses the click."""
        end = time.monotonic() + timeout
        while True:
            self.click(ident)
            try:
                return xt.wait_until(done, 3, what)
            except xt.Failure:
                if time.monotonic() > end:
                    raise

    def shot(self, name):
        path = os.path.join(self.outdir, name)
        time.sleep(0.3)
        xt.check(self.display.run(["import", "-window", "root", path]).returncode == 0, "import failed")
        print("screenshot:", path)


def main(program, cli, pdfium, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-ocr-xvfb-")
    display = None
    app = None
    try:
        scan = make_scan(work, cli)
        with open(scan, "rb") as f:
            original = f.read()
        tessdata = os.path.join(work, "app", "data", "tessdata", "best")
        os.makedirs(tessdata)
        for code in ("uzb", "uzb_cyrl"):
            shutil.copy(os.path.join(DEBIAN, code + ".traineddata"), tessdata)
        # The build's PDFium where the program keeps the one it downloads.
        os.makedirs(os.path.join(work, "app", "data", "pdfium"))
        shutil.copy(pdfium, os.path.join(work, "app", "data", "pdfium"))
        probes_file = os.path.join(outdir, "ocr-probes.json")
        if os.path.exists(probes_file):
            os.remove(probes_file)
        display = xt.Display(window_manager=True)
        app = xt.Program(display, program, {
            "RAVILO_TEST_SCENE": "ocr", "RAVILO_TEST_PROBES": probes_file, "RAVILO_TEST_LOCALE": "uz",
            "RAVILO_TEST_DATA": os.path.join(work, "app"), "RAVILO_TEST_OCR_FILE": scan})
        screen = Screen(display, probes_file, outdir)

        # The language step, in Uzbek.
        screen.wait("ocr-step.action")
        xt.check(screen.find("ocr-step.pick.uzb")["label"] == "O‘zbek (lotin)", "the step is not in Uzbek")
        xt.check(screen.find("ocr-step.action")["label"] == "Tanib olishni boshlash", "the action is not in Uzbek")
        for code in ("kaa_Latn", "kaa_cyrl", "uzb", "uzb_cyrl", "rus", "eng"):
            want = code in ("uzb", "uzb_cyrl")
            if screen.find("ocr-step.pick." + code)["selected"] != want:
                screen.click_until("ocr-step.pick." + code,
                                   lambda: screen.find("ocr-step.pick." + code)["selected"] == want, code)
        screen.shot("ocr-step-uz.png")

        # Pages arrive one by one, with progress.
        screen.click_until("ocr-step.action", lambda: not screen.find("ocr-step.action"), "the run to start")
        seen = []
        labels = set()

        def all_done():
            done = sum(1 for page in range(3) if screen.find("ocr.page.%d.text" % page))
            if not seen or seen[-1] != done:
                seen.append(done)
            progress = screen.find("ocr.progress.text")
            if progress:
                labels.add(progress["label"])
            return done == 3 and not screen.find("ocr.progress.text")
        xt.wait_until(all_done, 120, "three recognised pages")
        # The probes are sampled, so a fast run may skip states; a partial one must show.
        xt.check(any(0 < done < 3 for done in seen), "pages did not come one by one: %s" % seen)
        xt.check(any(label.startswith("Sahifa") for label in labels), "no progress was shown: %s" % labels)
        screen.shot("ocr-recognised-uz.png")
        for page in range(3):
            got = screen.find("ocr.page.%d.text" % page)["label"].split()
            want = cli_words(scan, page + 1, work)
            xt.check(got == want, "page %d: %s, the tesseract program read %s" % (page + 1, got, want))

        # The page beside its text.
        screen.click_until("ocr.page.0.preview", lambda: screen.find("ocr.preview"), "the page preview")
        screen.shot("ocr-preview-uz.png")
        screen.click_until("ocr.page.0.preview", lambda: not screen.find("ocr.preview"), "the preview to close")

        # An edit is unsaved: the close is refused.
        screen.click_until("ocr.page.1.text", lambda: screen.find("ocr.page.1.text")["focused"], "the text field")
        display.run(["xdotool", "key", "--window", screen.window, "ctrl+End"])
        display.run(["xdotool", "type", "--window", screen.window, " tahrir"])
        xt.wait_until(lambda: screen.find("scene.unsaved")["label"] == "1", 10, "the edit to count as unsaved")
        xt.close_window(display)
        xt.wait_until(lambda: screen.find("scene.close_refused")["label"] == "1", 10, "the close to be refused")
        xt.check(app.process.poll() is None, "the window closed with unsaved text")

        # Saves beside the input, never over it.
        for ident, name in (("ocr.save_txt", "scan.txt"), ("ocr.save_docx", "scan.docx"),
                            ("ocr.save_pdf", "scan (2).pdf")):
            screen.click_until(ident, lambda: os.path.exists(os.path.join(work, name)) and not
                               os.path.exists(os.path.join(work, name + ".part")), name, 60)
        time.sleep(0.5)
        screen.shot("ocr-saved-uz.png")
        with open(scan, "rb") as f:
            xt.check(f.read() == original, "the input changed")
        text = open(os.path.join(work, "scan.txt"), encoding="utf-8").read()
        xt.check("tahrir" in text, "the saved text lacks the edit")
        pdf = os.path.join(work, "scan (2).pdf")
        xt.check(run(["qpdf", "--check", pdf]).returncode == 0, "qpdf --check failed")
        layer = run(["pdftotext", pdf, "-"]).stdout.split()
        for word in cli_words(scan, 3, work):
            xt.check(word in layer, "pdftotext lacks %s" % word)
        profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
        run(["soffice", profile, "--headless", "--convert-to", "txt:Text", "--outdir",
             os.path.join(work, "soffice"), os.path.join(work, "scan.docx")], timeout=180)
        converted = open(os.path.join(work, "soffice", "scan.txt"), encoding="utf-8-sig").read().split()
        xt.check(converted == text.split(), "the DOCX reads %s, the text file %s" % (converted, text.split()))
        xt.check(screen.find("scene.unsaved")["label"] == "0", "saving left unsaved changes")
        print("progress labels:", sorted(labels))
    finally:
        if app:
            app.stop()
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:5])
    except xt.Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
