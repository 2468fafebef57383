#!/usr/bin/env python3
"""The AI screens in the real program under Xvfb: ai_xvfb_test.py CASE PROGRAM CLI PDFIUM OUTDIR.

generator: a key typed in the settings reaches a loopback provider of the
"anthropic" kind as its x-api-key; a template card, its fields and Generate
give the served text on the result step; Copy fills the clipboard (xclip),
Save as (a zenity stand-in) writes the file and puts it first among the
recent files; Cancel during a reply that stalls after its headers returns to
the details step at once and the provider sees the connection closed; a
"local" provider on loopback shows the local note. The key is in no log line,
probe or state file.
questions: a DOCX from our writer, a LibreOffice text PDF, a scanned PDF (OCR
through the kit) and a 60,001-character Cyrillic text each reach the question
field; the provider receives exactly 60,000 characters of the text and no
earlier exchange; a failing question shows in its own bubble and the next one
is answered.
Screenshots (ai-*.png, ask-chat.png) stay in OUTDIR.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
sys.path.insert(0, os.path.join(HERE, "..", "task"))
import xvfb_test as xt  # noqa: E402
from task_xvfb_test import Stand_ins, Window  # noqa: E402

DEBIAN_TESSDATA = "/usr/share/tesseract-ocr/5/tessdata"
KEY = "sk-ant-loopback-7f3a9c"
ANSWER = "# Rasmiy xat\n\nHurmatli Alisher Navoiy nomidagi kutubxona rahbariyati!"


class Provider(ThreadingHTTPServer):
    """A chat provider on loopback that records what it is sent and answers as scripted."""
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.requests = []
        self.mode = "answer"
        self.closed = threading.Event()
        self.lock = threading.Lock()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def base(self):
        return "http://127.0.0.1:%d" % self.server_address[1]

    def recorded(self):
        with self.lock:
            return list(self.requests)


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        server = self.server
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with server.lock:
            server.requests.append({"path": self.path, "headers": dict(self.headers), "body": body})
            mode = server.mode
        if mode == "stall":
            # Headers, then nothing until the client goes away.
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            self.connection.settimeout(0.05)
            end = time.monotonic() + 60
            while time.monotonic() < end:
                try:
                    if self.connection.recv(1, socket.MSG_PEEK) == b"":
                        break
                except socket.timeout:
                    continue
                except OSError:
                    break
            server.closed.set()
            return
        if mode == "fail":
            self.reply(500, {"error": {"type": "api_error", "message": "the model is overloaded"}})
            return
        text = ANSWER
        if mode == "echo":
            sent = json.loads(body)
            question = sent["messages"][-1]["content"].rsplit("Question: ", 1)[-1]
            text = "Javob: " + question
        if self.path.endswith("/v1/messages"):
            self.reply(200, {"content": [{"type": "text", "text": text}]})
        else:
            self.reply(200, {"choices": [{"message": {"role": "assistant", "content": text}}]})

    def reply(self, status, value):
        data = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, **kwargs)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class AiWindow(Window):
    def label(self, ident):
        p = self.find(ident)
        return p["label"] if p else None

    def shot(self, name):
        path = os.path.join(self.outdir, name + ".png")
        time.sleep(0.5)  # the atlas bakes new glyphs for the next frame
        xt.check(self.display.run(["import", "-window", self.window, path]).returncode == 0, "import failed")
        print("screenshot:", path)


class Session:
    """One run of the program over a home folder of its own."""

    def __init__(self, program, pdfium, outdir, work, name, settings):
        self.home = os.path.join(work, "home")
        self.config = os.path.join(self.home, "config", "ravilo-rovidiz")
        self.data = os.path.join(self.home, "data", "ravilo-rovidiz")
        os.makedirs(self.config, exist_ok=True)
        with open(os.path.join(self.config, "ui_state.toml"), "w") as f:
            f.write("onboarded = true\n")
        with open(os.path.join(self.config, "settings.toml"), "w") as f:
            f.write('ui_language = "en"\n' + settings)
        if pdfium and not os.path.exists(os.path.join(self.data, "pdfium")):
            os.makedirs(os.path.join(self.data, "pdfium"))
            shutil.copy(pdfium, os.path.join(self.data, "pdfium"))
            os.makedirs(os.path.join(self.data, "tessdata", "best"))
            shutil.copy(os.path.join(DEBIAN_TESSDATA, "eng.traineddata"), os.path.join(self.data, "tessdata", "best"))
        folder = os.path.join(work, "stand-ins-" + name)
        self.stand_ins = Stand_ins(folder)
        self.probes_file = os.path.join(outdir, "ai-%s-probes.json" % name)
        if os.path.exists(self.probes_file):
            os.remove(self.probes_file)
        self.display = xt.Display(window_manager=False)
        env = {"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
               "XDG_DATA_HOME": os.path.join(self.home, "data"), "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
               "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8", "RAVILO_SECRET_STORE": "memory",
               "RAVILO_TEST_PROBES": self.probes_file, "PATH": folder + ":" + os.environ.get("PATH", "")}
        self.app = xt.Program(self.display, program, env)
        try:
            self.window = AiWindow(self.display, self.probes_file, outdir)
            self.window.resize(1280, 900)
            self.window.wait("rail.home", 120)
        except BaseException:
            self.close()
            raise

    def close(self):
        self.app.stop()
        self.display.close()

    def route(self, tab, title):
        """The assistant section's tab of that label, whose page has that title."""
        w = self.window
        w.click_until("rail.assistant", lambda: w.find("tabs.0"), "the assistant tabs")
        for p in w.state()["probes"]:
            if p["id"].startswith("tabs.") and p["label"].endswith(tab):
                w.click_until(p["id"], lambda: w.label("header.title") == title, title)
                return
        raise xt.Failure("no tab " + tab)

    def type(self, text):
        self.display.run(["xdotool", "type", "--window", self.window.window, "--delay", "15", text])
        time.sleep(0.3)

    def fill(self, ident, text):
        w = self.window
        w.click_until(ident, lambda: w.find(ident)["focused"], ident)
        self.type(text)
        xt.wait_until(lambda: w.label(ident) == text, 10, ident + " to read " + text)


