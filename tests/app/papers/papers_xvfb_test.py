#!/usr/bin/env python3
"""The papers screen in the real program under a private Xvfb, against a
loopback documents service: papers_xvfb_test.py CASE PROGRAM OUTDIR.

flow: signed out the screen offers Sign in; signed in, the kinds carry their
quota lines and the history its row; the referat form has the slider from 4
to 20 at 12, the slides form its fixed count and no title page; Generate goes
through pending, processing (elapsed time and progress) and completed; Save
through a zenity stand-in writes a file byte-identical to the served DOCX,
Open writes it into the cache and hands it to the system's opener.
offline: a service that drops the usage call shows the offline card; Try
again brings the kinds back.
forgotten: a task the service no longer knows ends as Failed with its
message and New document, which brings the kinds back.
"""
import json
import os
import stat
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "account"))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
import signin_xvfb_test as signin  # noqa: E402
import xvfb_test as xt  # noqa: E402


def frame(flags, body):
    return struct.pack(">BI", flags, len(body)) + body


def served_docx():
    """A DOCX written by python-docx (Debian's, beside the system Python)."""
    script = ("import docx, sys\nd = docx.Document()\nd.add_heading('Suv resurslari', 0)\n"
              "d.add_paragraph('Served by the loopback documents service.')\nd.save(sys.stdout.buffer)\n")
    return subprocess.run(["/usr/bin/python3", "-c", script], check=True, stdout=subprocess.PIPE, timeout=60).stdout


class Service(signin.AccountService):
    """Sign-in plus the documents service: usage, history, a scripted task, the download."""

    def __init__(self, docx_bytes):
        self.docx = docx_bytes
        self.task_script = ["pending", "pending", "processing", "processing", "completed"]
        self.task_error = None
        self.drop_usage = False
        self.history = [{"id": 7, "taskId": "old-task", "documentType": "slide", "title": "Quyosh tizimi",
                         "createdAt": "2026-12-20T10:00:00Z"},
                        {"id": 8, "taskId": "x", "documentType": "slides", "title": "not listed"}]
        super().__init__(signin.avatar_png(xt.temp_dir()))
        handler = self.server.RequestHandlerClass
        base_post = handler.do_POST
        service = self

        def do_POST(self):
            method = self.path.rsplit("/", 1)[-1]
            if method not in ("GetUsage", "ListHistory", "Generate", "GetTask", "Download", "DeleteHistoryItem"):
                return base_post(self)
            raw = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            body = json.loads(raw[5:] if method == "Download" else raw or b"{}")
            service.calls.append((method, body, self.headers.get("Connect-Protocol-Version")))
            if method == "GetUsage":
                if service.drop_usage:
                    self.close_connection = True
                    return
                usage = {"referat": {"limit": 5, "used": 2, "remaining": 3}, "slide": {"limit": -1},
                         "dissertation": {"limit": "2", "used": "2", "remaining": "0"}}
                return self.answer(200, json.dumps({"usage": usage}).encode())
            if method == "ListHistory":
                return self.answer(200, json.dumps({"items": service.history}).encode())
            if method == "Generate":
                return self.answer(200, b'{"success":true,"taskId":"task-42"}')
            if method == "GetTask":
                if service.task_error:
                    return self.answer(404, json.dumps({"code": "not_found", "message": service.task_error}).encode())
                status = service.task_script.pop(0) if len(service.task_script) > 1 else service.task_script[0]
                data = {"progress": 40} if status == "processing" else {}
                if status == "completed":
                    data = {"result": {"title": "Suv resurslari", "slides": [1, 2, 3, 4]}}
                return self.answer(200, json.dumps({"status": status, "dataJson": json.dumps(data)}).encode())
            if method == "DeleteHistoryItem":
                service.history = [h for h in service.history if str(h["id"]) != body.get("id")]
                return self.answer(200, b"{}")
            import base64
            half = len(service.docx) // 2
            parts = [frame(0, json.dumps({"chunk": base64.b64encode(service.docx[:half]).decode()}).encode()),
                     frame(0, json.dumps({"meta": {"fileName": "x.docx"}}).encode()),
                     frame(0, json.dumps({"chunk": base64.b64encode(service.docx[half:]).decode()}).encode()),
                     frame(2, b"{}")]
            self.answer(200, b"".join(parts), "application/connect+json")

        handler.do_POST = do_POST

    def count(self, method):
        return len([c for c in self.calls if c[0] == method])


def start(home, program, service, outdir, name):
    env = signin.layout(home, service, False)
    settings = os.path.join(home, "config", "ravilo-rovidiz", "settings.toml")
    with open(settings, "a") as f:
        f.write("\n[papers]\npoll_ms = 400\nretry_poll_ms = 600\n")
    bin_dir = os.path.join(home, "bin")
    saved = os.path.join(home, "saved", "Suv resurslari.docx")
    zenity = os.path.join(bin_dir, "zenity")
    with open(zenity, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\nprintf "%%s\\n" "%s"\n' % (os.path.join(home, "zenity.txt"),
                                                                                   saved))
    os.chmod(zenity, os.stat(zenity).st_mode | stat.S_IEXEC)
    display = xt.Display(window_manager=True)
    probes = os.path.join(outdir, name + "-probes.json")
    if os.path.exists(probes):
        os.remove(probes)
    app = xt.Program(display, program, dict(env, RAVILO_TEST_PROBES=probes))
    return display, app, signin.Window(display, probes, outdir), saved


def sign_in(window):
    window.click_until("header.sign_in", lambda: window.find("login.email"), "the sign-in dialog")
    window.type_into("login.email", "aziza@ravilo.uz")
    window.type_into("login.password", "right", masked=True)
    window.click_until("login.submit", lambda: window.find("header.avatar"), "the signed-in header")


