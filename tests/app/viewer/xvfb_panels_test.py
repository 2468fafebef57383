#!/usr/bin/env python3
"""The viewer's translation panels in the real program under a private Xvfb,
against a loopback translation service that writes every text in capitals:
xvfb_panels_test.py CASE PROGRAM CLI PDFIUM OUTDIR.

deck: the viewer scene (the program hands a package presentation to its
editor, so only the scene shows one in the viewer) on a presentation with
speaker notes, made by the program's own editor and shown through
LibreOffice's preview; the document panel translates it into deck.kaa.pptx,
then deck.kaa (2).pptx; a run cancelled before its write leaves no file.
page: the program itself on a PDF whose first page has text and whose second
is a scan; side by side translates the text page once it has stayed, offers
the recognition language step on the scan, then translates its recognised
text, and returning to the first page asks the service nothing.
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

DEBIAN_TESSDATA = "/usr/share/tesseract-ocr/5/tessdata"
# One A4 page of text.
TEXT_FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:style style:name="Standard" style:family="paragraph">
<style:text-properties fo:font-size="20pt"/></style:style></office:styles>
<office:body><office:text><text:p text:style-name="Standard">bugun havo juda yaxshi</text:p></office:text></office:body>
</office:document>
"""


class CapitalsService:
    """POST /api/v1/translate answers the text in capitals; hold() keeps answers back."""

    def __init__(self):
        service = self
        self.requests = []
        self.waiting = 0
        self.released = threading.Event()
        self.released.set()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))))
                text = body["body"]["text"]
                service.requests.append(text)
                if not service.released.is_set():
                    service.waiting += 1
                    service.released.wait(60)
                    service.waiting -= 1
                answer = json.dumps({"result": text.upper()}).encode()
                try:
                    self.send_response(200)
                    self.send_header("Content-Type", "application/json")
                    self.send_header("Content-Length", str(len(answer)))
                    self.end_headers()
                    self.wfile.write(answer)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # a cancelled run stopped listening

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def hold(self):
        self.released.clear()

    def release(self):
        self.released.set()

    def close(self):
        self.release()
        self.server.shutdown()


class Window(xt.ProbedWindow):
    """The shared probed window, waiting longer for a probe: the panels' jobs run on a busy machine."""

    def rect(self, ident):
        return self.wait(ident)["rect"]


class Launched(xt.Program):
    """The program with a file to open."""

    def __init__(self, display, args, env):
        self.display = display
        self.process = xt.spawn(args, env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def layout(home, pdfium, service):
    """An onboarded user whose translation service is the loopback one."""
    config = os.path.join(home, "config", "ravilo-rovidiz")
    data = os.path.join(home, "data", "ravilo-rovidiz")
    os.makedirs(config)
    os.makedirs(os.path.join(data, "pdfium"))
    shutil.copy(pdfium, os.path.join(data, "pdfium"))
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        # The account service and the model server on a closed loopback port, so nothing waits on the network.
        f.write('ui_language = "en"\n\n[translate]\nbase_url = "%s"\n\n[account]\napi_base_url = "http://127.0.0.1:9"\n'
                '\n[offline]\nmodels_url = "http://127.0.0.1:9/models"\n' % service.url())
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}


def make_deck(cli, work):
    edits = os.path.join(work, "edits.jsonl")
    with open(edits, "w") as f:
        f.write('{"op":"add-slide","layout":1}\n{"op":"insert-text-box","slide":0}\n'
                '{"op":"set-text","slide":0,"target":{"shape":0},"text":"salom dunyo"}\n'
                '{"op":"format-text","slide":0,"target":{"shape":0},"bold":true}\n'
                '{"op":"set-notes","slide":0,"text":"eslatma matni"}\n'
                '{"op":"add-slide","after":0,"layout":1}\n{"op":"insert-text-box","slide":1}\n'
                '{"op":"set-text","slide":1,"target":{"shape":0},"text":"ikkinchi slayd"}\n')
    blank, deck = os.path.join(work, "blank.pptx"), os.path.join(work, "deck.pptx")
    xt.check(run([cli, "pptx", "new", blank]).returncode == 0, "ravilo-cli pptx new failed")
    xt.check(run([cli, "pptx", "edit", blank, deck, "--script", edits]).returncode == 0, "ravilo-cli pptx edit failed")
    os.remove(blank)
    return deck