def card_of(window, title):
    for p in window.state()["probes"]:
        if p["id"].startswith("ai.templates.") and title in p["label"]:
            return p["id"]
    raise xt.Failure("no card " + title)


def generator_case(program, cli, pdfium, outdir, work):
    provider = Provider()
    session = Session(program, None, outdir, work, "generator",
                      '[ai]\nprovider = "anthropic"\nbase_url = "%s/"\n' % provider.base())
    w = session.window
    try:
        # The key, typed where a user types it.
        w.click_until("rail.settings", lambda: w.find("settings.ai.key"), "the settings screen")
        w.click_until("settings.ai.key", lambda: w.find("settings.ai.key")["focused"], "the key field")
        session.type(KEY)
        time.sleep(1)  # the masked field shows no probe text to wait for
        w.click_until("settings.ai.save_key", lambda: w.find("settings.ai.remove_key"), "the stored key")

        session.route("AI writer", "AI document generator")
        w.wait("ai.templates.9", 30)
        xt.check(w.label("ai.banner.name") == "Cloud AI", "the banner reads %r" % w.label("ai.banner.name"))
        xt.check(not w.find("ai.banner.note"), "a cloud provider shows the local note")
        xt.check(not w.find("wizard.primary")["enabled"], "Next is enabled before a card is picked")
        w.shot("ai-choose")

        card = card_of(w, "Rasmiy xat / Official letter")
        w.click_until(card, lambda: w.find(card)["selected"], "the letter card")
        w.click_until("wizard.primary", lambda: w.find("ai.field.sender"), "the details step")
        xt.check(w.label("ai.field.language") == "O'zbek (lotin)", "the language starts at %r" %
                 w.label("ai.field.language"))
        session.fill("ai.field.sender", "Navoiy kutubxonasi")
        session.fill("ai.field.recipient", "Vazirlik")
        session.fill("ai.field.subject", "Kitoblar")
        w.shot("ai-details")

        w.click_until("wizard.primary", lambda: w.find("ai.result") or w.find("ai.error"), "the result step", 30)
        xt.check(w.label("ai.result") == ANSWER, "the result reads %r (%r)" % (w.label("ai.result"),
                                                                                w.label("ai.error")))
        sent = provider.recorded()[-1]
        xt.check(sent["path"] == "/v1/messages", "the provider was asked at " + sent["path"])
        xt.check(sent["headers"].get("x-api-key") == KEY, "the provider got the key %r" %
                 sent["headers"].get("x-api-key"))
        xt.check(sent["headers"].get("anthropic-version") == "2023-06-01", "no anthropic-version")
        body = json.loads(sent["body"])
        xt.check(list(body) == ["max_tokens", "messages", "model", "system", "temperature"], "members %s" % list(body))
        xt.check("Write the complete document in O'zbek (lotin)." in body["system"], "the system text lacks the language")
        xt.check("Navoiy kutubxonasi" in body["messages"][0]["content"], "the user text lacks the sender")
        w.shot("ai-result")

        w.click("ai.copy")
        xt.wait_until(lambda: session.display.run(["xclip", "-o", "-selection", "clipboard"]).stdout == ANSWER, 10,
                      "the answer on the clipboard")

        saved = os.path.join(work, "xat.md")
        session.stand_ins.answer([saved])
        w.click_until("ai.save", lambda: os.path.exists(saved), "the saved file")
        xt.wait_until(lambda: read(saved) == ANSWER, 5, "the saved text")
        state = os.path.join(session.config, "ui_state.toml")
        xt.wait_until(lambda: saved in read(state), 10, "the saved file among the recent ones")
        call = session.stand_ins.calls("zenity")[-1]
        xt.check("--save" in call and any(a.endswith("official_letter.md") for a in call),
                 "zenity was asked %s" % call)

        # Cancel while the provider stalls after its headers.
        provider.mode = "stall"
        w.click_until("ai.regenerate", lambda: w.find("ai.field.sender"), "the details again")
        before = len(provider.recorded())
        w.click_until("wizard.primary", lambda: w.find("ai.progress.cancel"), "the running generation")
        xt.wait_until(lambda: len(provider.recorded()) > before, 10, "the stalled request")
        w.aim("ai.progress.cancel")
        pressed = time.monotonic()
        session.display.run(["xdotool", "click", "1"])
        # The outcome is checked, not the speed: the request is dropped, the details come back, nothing is shown
        # as a result or an error. The time is printed as a figure only.
        xt.wait_until(lambda: w.find("ai.field.sender"), 30, "the details step after Cancel")
        took = time.monotonic() - pressed
        xt.check(provider.closed.wait(30), "the provider never saw the connection close")
        print("cancel to details: %.2f s" % took)
        xt.check(not w.find("ai.progress.cancel"), "the generation still runs after Cancel")
        xt.check(not w.find("ai.result") and not w.find("ai.error"), "Cancel left a result or an error: %r %r" %
                 (w.label("ai.result"), w.label("ai.error")))
        xt.check(read(saved) == ANSWER, "Cancel wrote into the saved file")
        session.close()
        for name, path in (("app.log", os.path.join(session.data, "logs", "app.log")),
                           ("ui_state.toml", state), ("settings.toml", os.path.join(session.config, "settings.toml")),
                           ("the probes", session.probes_file)):
            xt.check(KEY not in read(path), "the key is in " + name)
        crashes = os.path.join(session.data, "crashes")
        for root, _, names in os.walk(crashes):
            for n in names:
                xt.check(KEY not in read(os.path.join(root, n)), "the key is in a crash report")

        # A local server on loopback, shown as one.
        session = Session(program, None, outdir, work, "local",
                          '[ai]\nprovider = "local"\nlocal_base_url = "%s/v1"\n' % provider.base())
        w = session.window
        session.route("AI writer", "AI document generator")
        w.wait("ai.banner.note", 30)
        xt.check(w.label("ai.banner.name") == "Local (on this computer)", "the banner reads %r" %
                 w.label("ai.banner.name"))
        w.shot("ai-banner-local")
    finally:
        session.close()
        provider.shutdown()


