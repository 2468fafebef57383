#!/usr/bin/env python3
"""Sign-in in the real program under a private Xvfb, against a loopback
account service: signin_xvfb_test.py CASE PROGRAM OUTDIR.

browser: Sign in, then Google in the dialog, opens the sign-in page through an
xdg-open stand-in that records the address; the header waits; the test plays
the browser against the recorded port; the exchange carries a verifier whose
S256 is the address's challenge; the header shows the served avatar.
dialog: the password form (a wrong password shows the fixed text), the e-mail
code form (Send, the countdown, the code, signed in) and the sign-up field
errors, in the light theme and the dark one.
"""
import base64
import hashlib
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402


def token(exp):
    payload = base64.urlsafe_b64encode(json.dumps({"exp": exp}).encode()).rstrip(b"=").decode()
    return "eyJhbGciOiJub25lIn0." + payload + ".sig"


class AccountService(xt.LoopbackService):
    """The Connect procedures of sign-in and the profile, and the avatar picture."""

    def __init__(self, avatar_png):
        self.calls = []
        self.avatar_png = avatar_png
        self.headers = {}
        super().__init__(self.post, self.get)

    def get(self, path):
        if path == "/avatar.png":
            return 200, self.avatar_png, "image/png"
        return 404, b"", "application/json"

    def post(self, path, raw, headers):
        body = json.loads(raw or b"{}")
        method = path.rsplit("/", 1)[-1]
        self.calls.append((method, body, headers.get("Connect-Protocol-Version")))
        signed_in = {"data": {"token": token(4000000000), "refreshToken": "r0", "userId": 42,
                              "email": "aziza@ravilo.uz", "name": "Aziza", "surname": "Karimova"}}
        if method == "Login" and body.get("password") != "right":
            return 401, b'{"code":"unauthenticated","message":"no such user here"}'
        if method in ("ExchangeRovidizCode", "Login", "PasswordlessVerify", "Signup"):
            return 200, json.dumps(signed_in).encode()
        if method == "PasswordlessSend":
            return 200, b"{}"
        if method == "GetDetails":
            user = {"id": "42", "name": "Aziza", "surname": "Karimova", "avatar": self.url() + "/avatar.png"}
            return 200, json.dumps({"user": user, "roles": ""}).encode()
        if method == "GetUsage":
            return 200, b'{"usage":{}}'
        return 404, b'{"code":"unimplemented","message":"no"}'

    def methods(self):
        return [c[0] for c in self.calls]


def layout(home, service, dark):
    config = os.path.join(home, "config", "ravilo-rovidiz")
    os.makedirs(config)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\ndark_mode = %s\n" % ("true" if dark else "false"))
    with open(os.path.join(config, "settings.toml"), "w") as f:
        f.write('ui_language = "en"\n\n[account]\napi_base_url = "%s"\n'
                'login_page = "https://ravilo.uz/{locale}/rovidiz-login"\ncode_resend_secs = 60\n'
                '\n[offline]\nmodels_url = "http://127.0.0.1:9/models"\n' % service.url())
    # The system browser: records the address it is asked to open.
    bin_dir = os.path.join(home, "bin")
    os.makedirs(bin_dir)
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % os.path.join(home, "opened.txt"))
    os.chmod(opener, os.stat(opener).st_mode | stat.S_IEXEC)
    return xt.home_env(home, bin_dir)