def deck_text(path):
    with zipfile.ZipFile(path) as z:
        return "".join(z.read(n).decode("utf-8") for n in z.namelist()
                       if n.startswith("ppt/slides/slide") or n.startswith("ppt/notesSlides/notesSlide"))


def deck_case(program, cli, pdfium, outdir, work, service):
    deck = make_deck(cli, work)
    probes_file = os.path.join(outdir, "viewer-deck-probes.json")
    env = {"RAVILO_TEST_SCENE": "viewer", "RAVILO_TEST_FILE": deck, "RAVILO_TEST_PDFIUM": pdfium,
           "RAVILO_TEST_LOCALE": "en", "RAVILO_TEST_TRANSLATE_URL": service.url(), "RAVILO_TEST_PROBES": probes_file,
           "HOME": os.path.join(work, "home")}
    display = xt.Display(window_manager=True)
    app = None
    try:
        app = Launched(display, [program], env)
        w = Window(display, probes_file, outdir)
        w.wait("viewer-translate-document", 120)
        xt.check("deck.pptx" in (w.label("viewer-status-file") or ""), "status: %r" % w.label("viewer-status-file"))
        w.click_until("viewer-translate-document", lambda: w.find("doc-translate.close"), "the document panel")
        xt.wait_until(lambda: w.label("doc-translate.count") == "3 of 3 selected", 60, "every segment selected")
        w.shot("viewer-deck-panel.png")

        def translated(name):
            return lambda: (w.find("doc-translate.run") and name in (w.label("doc-translate.result") or ""))
        w.click_until("doc-translate.run", lambda: w.find("doc-translate.job.cancel") or translated("deck.kaa.pptx")(),
                      "the run to start")
        xt.wait_until(translated("deck.kaa.pptx"), 60, "deck.kaa.pptx in the result card")
        w.shot("viewer-deck-translated.png")
        xt.check(w.label("doc-translate.source-chip") == "\ue1aa  Online",
                 "the result's source chip reads %r" % w.label("doc-translate.source-chip"))
        text = deck_text(os.path.join(work, "deck.kaa.pptx"))
        for want in ("SALOM DUNYO", "ESLATMA MATNI", "IKKINCHI SLAYD", 'b="1"'):
            xt.check(want in text, "deck.kaa.pptx lacks %s" % want)
        # Unticked boxes and the empty search field are white on the white panel: only their outline shows them.
        w.click_until("doc-translate.none", lambda: w.label("doc-translate.count") == "0 of 3 selected", "none selected")
        w.shot("viewer-deck-none.png")
        for control in ("doc-translate.segment.0", "doc-translate.group.0", "doc-translate.filter"):
            r = w.rect(control)
            y = int((r[1] + r[3]) / 2)
            edge = [xt.pixel(os.path.join(outdir, "viewer-deck-none.png"), x, y) for x in range(int(r[0]), int(r[0]) + 4)]
            xt.check(any(not xt.near(p, (255, 255, 255), 24) for p in edge), control + " cannot be told from the panel")
        w.click_until("doc-translate.all", lambda: w.label("doc-translate.count") == "3 of 3 selected", "all selected")
        w.click_until("doc-translate.run", lambda: "(2)" in (w.label("doc-translate.result") or "") or
                      w.find("doc-translate.job.cancel"), "the second run")
        xt.wait_until(translated("deck.kaa (2).pptx"), 60, "deck.kaa (2).pptx in the result card")

        service.hold()
        w.click_until("doc-translate.run", lambda: w.find("doc-translate.job.cancel"), "the third run")
        xt.wait_until(lambda: service.waiting > 0, 30, "the run to wait on the service")
        w.shot("viewer-deck-running.png")
        w.click_until("doc-translate.job.cancel", lambda: w.label("doc-translate.job.text") == "Cancelling…" or
                      w.find("doc-translate.run"), "the cancel")
        service.release()
        xt.wait_until(lambda: w.find("doc-translate.run"), 60, "the run to end")
        time.sleep(1)
        left = sorted(n for n in os.listdir(work) if n != "home")
        xt.check("deck.kaa (3).pptx" not in left and not any(n.endswith(".part") for n in left),
                 "a cancelled run left %s" % left)
        xt.check(left == ["deck.kaa (2).pptx", "deck.kaa.pptx", "deck.pptx", "edits.jsonl"], "files: %s" % left)
        w.shot("viewer-deck-cancelled.png")
    finally:
        if app:
            app.stop()
        display.close()