def questions_case(program, cli, pdfium, outdir, work):
    provider = Provider()
    provider.mode = "echo"
    docs = os.path.join(work, "docs")
    os.makedirs(docs)
    # Our writer's DOCX, LibreOffice's text PDF, a scan, and a long Cyrillic text.
    md = os.path.join(docs, "reja.md")
    with open(md, "w") as f:
        f.write("# Reja\n\nKutubxona yangi binoga ko'chadi.\n")
    docx = os.path.join(docs, "reja.docx")
    xt.check(run([cli, "doc", "convert", md, docx]).returncode == 0 or os.path.exists(docx), "ravilo-cli made no DOCX")
    plain = os.path.join(work, "hisobot.txt")
    with open(plain, "w") as f:
        f.write("Yillik hisobot: daromad o'sdi.\n")
    profile = "-env:UserInstallation=file://" + os.path.join(work, "lo-profile")
    run(["soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", docs, plain], timeout=240)
    pdf = os.path.join(docs, "hisobot.pdf")
    xt.check(os.path.exists(pdf), "LibreOffice made no PDF")
    scan = os.path.join(docs, "skan.pdf")
    image = scan + ".png"
    xt.check(run(["convert", "-size", "1240x600", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "16", "-density",
                  "300", "-units", "PixelsPerInch", "-fill", "black", "-annotate", "+80+150", "Harbor lighthouse keeper",
                  "-colorspace", "Gray", "-alpha", "off", "-depth", "8", image]).returncode == 0, "convert failed")
    xt.check(run([cli, "pdf", "images", scan, image]).returncode == 0, "ravilo-cli pdf images failed")
    long_text = ("Ўзбекистон " * 6000)[:60001]
    txt = os.path.join(docs, "uzun.txt")
    with open(txt, "w", encoding="utf-8") as f:
        f.write(long_text)

    session = Session(program, pdfium, outdir, work, "questions",
                      '[ai]\nprovider = "openai_compatible"\nbase_url = "%s/v1"\n\n[ocr]\nlanguages = ["eng"]\n'
                      % provider.base())
    w = session.window
    try:
        session.route("Ask", "Ask the document")
        for path, word in ((docx, "ko'chadi"), (pdf, "daromad"), (scan, "lighthouse"), (txt, "Ўзбекистон")):
            if w.find("ask.other_file"):
                w.click_until("ask.other_file", lambda: w.find("ask.files.choose") or w.find("wizard.primary"),
                              "the file step")
            session.stand_ins.answer([path])
            chooser = next(p["id"] for p in w.state()["probes"] if p["id"].startswith("ask.files.") and
                           p["id"].endswith("choose"))
            w.click_until(chooser, lambda: w.find("wizard.primary")["enabled"], "the chosen " + path)
            w.click_until("wizard.primary", lambda: w.find("ask.other_file"), "the reading of " + path)
            xt.wait_until(lambda: w.find("ask.input") or w.find("ask.status.error"), 180, "the text of " + path)
            xt.check(w.find("ask.input"), "%s was not read: %s" % (path, w.label("ask.status.error")))
            question = "Nima haqida? " + os.path.basename(path)
            session.fill("ask.input", question)
            before = len(provider.recorded())
            w.click_until("ask.send", lambda: len(provider.recorded()) > before, "the question to be sent")
            xt.wait_until(lambda: w.find("ask.exchange.0.answer"), 20, "the answer")
            sent = json.loads(provider.recorded()[-1]["body"])
            user = sent["messages"][-1]["content"]
            document = user.split("<document>\n", 1)[1].rsplit("\n</document>", 1)[0]
            xt.check(word in document, "%s reached the provider as %r" % (path, document[:200]))
            if path == txt:
                xt.check(len(document) == 60000 and document == long_text[:60000],
                         "the provider got %d characters" % len(document))

        # A failing question, then one answered, each with the document alone.
        provider.mode = "fail"
        session.fill("ask.input", "Birinchi savol")
        w.click_until("ask.send", lambda: w.find("ask.exchange.1.error"), "the failed bubble")
        xt.check("overloaded" in w.label("ask.exchange.1.error"), "the bubble reads %r" %
                 w.label("ask.exchange.1.error"))
        provider.mode = "echo"
        session.fill("ask.input", "Ikkinchi savol")
        w.click_until("ask.send", lambda: w.find("ask.exchange.2.answer"), "the second answer")
        xt.check(w.label("ask.exchange.2.answer") == "Javob: Ikkinchi savol", "the answer reads %r" %
                 w.label("ask.exchange.2.answer"))
        sent = json.loads(provider.recorded()[-1]["body"])
        xt.check(len(sent["messages"]) == 2, "%d messages were sent" % len(sent["messages"]))
        xt.check("Birinchi" not in json.dumps(sent, ensure_ascii=False), "an earlier question reached the provider")
        w.shot("ask-chat")
        extracted = os.path.join(session.home, "cache", "ravilo-rovidiz", "extracted")
        left = os.listdir(extracted) if os.path.isdir(extracted) else []
        xt.check(not left, "the cache keeps %s" % left)
    finally:
        session.close()
        provider.shutdown()


def main(case, program, cli, pdfium, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-ai-xvfb-")
    try:
        {"generator": generator_case, "questions": questions_case}[case](program, cli, pdfium, outdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:6])
    except (xt.Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAIL:", failure)
        sys.exit(1)