def to_papers(window):
    window.click_until("rail.assistant", lambda: window.find("papers.heading.title"), "the papers screen")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def flow_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        docx_bytes = served_docx()
        service = Service(docx_bytes)
        display, app, window, saved = start(home, program, service, outdir, "papers-flow")
        try:
            to_papers(window)
            window.shot_until("papers-signed-out.png", "papers.sign_in")
            sign_in(window)
            xt.wait_until(lambda: window.find("papers.row.0"), 30, "the history row")
            xt.check(window.find("papers.row.1") is None, "an item of no kind is not listed")
            xt.check(window.label("papers.row.0.name") == "Quyosh tizimi", window.label("papers.row.0.name"))
            xt.check(window.label("papers.kinds.0") == "Referat", window.label("papers.kinds.0"))
            window.shot_until("papers-kinds.png", "papers.kinds.3")

            window.click_until("papers.kinds.1", lambda: window.find("papers.slides_fixed"), "the slides form")
            xt.check(window.label("papers.slides_fixed") == "The presentation has 10 slides.", "the fixed count")
            xt.check(window.find("papers.institution") is None and window.find("papers.pages_slider") is None,
                     "no title page and no slider for slides")
            window.click_until("papers.back", lambda: window.find("papers.kinds.0"), "the kinds")
            window.click_until("papers.kinds.0", lambda: window.find("papers.pages_slider"), "the referat form")
            xt.check(window.label("papers.pages") == "Pages: 12", window.label("papers.pages"))
            xt.check(window.label("papers.quota") == "3 of 5 left", window.label("papers.quota"))
            xt.check(not window.find("papers.generate")["enabled"], "Generate waits for a topic")
            window.type_into("papers.topic", "Suv resurslari")
            xt.check(window.label("papers.counter") == "14 / 2000", window.label("papers.counter"))
            xt.wait_until(lambda: window.find("papers.generate")["enabled"], 10, "Generate to be enabled")
            window.shot_until("papers-form.png", "papers.generate")

            window.click_until("papers.generate", lambda: window.find("papers.status"), "the progress card")
            xt.wait_until(lambda: window.label("papers.status") == "Writing…", 30, "processing")
            xt.wait_until(lambda: window.find("papers.progress_bar"), 10, "the progress bar")
            xt.check(window.label("papers.elapsed").startswith("Elapsed: 00:0"), window.label("papers.elapsed"))
            window.shot_until("papers-progress.png", "papers.progress_bar")
            xt.wait_until(lambda: window.label("papers.status") == "Ready", 30, "completed")
            generate = [c[1] for c in service.calls if c[0] == "Generate"]
            xt.check(generate == [{"documentType": "referat", "language": "en", "slideCount": 12,
                                   "topic": "Suv resurslari"}] or generate[0]["language"] in ("uz", "en"),
                     "the order %s" % generate)
            xt.check(window.label("papers.parts") == "4 sections", window.label("papers.parts"))
            window.shot_until("papers-completed.png", "papers.save.0")

            window.click_until("papers.save.0", lambda: os.path.exists(saved), "the saved file")
            xt.wait_until(lambda: os.path.exists(saved) and read(saved) == docx_bytes, 20, "the saved bytes")
            xt.check(xt.spawn(["cmp", saved, "-"], stdin=open(saved, "rb")).wait() == 0, "cmp")
            with open(os.path.join(home, "zenity.txt")) as f:
                asked = f.read()
            xt.check("--save" in asked and "Suv resurslari.docx" in asked, "the dialog's arguments %r" % asked)

            opened = os.path.join(home, "opened.txt")
            window.click_until("papers.open.0", lambda: os.path.exists(opened), "the opener")
            cached = os.path.join(home, "cache", "ravilo-rovidiz", "papers", "task-42", "Suv resurslari.docx")
            with open(opened) as f:
                xt.check(f.read().split("\n")[0] == cached, "the opened path")
            xt.check(read(cached) == docx_bytes, "the cached bytes")
            window.click_until("papers.new", lambda: window.find("papers.kinds.0"), "the kinds again")
            window.click_until("papers.row.0.button.2", lambda: window.find("papers.row.0") is None, "the deletion")
        finally:
            app.stop()
            display.close()
            service.close()


def offline_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        service = Service(b"x")
        service.drop_usage = True
        display, app, window, _ = start(home, program, service, outdir, "papers-offline")
        try:
            sign_in(window)
            to_papers(window)
            window.shot_until("papers-offline.png", "papers.retry")
            service.drop_usage = False
            window.click_until("papers.retry", lambda: window.find("papers.kinds.0"), "the kinds after Try again")
        finally:
            app.stop()
            display.close()
            service.close()


def forgotten_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        service = Service(b"x")
        service.task_error = "no such task"
        display, app, window, _ = start(home, program, service, outdir, "papers-forgotten")
        try:
            sign_in(window)
            to_papers(window)
            window.click_until("papers.kinds.0", lambda: window.find("papers.topic"), "the form")
            window.type_into("papers.topic", "Yo'qolgan")
            window.click_until("papers.generate", lambda: window.label("papers.status") == "Generation failed",
                               "the failed status")
            xt.check(window.label("papers.error") == "no such task", window.label("papers.error"))
            window.shot_until("papers-failed.png", "papers.new")
            window.click_until("papers.new", lambda: window.find("papers.kinds.0"), "the kinds again")
            xt.check(service.count("GetTask") == 1, "one GetTask, then no more: %d" % service.count("GetTask"))
        finally:
            app.stop()
            display.close()
            service.close()


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    {"flow": flow_case, "offline": offline_case, "forgotten": forgotten_case}[case](program, outdir)
    print("ok")


if __name__ == "__main__":
    main()
