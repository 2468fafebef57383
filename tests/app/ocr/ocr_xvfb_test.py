#!/usr/bin/env python3
"""The OCR screen in a private Xvfb: ocr_xvfb_test.py CASE PROGRAM CLI PDFIUM OUTDIR.

scene: a 3-page scan of Uzbek Latin and Cyrillic text (ImageMagick, DejaVu
Sans) is opened in Uzbek, recognised with uzb and uzb_cyrl, compared with the
tesseract program's words, edited, refused a close while unsaved, and saved
as text, DOCX and searchable PDF beside the unchanged input.
shell: the whole program on a machine just set up (empty data folder), the
scan given on its command line: page 1 shows with no PDF-component banner,
one ctrl+f tap opens the search, the viewer's OCR action leads to the screen,
which recognises offline with Debian's data; a close during the run and one
after it show the shell's quit guard, whose Cancel keeps the work; after an
edit to page 2 a second file handed over from another launch waits for the
screen's question, which keeps the edit or drops it."""
import json
import os
import shutil
import signal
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


CLI_WORDS = {}


def cli_words(scan, page, work):
    """The tesseract program's words of one page, read once. One thread: its
    OpenMP threads crawl on a busy machine, and they read the same words."""
    if (scan, page) not in CLI_WORDS:
        prefix = os.path.join(work, "rendered%d" % page)
        xt.check(run(["pdftoppm", "-r", "300", "-gray", "-f", str(page), "-l", str(page), "-singlefile", scan,
                      prefix]).returncode == 0, "pdftoppm failed")
        CLI_WORDS[(scan, page)] = run(["tesseract", prefix + ".pgm", "-", "-l", "uzb+uzb_cyrl", "--psm", "3", "--dpi",
                                       "300"], env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.split()
    return CLI_WORDS[(scan, page)]


class Screen(xt.ProbedWindow):
    def state(self):
        return xt.read_probes(self.probes_file) or {"probes": []}

    def wait(self, ident, timeout=30):
        return super().wait(ident, timeout)


def soffice_to_text(docx, outdir, work):
    """LibreOffice converts `docx` to text in `outdir`. A first start stuck on a
    busy machine is ended with all its processes and tried once more."""
    for attempt in range(2):
        profile = "-env:UserInstallation=file://" + os.path.join(work, "profile%d" % attempt)
        office = xt.spawn(["soffice", profile, "--headless", "--norestore", "--convert-to", "txt:Text", "--outdir",
                           outdir, docx], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          start_new_session=True)
        try:
            office.wait(150)
            return
        except subprocess.TimeoutExpired:
            os.killpg(office.pid, signal.SIGKILL)
            office.wait()
    raise xt.Failure("LibreOffice did not convert " + docx)


def install_data(data, pdfium):
    """Debian's uzb and uzb_cyrl data, and the build's PDFium where the program keeps the one it downloads."""
    os.makedirs(os.path.join(data, "tessdata", "best"))
    for code in ("uzb", "uzb_cyrl"):
        shutil.copy(os.path.join(DEBIAN, code + ".traineddata"), os.path.join(data, "tessdata", "best"))
    os.makedirs(os.path.join(data, "pdfium"))
    shutil.copy(pdfium, os.path.join(data, "pdfium"))


def fresh(path):
    if os.path.exists(path):
        os.remove(path)
    return path


def choose_uzbek(screen):
    """The quick picks uzb and uzb_cyrl, and no other."""
    screen.wait("ocr-step.action")
    for code in ("kaa_Latn", "kaa_cyrl", "uzb", "uzb_cyrl", "rus", "eng"):
        want = code in ("uzb", "uzb_cyrl")
        if screen.find("ocr-step.pick." + code)["selected"] != want:
            screen.click_until("ocr-step.pick." + code,
                               lambda: screen.find("ocr-step.pick." + code)["selected"] == want, code)


def edit_page_2(screen, display):
    screen.click_until("ocr.page.1.text", lambda: screen.find("ocr.page.1.text")["focused"], "the text field")
    display.run(["xdotool", "key", "--window", screen.window, "ctrl+End"])
    display.run(["xdotool", "type", "--window", screen.window, " tahrir"])


def edited(screen):
    page = screen.find("ocr.page.1.text")
    return page is not None and page["label"].endswith(" tahrir")


def shell_case(program, cli, pdfium, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-ocr-shell-")
    display = None
    app = None
    try:
        home = os.path.join(work, "home")
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
               "LANG": "uz_UZ.UTF-8", "LC_ALL": "uz_UZ.UTF-8"}
        config = os.path.join(home, "config", "ravilo-rovidiz")
        os.makedirs(config)
        with open(os.path.join(config, "ui_state.toml"), "w") as f:
            f.write("onboarded = true\n")
        # Nothing in the data folder: PDFium comes from the set-up prefix and the
        # language data from Debian's folder, as on a machine just set up.
        scan = make_scan(work, cli)
        other = os.path.join(work, "page1.png")
        probes_file = fresh(os.path.join(outdir, "ocr-shell-probes.json"))
        env["RAVILO_TEST_PROBES"] = probes_file
        display = xt.Display(window_manager=True)
        app = xt.spawn([program, scan], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        screen = Screen(display, probes_file, outdir)

        def showing(name):
            return name in ((screen.find("viewer-status-file") or {}).get("label") or "")

        def hand_over(path):
            """A second launch with `path`: the running window takes it into its viewer."""
            second = subprocess.run([program, path], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=30)
            xt.check(second.returncode == 0, "the second launch ended with %d" % second.returncode)
            xt.wait_until(lambda: showing(os.path.basename(path)), 20, "the viewer to show " + path)

        xt.wait_until(lambda: showing("scan.pdf"), 30, "the viewer to show the scan")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        xt.wait_until(lambda: screen.find("viewer-page-0"), 30, "page 1")
        xt.check(not screen.find("pdfium.later"), "the PDF-component banner shows although PDFium is set up")
        time.sleep(1.5)  # the pages' textures arrive from the render thread
        screen.shot("out-of-box-viewer.png")

        # One tap of ctrl+f, press and release in the same instant, opens the search,
        # typed as a user would: into the window once it has the keyboard focus.
        xt.wait_until(lambda: display.run(["xdotool", "getwindowfocus"]).stdout.strip() == str(screen.window),
                      20, "the window to take the keyboard focus")
        xt.check(display.run(["xdotool", "key", "--window", screen.window, "ctrl+f"]).returncode == 0, "xdotool")
        xt.wait_until(lambda: screen.find("viewer-search-field"), 20, "the search field after one ctrl+f tap")
        display.run(["xdotool", "key", "--window", screen.window, "Escape"])

        screen.click_until("viewer-action-1", lambda: screen.find("ocr-step.action"), "the OCR screen")
        choose_uzbek(screen)
        xt.check(not screen.find("ocr-step.will_download"), "Debian's data is offered for download")
        screen.click_until("ocr-step.action", lambda: not screen.find("ocr-step.action"), "the run to start")

        # A close while the pages are being recognised meets the guard; Cancel lets the run go on.
        xt.close_window(display)
        screen.wait("quit_guard.cancel", 10)
        screen.click_until("quit_guard.cancel", lambda: not screen.find("quit_guard.cancel"), "the guard to close")
        time.sleep(0.5)
        xt.check(app.poll() is None, "Cancel during the recognition closed the window")
        xt.wait_until(lambda: all(screen.find("ocr.page.%d.text" % page) for page in range(3))
                      and not screen.find("ocr.progress.text"), 240, "three recognised pages")
        screen.shot("out-of-box-ocr.png")
        words = (screen.find("ocr.page.0.text") or {}).get("label") or ""
        xt.check("havo" in words, "page 1 reads %r" % words)

        # Recognised pages not saved are work too, unedited as they are.
        xt.close_window(display)
        screen.wait("quit_guard.cancel", 10)
        xt.check(screen.find("quit_guard.save"), "the guard offers no save")
        screen.click_until("quit_guard.cancel", lambda: not screen.find("quit_guard.cancel"), "the guard to close")
        time.sleep(0.5)
        xt.check(app.poll() is None, "Cancel with recognised pages closed the window")
        edit_page_2(screen, display)
        xt.wait_until(lambda: edited(screen), 30, "the edit to show")

        # The window manager's close meets the shell's quit guard; Cancel keeps the window.
        xt.close_window(display)
        screen.wait("quit_guard.cancel", 10)
        xt.check(screen.find("quit_guard.title")["label"] == "Saqlamasdan chiqilsinmi?", "the guard is not in Uzbek")
        screen.shot("ocr-shell-quit-guard-uz.png")
        screen.click_until("quit_guard.cancel", lambda: not screen.find("quit_guard.cancel"), "the guard to close")
        time.sleep(0.5)
        xt.check(app.poll() is None, "Cancel closed the window")

        # Another file waits for the screen's question; Cancel keeps the edited scan.
        hand_over(other)
        screen.click_until("viewer-action-1", lambda: screen.find("ocr.unsaved.discard"), "the unsaved question")
        xt.check(edited(screen), "the scan was dropped before the question was answered")
        answers = [screen.find("ocr.unsaved." + answer)["label"] for answer in ("discard", "cancel")]
        xt.check(answers[0] != answers[1], "both answers read %r" % answers[0])
        screen.shot("ocr-shell-open-question-uz.png")
        screen.click_until("ocr.unsaved.cancel", lambda: not screen.find("ocr.unsaved.discard"), "the question to go")
        xt.check(edited(screen), "Cancel dropped the edited scan")
        xt.check(screen.find("ocr.page.2.text"), "Cancel dropped the scan's pages")

        # Asked again, Discard opens the other file; with nothing unsaved a close just ends the program.
        hand_over(other)
        screen.click_until("viewer-action-1", lambda: screen.find("ocr.unsaved.discard"), "the question again")
        screen.click_until("ocr.unsaved.discard", lambda: not screen.find("ocr.unsaved.discard"), "the discard")
        xt.wait_until(lambda: screen.find("ocr-step.action") and not screen.find("ocr.page.1.text"), 20,
                      "the other file's one page")
        screen.shot("ocr-shell-discarded-uz.png")
        xt.close_window(display)
        xt.check(app.wait(10) == 0, "exit status after a close with nothing unsaved")
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


def main(program, cli, pdfium, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-ocr-xvfb-")
    display = None
    app = None
    try:
        scan = make_scan(work, cli)
        with open(scan, "rb") as f:
            original = f.read()
        install_data(os.path.join(work, "app", "data"), pdfium)
        probes_file = fresh(os.path.join(outdir, "ocr-probes.json"))
        # Every frame's probes: the pages come too close together for sampling to see one alone.
        probe_log = os.path.join(work, "probes.log")
        display = xt.Display(window_manager=True)
        app = xt.Program(display, program, {
            "RAVILO_TEST_SCENE": "ocr", "RAVILO_TEST_PROBES": probes_file, "RAVILO_TEST_LOCALE": "uz",
            "RAVILO_TEST_DATA": os.path.join(work, "app"), "RAVILO_TEST_OCR_FILE": scan,
            "RAVILO_TEST_PROBE_LOG": probe_log})
        screen = Screen(display, probes_file, outdir)

        # The language step, in Uzbek.
        screen.wait("ocr-step.action")
        xt.check(screen.find("ocr-step.pick.uzb")["label"] == "O‘zbek (lotin)", "the step is not in Uzbek")
        xt.check(screen.find("ocr-step.action")["label"] == "Tanib olishni boshlash", "the action is not in Uzbek")
        choose_uzbek(screen)
        screen.shot("ocr-step-uz.png")

        # Pages arrive one by one, with progress.
        screen.click_until("ocr-step.action", lambda: not screen.find("ocr-step.action"), "the run to start")
        def all_done():
            done = sum(1 for page in range(3) if screen.find("ocr.page.%d.text" % page))
            return done == 3 and not screen.find("ocr.progress.text")
        # Tesseract on three pages shares the machine with everything else.
        xt.wait_until(all_done, 240, "three recognised pages")
        seen = []
        labels = set()
        with open(probe_log, encoding="utf-8") as f:
            for line in f:
                state = json.loads(line)
                done = sum(1 for page in range(3) if xt.find_probe(state, "ocr.page.%d.text" % page))
                if not seen or seen[-1] != done:
                    seen.append(done)
                progress = xt.find_probe(state, "ocr.progress.text")
                if progress:
                    labels.add(progress["label"])
        # Some frame showed a partial run.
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
        edit_page_2(screen, display)
        # Every typed character shows before the close and the saves, which could overtake keys still queued.
        xt.wait_until(lambda: edited(screen), 30, "the edit to show")
        xt.wait_until(lambda: screen.find("scene.unsaved")["label"] == "1", 30, "the edit to count as unsaved")
        xt.close_window(display)
        xt.wait_until(lambda: screen.find("scene.close_refused")["label"] == "1", 30, "the close to be refused")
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
        soffice_to_text(os.path.join(work, "scan.docx"), os.path.join(work, "soffice"), work)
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
        {"scene": main, "shell": shell_case}[sys.argv[1]](*sys.argv[2:6])
    except xt.Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