def avatar_png(work):
    path = os.path.join(work, "avatar.png")
    subprocess.run(["convert", "-size", "96x96", "xc:#16A34A", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def error_of(window):
    """The error line's text without its warning glyph."""
    text = window.label("login.error")
    return text.split("  ", 1)[-1] if text else None


class Window(xt.ProbedWindow):
    def rect(self, ident):
        return self.wait(ident)["rect"]

    def gone(self, ident, timeout=30):
        xt.wait_until(lambda: self.find(ident) is None, timeout, ident + " to go")

    def type_into(self, ident, text, masked=False):
        # Keys typed before the field holds the keyboard would be lost.
        self.click_until(ident, lambda: (self.find(ident) or {}).get("focused"), ident + " to take the keyboard")
        # Selects all and deletes it, each key in a frame of its own, until the field is empty.
        for _ in range(5):
            if masked or not self.label(ident):
                break
            for step in (["keydown", "ctrl"], ["key", "a"], ["keyup", "ctrl"], ["key", "BackSpace"]):
                xt.check(self.display.run(["xdotool"] + step).returncode == 0, "xdotool failed")
                time.sleep(0.15)
            time.sleep(0.3)
        xt.check(self.display.run(["xdotool", "type", "--delay", "30", text]).returncode == 0, "xdotool failed")
        if masked:  # a password field's probe never holds its text
            time.sleep(0.5)
        else:
            xt.wait_until(lambda: self.label(ident) == text, 20, "%s to read %r" % (ident, text))

    def shot_until(self, name, ident):
        """A screenshot once the probe is drawn; the probes of a frame come before it reaches the screen."""
        self.wait(ident)
        time.sleep(0.5)
        self.shot(name)


def start(home, program, service, outdir, name, dark=False):
    display = xt.Display(window_manager=True)
    probes = os.path.join(outdir, name + "-probes.json")
    if os.path.exists(probes):
        os.remove(probes)
    env = dict(layout(home, service, dark), RAVILO_TEST_PROBES=probes)
    app = xt.Program(display, program, env)
    return display, app, Window(display, probes, outdir)


def browser_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        service = AccountService(avatar_png(home))
        display, app, window = start(home, program, service, outdir, "signin-browser")
        try:
            window.click_until("header.sign_in", lambda: window.find("login.google"), "the sign-in dialog")
            window.click_until("login.google", lambda: window.find("header.waiting"), "the waiting header")
            window.shot_until("signin-waiting.png", "header.waiting")
            opened = os.path.join(home, "opened.txt")
            xt.wait_until(lambda: os.path.exists(opened), 20, "the browser to be opened")
            with open(opened) as f:
                url = f.read().split()[0]
            m = re.fullmatch(r"https://ravilo\.uz/en/rovidiz-login\?port=(\d+)&challenge=([\w-]{43})&state=([\w-]{32})",
                             url)
            xt.check(m, "the sign-in address " + url)
            port, challenge, state = m.groups()
            with urllib.request.urlopen("http://127.0.0.1:%s/callback?code=c0de&state=%s" % (port, state),
                                        timeout=30) as page:
                html = page.read().decode()
            xt.check("<h1>Signed in</h1>" in html, "the browser's page: " + html)
            exchange = [c for c in service.calls if c[0] == "ExchangeRovidizCode"]
            xt.check(len(exchange) == 1, "one exchange: %s" % service.methods())
            method, body, version = exchange[0]
            xt.check(version == "1", "Connect-Protocol-Version %r" % version)
            verifier = body["codeVerifier"]
            s256 = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
            xt.check(s256 == challenge, "S256 of the verifier %s, the address had %s" % (s256, challenge))
            xt.check(body["code"] == "c0de" and body["redirectPort"] == int(port), "the exchange body %s" % body)
            xt.wait_until(lambda: window.label("header.avatar") == "picture", 30, "the served avatar in the header")
            window.shot_until("signin-signed-in.png", "header.avatar")
            shot = os.path.join(outdir, "signin-signed-in.png")
            r = window.rect("header.avatar")
            got = xt.pixel(shot, int((r[0] + r[2]) / 2), int((r[1] + r[3]) / 2))
            xt.check(xt.near(got, (0x16, 0xA3, 0x4A), 12), "the avatar's centre is %s, the picture is green" % (got,))
        finally:
            app.stop()
            display.close()
            service.close()


def dialog_case(program, outdir):
    for dark in (False, True):
        suffix = "-dark" if dark else ""
        with tempfile.TemporaryDirectory() as home:
            service = AccountService(avatar_png(home))
            display, app, window = start(home, program, service, outdir, "signin-dialog" + suffix, dark)
            try:
                window.click_until("header.sign_in", lambda: window.find("login.email"), "the sign-in dialog")
                window.type_into("login.email", "aziza@ravilo.uz")
                window.type_into("login.password", "wrong", masked=True)
                window.click_until("login.submit", lambda: window.find("login.error"), "the error line")
                xt.check(error_of(window) == "Wrong email or password.",
                         "the fixed text, not the service's: %r" % error_of(window))
                window.shot_until("signin-password%s.png" % suffix, "login.error")

                window.click_until("login.mode.segment.1", lambda: window.find("login.error") is None, "the code form")
                window.click_until("login.submit", lambda: window.find("login.code"), "the code field")
                xt.check((window.label("login.resend_in") or "").startswith("Resend in "),
                         "the countdown: %r" % window.label("login.resend_in"))
                first = window.label("login.resend_in")
                xt.wait_until(lambda: window.label("login.resend_in") != first, 5, "the countdown to go on")
                window.type_into("login.code", "123456")
                window.shot_until("signin-code%s.png" % suffix, "login.code")
                window.click_until("login.submit", lambda: window.find("login.email") is None, "the dialog to close")
                xt.wait_until(lambda: window.find("header.avatar"), 30, "the signed-in header")
                verify = [c for c in service.calls if c[0] == "PasswordlessVerify"]
                xt.check(verify and verify[-1][1] == {"email": "aziza@ravilo.uz", "token": "123456"},
                         "the verify body %s" % verify)

                # Signed out again, the sign-up form reports its first failing field.
                window.click_until("header.avatar", lambda: window.find("account.menu.sign_out"), "the account menu")
                window.click_until("account.menu.sign_out", lambda: window.find("header.sign_in"), "signed out")
                window.click_until("header.sign_in", lambda: window.find("login.email"), "the sign-in dialog")
                window.click_until("login.mode.segment.2", lambda: window.find("login.confirm"), "the sign-up form")
                calls = len(service.calls)
                window.click_until("login.submit", lambda: window.find("login.error"), "the first error")
                xt.check(error_of(window) == "Fill in all required fields.", error_of(window))
                window.type_into("login.name", "Aziza")
                window.type_into("login.signup_email", "aziza@")
                window.type_into("login.signup_password", "p", masked=True)
                window.click_until("login.submit", lambda: error_of(window) == "Enter a valid email address.",
                                   "the e-mail error")
                window.type_into("login.signup_email", "aziza@ravilo.uz")
                window.type_into("login.confirm", "q", masked=True)
                window.click_until("login.submit", lambda: error_of(window) == "The passwords do not match.",
                                   "the mismatch")
                xt.check(len(service.calls) == calls, "no call before the fields pass: %s" % service.methods()[calls:])
                window.shot_until("signin-signup-errors%s.png" % suffix, "login.error")
            finally:
                app.stop()
                display.close()
                service.close()


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    {"browser": browser_case, "dialog": dialog_case}[case](program, outdir)
    print("ok")


if __name__ == "__main__":
    main()
