#!/usr/bin/env python3
"""The writing assistant's panel in the real program under a private Xvfb,
hosted by the sheet editor, against a loopback assistant service that streams
its Connect frames with pauses: assist_xvfb_test.py PROGRAM OUTDIR.

Signed in through the dialog with the memory store, a cell is selected and
the panel opened: the status shows the remaining requests and Rewrite
preselected; Write streams a preview that grows as deltas arrive, Replace
writes exactly the finished text into the cell; Stop in the middle of a long
stream empties the preview, and no late piece brings it back; a quota refusal
shows the daily text and the reset time.
word: the same panel beside the document editor's rich body: the first
paragraph of a python-docx file selected by keys, Rewrite, Write, Replace,
Ctrl+S; python-docx reads the first paragraph replaced and the second kept.
slides: the panel beside the slide editor: in a LibreOffice-made deck the
last word of the title selected by keys inside its text, Write, Replace,
Ctrl+S; the saved title has only that word replaced.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "account"))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
sys.path.insert(0, os.path.join(HERE, "..", "widgets", "slide_editor"))
import signin_xvfb_test as signin  # noqa: E402
import slides_xvfb_test as slides  # noqa: E402
import xvfb_test as xt  # noqa: E402

DOCX = """import docx, sys
d = docx.Document()
d.add_paragraph("Birinchi paragraf.")
d.add_paragraph("Ikkinchi paragraf.")
d.save(sys.argv[1])
"""
READ_DOCX = """import docx, sys
print("|".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))
"""

WRITE = """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "salom dunyo"
ws["A2"] = "ikkinchi"
wb.save(sys.argv[1])
"""


def frame(flags, body):
    body = json.dumps(body).encode()
    return struct.pack(">BI", flags, len(body)) + body


class Service(signin.AccountService):
    def __init__(self):
        self.mode = "short"
        # When set, the short stream holds its last delta until the test has seen the first two.
        self.hold = None
        super().__init__(signin.avatar_png(xt.temp_dir()))
        handler = self.server.RequestHandlerClass
        base_post = handler.do_POST
        service = self

        def do_POST(self):
            method = self.path.rsplit("/", 1)[-1]
            if method not in ("GetStatus", "Write"):
                return base_post(self)
            raw = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            service.calls.append((method, raw, self.headers.get("Content-Type")))
            if method == "GetStatus":
                status = {"usage": {"used": 2, "limit": 20, "remaining": 18},
                          "limits": {"maxTextChars": 4000},
                          "languages": [{"name": "Русский", "code": "ru"}, {"name": "English", "code": "en"}],
                          "operations": ["OPERATION_REWRITE", "OPERATION_SHORTEN", "OPERATION_PROMPT"]}
                return self.answer(200, json.dumps(status).encode())
            self.send_response(200)
            self.send_header("Content-Type", "application/connect+json")
            self.end_headers()
            self.close_connection = True
            try:
                if service.mode == "quota":
                    detail = {"type": "type.googleapis.com/ravilo.assist.v1.QuotaExceeded", "value": "",
                              "debug": {"reason": "daily_limit",
                                        "usage": {"used": 20, "limit": 20, "remaining": 0,
                                                  "resetsAt": "2025-03-01T00:00:00Z"}}}
                    self.wfile.write(frame(2, {"error": {"code": "resource_exhausted", "message": "limit",
                                                         "details": [detail]}}))
                    return
                self.wfile.write(frame(0, {"started": {"usage": {"used": 3, "limit": 20, "remaining": 17}}}))
                words = ["Assalomu ", "alaykum, ", "dunyo!"] if service.mode == "short" else ["bo'lak "] * 60
                for index, word in enumerate(words):
                    if index == 2 and service.hold is not None:
                        service.hold.wait(60)
                    data = frame(0, {"delta": {"text": word}})
                    # Each frame in two writes, cut inside its head.
                    self.wfile.write(data[:3])
                    self.wfile.flush()
                    time.sleep(0.05)
                    self.wfile.write(data[3:])
                    self.wfile.flush()
                    time.sleep(0.6 if service.mode == "short" else 0.25)
                self.wfile.write(frame(0, {"done": {"finishReason": "stop",
                                                    "usage": {"used": 3, "limit": 20, "remaining": 17}}}))
            except (BrokenPipeError, ConnectionResetError):
                pass

        handler.do_POST = do_POST


class Window(signin.Window):
    def cell(self, a1):
        p = self.find("sheet.cell." + a1)
        return p["label"] if p else None


class SlideWindow(slides.Screen, signin.Window):
    pass


def sign_in(window):
    window.click_until("header.sign_in", lambda: window.find("login.email"), "the sign-in dialog")
    window.type_into("login.email", "aziza@ravilo.uz")
    window.type_into("login.password", "right", masked=True)
    window.click_until("login.submit", lambda: window.find("header.avatar"), "the signed-in header")


def word_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        service = Service()
        env = signin.layout(home, service, False)
        path = os.path.join(home, "two.docx")
        subprocess.run(["/usr/bin/python3", "-c", DOCX, path], check=True, timeout=60)
        probes = os.path.join(outdir, "assist-word-probes.json")
        if os.path.exists(probes):
            os.remove(probes)
        display = xt.Display(window_manager=True)
        run_env = dict(display.env, **env, RAVILO_TEST_PROBES=probes)
        app = xt.spawn([program], env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = Window(display, probes, outdir)

        def key(combo):
            xt.check(display.run(["xdotool", "key", "--delay", "80", combo]).returncode == 0, "xdotool failed")
        try:
            # Signed in first: the document's body takes the keys of the frames it is shown in.
            sign_in(window)
            # A second launch hands the file to the running program.
            xt.check(subprocess.run([program, path], env=run_env, timeout=60).returncode == 0, "the hand-over")
            xt.wait_until(lambda: window.find("editor.body"), 60, "the document")
            window.click_until("editor.assist", lambda: window.find("assist.title"), "the panel")
            xt.wait_until(lambda: window.find("assist-operation"), 30, "the status")
            window.aim("editor.body")
            display.run(["xdotool", "windowfocus", "--sync", window.window])
            display.run(["xdotool", "click", "1"])
            key("ctrl+Home")
            key("shift+End")
            xt.wait_until(lambda: window.label("assist.selection") == "Selected: 18 characters", 20,
                          "the first paragraph selected")
            window.click_until("assist.write", lambda: window.find("assist.stop"), "the stream")
            xt.wait_until(lambda: window.find("assist.replace"), 30, "the finished write")
            window.shot("assist-word-ready.png")
            window.click_until("assist.replace", lambda: json.loads(window.label("editor.body") or "{}").get("dirty"),
                               "the replace")
            window.aim("editor.body")
            display.run(["xdotool", "click", "1"])
            key("ctrl+s")
            xt.wait_until(lambda: not json.loads(window.label("editor.body") or "{}").get("dirty"), 60, "the save")
            text = subprocess.run(["/usr/bin/python3", "-c", READ_DOCX, path], check=True, stdout=subprocess.PIPE,
                                  text=True, timeout=60).stdout.strip()
            xt.check(text == "Assalomu alaykum, dunyo!|Ikkinchi paragraf.", "python-docx read %r" % text)
            window.shot("assist-word-replaced.png")
        finally:
            app.terminate()
            app.wait(10)
            display.close()
            service.close()
    print("ok")


def slides_case(program, cli, outdir):
    with tempfile.TemporaryDirectory() as home:
        service = Service()
        env = signin.layout(home, service, False)
        deck = slides.make_deck(home)
        probes = os.path.join(outdir, "assist-slides-probes.json")
        if os.path.exists(probes):
            os.remove(probes)
        display = xt.Display(window_manager=True)
        run_env = dict(display.env, **env, RAVILO_TEST_PROBES=probes)
        app = xt.spawn([program], env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        screen = SlideWindow(display, probes, outdir)
        try:
            # Signed in first, then the deck handed to the running program.
            sign_in(screen)
            xt.check(subprocess.run([program, deck], env=run_env, timeout=60).returncode == 0, "the hand-over")
            screen.wait("slides.item.0", timeout=60)
            screen.click_until("slides.assist", lambda: screen.find("assist.title"), "the panel")
            xt.wait_until(lambda: screen.find("assist.write"), 30, "the status")
            screen.click_until("slides.item.0", lambda: (screen.find("slides.text_editor") or {}).get("focused"),
                               "the title's editor")
            xt.check(screen.label("slides.text_editor") == "Deck title", screen.label("slides.text_editor"))
            screen.drawn(lambda: screen.xdo("key", "End"))
            for _ in range(5):
                screen.drawn(lambda: screen.xdo("key", "shift+Left"))
            xt.wait_until(lambda: screen.label("assist.selection") == "Selected: 5 characters", 20,
                          "the word selected, not %r" % screen.label("assist.selection"))
            screen.click_until("assist.write", lambda: screen.find("assist.stop"), "the stream")
            xt.wait_until(lambda: screen.find("assist.replace"), 30, "the finished write")
            sent = [c for c in service.calls if c[0] == "Write"][0]
            body = json.loads(sent[1][5:])
            xt.check(body == {"editor": "EDITOR_POWERPOINT", "operation": "OPERATION_REWRITE", "text": "title"},
                     "the request %s" % body)
            screen.shot_until("assist-slides-ready.png", "assist.replace")
            screen.click_until("assist.replace", lambda: screen.label("slides.title").endswith("\u2022"),
                               "the replace")
            screen.save()
            screen.shot("assist-slides-replaced.png")
        finally:
            app.terminate()
            app.wait(10)
            display.close()
            service.close()
        texts = slides.dump(cli, deck)["slides"][0]["texts"]
        xt.check("Deck Assalomu alaykum, dunyo!" in texts and "Box" in texts, "the saved slide holds %r" % texts)
    print("ok")


def main(program, outdir):
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        service = Service()
        env = signin.layout(home, service, False)
        book = os.path.join(home, "notes.xlsx")
        subprocess.run(["/usr/bin/python3", "-c", WRITE, book], check=True, timeout=60)
        probes = os.path.join(outdir, "assist-probes.json")
        if os.path.exists(probes):
            os.remove(probes)
        display = xt.Display(window_manager=True)
        app = xt.spawn([program, book], env=dict(display.env, **env, RAVILO_TEST_PROBES=probes),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = Window(display, probes, outdir)
        try:
            xt.wait_until(lambda: window.cell("A1") == "salom dunyo", 60, "the workbook")
            sign_in(window)
            window.click_until("sheet.cell.A1", lambda: window.find("sheet.cell.A1")["selected"], "A1 selected")
            window.click_until("sheet.assist", lambda: window.find("assist.title"), "the panel")
            xt.wait_until(lambda: window.find("assist.write"), 30, "the status")
            xt.check(window.label("assist.remaining") == "18 of 20 requests left today", window.label("assist.remaining"))
            xt.check(window.label("assist-operation") == "Rewrite", window.label("assist-operation"))
            xt.check(window.label("assist.selection") == "Selected: 11 characters", window.label("assist.selection"))
            window.shot_until("assist-status.png", "assist.write")

            service.hold = threading.Event()
            window.click_until("assist.write", lambda: window.find("assist.stop"), "the stream")
            try:
                xt.wait_until(lambda: window.label("assist.preview") == "Assalomu alaykum, ", 30, "two deltas")
                window.shot("assist-streaming.png")
            finally:
                service.hold.set()
            xt.wait_until(lambda: window.find("assist.replace"), 20, "the finished write")
            sent = [c for c in service.calls if c[0] == "Write"][0]
            xt.check(sent[2] == "application/connect+json", "the content type %r" % sent[2])
            body = json.loads(sent[1][5:])
            xt.check(body == {"editor": "EDITOR_EXCEL", "operation": "OPERATION_REWRITE", "text": "salom dunyo"},
                     "the request %s" % body)
            window.click_until("assist.replace", lambda: window.cell("A1") == "Assalomu alaykum, dunyo!", "the replace")
            xt.check(window.cell("A2") == "ikkinchi", "A2 stays")

            service.mode = "long"
            window.click_until("assist.write", lambda: window.find("assist.stop"), "the long stream")
            xt.wait_until(lambda: len(window.label("assist.preview") or "") > 20, 20, "some text")
            window.click_until("assist.stop", lambda: window.find("assist.write"), "Stop")
            xt.check(window.find("assist.preview") is None, "the preview after Stop")
            time.sleep(1.5)
            xt.check(window.find("assist.preview") is None, "a late piece after Stop")

            service.mode = "quota"
            window.click_until("assist.write", lambda: window.find("assist.refused"), "the refusal")
            xt.check(window.label("assist.refused") == "Today's limit is used up.", window.label("assist.refused"))
            xt.check(window.label("assist.resets") == "The limit resets at 2025-03-01 00:00", window.label("assist.resets"))
            xt.check(window.label("assist.remaining") == "0 of 20 requests left today", window.label("assist.remaining"))
            window.shot_until("assist-limit.png", "assist.resets")
        finally:
            app.terminate()
            app.wait(10)
            display.close()
            if service.hold is not None:
                service.hold.set()
            service.close()
    print("ok")


if __name__ == "__main__":
    os.makedirs(sys.argv[3], exist_ok=True)
    if sys.argv[1] == "word":
        word_case(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "slides":
        slides_case(sys.argv[2], sys.argv[4], sys.argv[3])
    else:
        main(sys.argv[2], sys.argv[3])