def make_pages(cli, work):
    """Page 1 carries a text layer; page 2 is only an image of text."""
    source = os.path.join(work, "text.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(TEXT_FODT)
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    xt.check(run(["soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", work, source],
                 timeout=180).returncode == 0, "soffice failed")
    scan = os.path.join(work, "scan.png")
    # A4 at 300 dpi, like the text page, so either fills the middle of the view on its own.
    xt.check(run(["convert", "-size", "2480x3508", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "16", "-density",
                  "300", "-units", "PixelsPerInch", "-fill", "black", "-annotate", "+240+400", "kitob oqish foydali",
                  "-colorspace", "Gray", "-alpha", "off", "-depth", "8", scan]).returncode == 0, "convert failed")
    image_pdf = os.path.join(work, "scan.pdf")
    xt.check(run([cli, "pdf", "images", image_pdf, scan]).returncode == 0, "ravilo-cli pdf images failed")
    both = os.path.join(work, "pages.pdf")
    xt.check(run(["qpdf", "--empty", "--pages", os.path.join(work, "text.pdf"), image_pdf, "--", both]).returncode == 0,
             "qpdf failed")
    return both


def page_case(program, cli, pdfium, outdir, work, service):
    pages = make_pages(cli, work)
    home = os.path.join(work, "home")
    env = layout(home, pdfium, service)
    tessdata = os.path.join(home, "data", "ravilo-rovidiz", "tessdata", "best")
    os.makedirs(tessdata)
    for code in ("uzb", "eng"):
        shutil.copy(os.path.join(DEBIAN_TESSDATA, code + ".traineddata"), tessdata)
    probes_file = os.path.join(outdir, "viewer-page-probes.json")
    env["RAVILO_TEST_PROBES"] = probes_file
    display = xt.Display(window_manager=True)
    app = None
    try:
        app = Launched(display, [program, pages], env)
        w = Window(display, probes_file, outdir)
        w.wait("viewer-action-0", 60)
        # The window manager maps and sizes the window after its first frames.
        xt.wait_until(lambda: xt.TITLE in display.run(["wmctrl", "-l"]).stdout, 10, "the window to be managed")
        time.sleep(2)
        w.click_until("viewer-action-0", lambda: w.find("page-translate.title"), "the page panel")
        # A window the window manager resized late can leave the second page in the middle.
        if w.label("page-translate.title") != "Page 1 translation":
            w.click_until("viewer-previous", lambda: w.label("page-translate.title") == "Page 1 translation", "page 1")
        xt.wait_until(lambda: "BUGUN HAVO JUDA YAXSHI" in (w.label("page-translate.translation") or ""), 120,
                      "the first page's translation")
        w.shot("viewer-page-text.png")
        asked = len(service.requests)
        w.click_until("viewer-next", lambda: w.label("page-translate.title") == "Page 2 translation", "page 2")
        w.wait("ocr-step.action", 60)
        w.shot("viewer-page-scan-step.png")
        for code in ("uzb", "eng"):
            if not w.find("ocr-step.pick." + code)["selected"]:
                w.click_until("ocr-step.pick." + code, lambda: w.find("ocr-step.pick." + code)["selected"], code)
        w.click_until("ocr-step.action", lambda: not w.find("ocr-step.action"), "the recognition to start")
        xt.wait_until(lambda: "KITOB" in (w.label("page-translate.translation") or ""), 120,
                      "the recognised page's translation")
        w.shot("viewer-page-scan-translated.png")
        # Back on page 1 the cached translation shows and nothing is asked again.
        w.click_until("viewer-previous", lambda: w.label("page-translate.title") == "Page 1 translation", "page 1")
        xt.wait_until(lambda: "BUGUN" in (w.label("page-translate.translation") or ""), 10, "the cached translation")
        xt.check(len(service.requests) == asked + 1, "requests after the scan: %s" % service.requests[asked:])
    finally:
        if app:
            app.stop()
        display.close()


def main():
    case, program, cli, pdfium, outdir = sys.argv[1:6]
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-panels-xvfb-")
    service = CapitalsService()
    try:
        {"deck": deck_case, "page": page_case}[case](program, cli, pdfium, outdir, work, service)
    finally:
        service.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except (xt.Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
