#!/usr/bin/env python3
"""The profile screen, the account menu and account deletion in the real
program under a private Xvfb, against a loopback account service:
profile_xvfb_test.py CASE PROGRAM OUTDIR.

profile: signed in through the dialog, the account menu opens the profile:
the header, the usage card and three devices, this computer in green; Remove
sends the device's id and the list comes back with two; signed out, the card
offers Sign in. The initials disc of user 1 has the palette's second colour
(light); with a served picture the disc shows it (dark).
deletion: the menu's Delete account opens the dialog on the profile; a wrong
password, a demanded re-authentication and an expired sign-in are explained and
wipe nothing; then the deletion wipes the history and the cache, keeps the
models and settings, prunes the recent list and signs out.
languages: the profile and the dialog in a small window in all four languages.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import signin_xvfb_test as signin  # noqa: E402
import xvfb_test as xt  # noqa: E402


class Service(signin.AccountService):
    """Adds the profile's details, usage, devices and the deletion to the sign-in service."""

    def __init__(self, avatar_png, served_avatar):
        self.devices = ["pc-1", "pc-2", "pc-3"]
        self.deletion = "ok"
        self.served_avatar = served_avatar
        super().__init__(avatar_png)
        handler = self.server.RequestHandlerClass
        base_post = handler.do_POST
        service = self

        def do_POST(self):
            method = self.path.rsplit("/", 1)[-1]
            if method not in ("GetDetails", "GetUsage", "ListDevices", "RemoveDevice", "DeleteAccount", "Login",
                              "Refresh"):
                return base_post(self)
            body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))) or b"{}")
            service.calls.append((method, body, self.headers.get("Connect-Protocol-Version")))
            if method == "Login":
                data = {"token": signin.token(4000000000), "refreshToken": "r0", "userId": 1,
                        "email": "aziza@ravilo.uz", "name": "Aziza", "surname": "Karimova"}
                return self.answer(200, json.dumps({"data": data}).encode())
            if method == "Refresh":
                tokens = {"token": signin.token(4000000000), "refreshToken": "r%d" % service.count("Refresh"),
                          "userId": "1"}
                return self.answer(200, json.dumps(tokens).encode())
            if method == "GetDetails":
                user = {"id": "1", "name": "Aziza", "surname": "Karimova", "email": "aziza@ravilo.uz",
                        "phone": "+998 90 123 45 67",
                        "avatar": service.url() + "/avatar.png" if service.served_avatar else ""}
                return self.answer(200, json.dumps({"user": user, "roles": ""}).encode())
            if method == "GetUsage":
                usage = {"slide": {"limit": "10", "used": "4"}, "referat": {"limit": "3", "used": "3"},
                         "dissertation": {"limit": "-1", "used": "2"}}
                return self.answer(200, json.dumps({"usage": usage}).encode())
            if method == "ListDevices":
                current = body.get("currentDeviceId")
                rows = [{"deviceId": current if d == "pc-2" else d, "name": {"pc-1": "Office PC", "pc-2": "aziza-laptop",
                                                                              "pc-3": ""}[d],
                         "os": "linux", "lastSeenAt": "2026-12-2%sT10:00:00Z" % d[-1], "current": d == "pc-2"}
                        for d in service.devices]
                return self.answer(200, json.dumps({"devices": rows, "limit": 3}).encode())
            if method == "RemoveDevice":
                service.devices = [d for d in service.devices if d != body.get("deviceId")]
                return self.answer(200, b"{}")
            answers = {"ok": (200, b"{}"),
                       "wrong": (403, b'{"code":"permission_denied","message":"wrong password"}'),
                       "reauth": (400, b'{"code":"failed_precondition","message":"reauthentication_required"}'),
                       "expired": (401, b'{"code":"unauthenticated","message":"token expired"}')}
            self.answer(*answers[service.deletion])

        handler.do_POST = do_POST

    def count(self, method):
        return len([c for c in self.calls if c[0] == method])


def device_id(home):
    path = os.path.join(home, "data", "ravilo-rovidiz", "device_id")
    xt.wait_until(lambda: os.path.exists(path), 30, "the device id")
    with open(path) as f:
        return f.read().strip()


def layout(home, service, dark, language="en", recent=()):
    env = signin.layout(home, service, dark)
    config = os.path.join(home, "config", "ravilo-rovidiz")
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\ndark_mode = %s\nrecent = %s\n" % ("true" if dark else "false", json.dumps(list(recent))))
    settings = os.path.join(config, "settings.toml")
    with open(settings) as f:
        text = f.read()
    with open(settings, "w") as f:
        f.write(text.replace('ui_language = "en"', 'ui_language = "%s"' % language))
    return env


class Window(signin.Window):
    def sign_in(self):
        self.click_until("header.sign_in", lambda: self.find("login.email"), "the sign-in dialog")
        self.type_into("login.email", "aziza@ravilo.uz")
        self.type_into("login.password", "right", masked=True)
        self.click_until("login.submit", lambda: self.find("header.avatar"), "the signed-in header")

    def menu(self, item):
        self.click_until("header.avatar", lambda: self.find(item), "the account menu")

    def profile(self):
        self.menu("account.menu.profile")
        self.click_until("account.menu.profile", lambda: self.find("profile.name"), "the profile")

    def resize(self, width, height):
        self.display.run(["xdotool", "windowsize", self.window, str(width), str(height)])

        def done():
            out = self.display.run(["xdotool", "getwindowgeometry", self.window]).stdout
            return "Geometry: %dx%d" % (width, height) in out
        xt.wait_until(done, 10, "the window at %dx%d" % (width, height))
        time.sleep(0.5)


def start(home, program, service, outdir, name, dark=False, language="en", recent=(), window_manager=True):
    display = xt.Display(window_manager=window_manager)
    probes = os.path.join(outdir, name + "-probes.json")
    if os.path.exists(probes):
        os.remove(probes)
    env = dict(layout(home, service, dark, language, recent), RAVILO_TEST_PROBES=probes)
    app = xt.Program(display, program, env)
    return display, app, Window(display, probes, outdir)


def centre_pixel(window, shot, ident):
    r = window.rect(ident)
    return xt.pixel(os.path.join(window.outdir, shot), int((r[0] + r[2]) / 2), int(r[1] + (r[3] - r[1]) * 0.2))


def profile_case(program, outdir):
    for dark in (False, True):
        suffix = "-dark" if dark else ""
        with tempfile.TemporaryDirectory() as home:
            service = Service(signin.avatar_png(home), served_avatar=dark)
            display, app, window = start(home, program, service, outdir, "profile" + suffix, dark)
            try:
                window.sign_in()
                window.menu("account.menu.profile")
                xt.check(window.find("account.menu.delete") and window.find("account.menu.sign_out"), "the menu's items")
                window.shot_until("account-menu%s.png" % suffix, "account.menu.profile")
                window.click_until("account.menu.profile", lambda: window.find("profile.name"), "the profile")
                xt.wait_until(lambda: window.find("devices.row.2.name"), 30, "three devices")
                xt.wait_until(lambda: window.find("profile.usage.slide.value"), 30, "the usage card")
                mine = device_id(home)
                listed = [c[1] for c in service.calls if c[0] == "ListDevices"]
                xt.check(listed and listed[0] == {"currentDeviceId": mine}, "the list request %s" % listed)
                xt.check(window.label("profile.name") == "Aziza Karimova", window.label("profile.name"))
                xt.check(window.label("devices.row.1.this") == "This computer", "this computer's row")
                xt.check(window.find("devices.row.1.remove") is None, "no Remove on this computer")
                xt.check(window.label("devices.row.2.name") == "Unnamed computer", window.label("devices.row.2.name"))
                xt.check(window.label("profile.usage.referat.value") == "3 of 3", "the usage text")
                xt.check(window.label("profile.usage.dissertation.value") == "2 \u00b7 unlimited", "unlimited")
                if dark:
                    xt.wait_until(lambda: window.label("profile.avatar") == "picture", 30, "the served picture")
                window.shot_until("profile-devices%s.png" % suffix, "devices.row.2.name")
                got = centre_pixel(window, "profile-devices%s.png" % suffix, "profile.avatar")
                want = (0x16, 0xA3, 0x4A) if dark else (0x7C, 0x3A, 0xED)
                xt.check(xt.near(got, want, 12), "the avatar disc is %s, want %s" % (got, want))

                window.click_until("devices.row.0.remove", lambda: window.find("devices.row.2.name") is None,
                                   "the list of two")
                removed = [c[1] for c in service.calls if c[0] == "RemoveDevice"]
                xt.check(removed == [{"deviceId": "pc-1"}], "the removal body %s" % removed)
                xt.check(window.label("devices.usage") == "2 of 3 devices in use", window.label("devices.usage"))

                window.click_until("profile.sign_out", lambda: window.find("profile.sign_in"), "the signed-out card")
                window.shot_until("profile-signed-out%s.png" % suffix, "profile.sign_in")
            finally:
                app.stop()
                display.close()
                service.close()


def deletion_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        data = os.path.join(home, "data", "ravilo-rovidiz")
        cache = os.path.join(home, "cache", "ravilo-rovidiz")
        outside = os.path.join(home, "outside")
        for folder in (os.path.join(cache, "print"), os.path.join(data, "offline", "uz-en"), outside):
            os.makedirs(folder)
        files = {"history": os.path.join(data, "translate_history.toml"),
                 "model": os.path.join(data, "offline", "uz-en", "model.bin"),
                 "deck": os.path.join(cache, "print", "deck.pptx"),
                 "thumbs": os.path.join(cache, "thumbs.bin"),
                 "letter": os.path.join(home, "letter.docx"),
                 "precious": os.path.join(outside, "precious.txt")}
        for path in files.values():
            with open(path, "w") as f:
                f.write("x")
        os.symlink(outside, os.path.join(cache, "outside-link"))
        service = Service(signin.avatar_png(home), served_avatar=False)
        display, app, window = start(home, program, service, outdir, "deletion",
                                     recent=(files["deck"], files["letter"]))
        try:
            window.sign_in()
            window.menu("account.menu.delete")
            window.click_until("account.menu.delete", lambda: window.find("deletion.confirm"), "the deletion dialog")
            xt.check(window.find("profile.name"), "the dialog opens over the profile")
            xt.check(not window.find("deletion.delete")["enabled"], "Delete waits for the confirmation")
            window.click_until("deletion.confirm", lambda: window.find("deletion.delete")["enabled"], "the confirmation")
            window.type_into("deletion.password", "wrong", masked=True)
            window.shot_until("deletion-confirm.png", "deletion.delete")

            service.deletion = "wrong"
            window.click_until("deletion.delete", lambda: window.find("deletion.outcome"), "the outcome line")
            xt.check(window.label("deletion.outcome").endswith("Wrong password."), window.label("deletion.outcome"))
            window.click_until("deletion.password.reveal", lambda: window.find("deletion.password.reveal"), "reveal")
            xt.check(window.label("deletion.password") == "", "the emptied field: %r" % window.label("deletion.password"))
            window.shot_until("deletion-wrong-password.png", "deletion.outcome")

            service.deletion = "reauth"
            window.click_until("deletion.delete", lambda: window.find("deletion.sign_in_again"), "Sign in again")
            # Signing in again keeps the deletion dialog, to be confirmed once more.
            window.click_until("deletion.sign_in_again", lambda: window.find("login.email"), "the sign-in dialog")
            window.type_into("login.email", "aziza@ravilo.uz")
            window.type_into("login.password", "right", masked=True)
            window.click_until("login.submit", lambda: window.find("login.email") is None, "the sign-in to close")
            xt.check(window.find("deletion.confirm") and window.find("header.avatar"), "the dialog stays, signed in")

            service.deletion = "expired"
            window.type_into("deletion.password", "mine")
            before = service.count("DeleteAccount")
            window.click_until("deletion.delete",
                               lambda: service.count("DeleteAccount") >= before + 2 and not window.find("deletion.spinner")
                               and "expired" in (window.label("deletion.outcome") or ""), "the expired sign-in")
            xt.check(window.find("deletion.sign_in_again"), "Sign in again after an expired sign-in")
            xt.check(window.label("deletion.password") == "mine", "the password is kept")
            xt.check(all(os.path.exists(p) for p in files.values()), "nothing removed")
            xt.check(window.find("header.avatar"), "still signed in")
            window.shot_until("deletion-expired.png", "deletion.outcome")

            service.deletion = "ok"
            window.click_until("deletion.delete", lambda: window.find("header.sign_in"), "signed out")
            toasts = [p["label"] for p in xt.read_probes(window.probes_file)["probes"] if p["id"].startswith("toast.")]
            xt.check("Your account has been deleted." in toasts, "the toast: %s" % toasts)
            xt.check(window.find("profile.sign_in"), "the signed-out profile")
            for gone in ("history", "deck", "thumbs"):
                xt.check(not os.path.exists(files[gone]), gone + " is gone")
            for kept in ("model", "letter", "precious"):
                xt.check(os.path.exists(files[kept]), kept + " is kept")
            xt.check(os.listdir(cache) == [], "the cache is empty: %s" % os.listdir(cache))
            xt.check(os.path.exists(os.path.join(home, "config", "ravilo-rovidiz", "settings.toml")), "settings kept")
            with open(os.path.join(home, "config", "ravilo-rovidiz", "ui_state.toml")) as f:
                state = f.read()
            xt.check("deck.pptx" not in state and "letter.docx" in state, "the recent list: " + state)
            window.shot_until("deletion-done.png", "profile.sign_in")
        finally:
            app.stop()
            display.close()
            service.close()


def languages_case(program, outdir):
    for language in ("uz", "kaa", "ru", "en"):
        with tempfile.TemporaryDirectory() as home:
            service = Service(signin.avatar_png(home), served_avatar=False)
            display, app, window = start(home, program, service, outdir, "profile-" + language, language=language,
                                         window_manager=False)
            try:
                window.resize(900, 620)
                window.sign_in()
                window.profile()
                xt.wait_until(lambda: window.find("devices.row.2.name"), 30, "three devices")
                window.shot_until("profile-%s.png" % language, "devices.row.2.name")
                window.menu("account.menu.delete")
                window.click_until("account.menu.delete", lambda: window.find("deletion.confirm"), "the dialog")
                window.shot_until("deletion-%s.png" % language, "deletion.delete")
            finally:
                app.stop()
                display.close()
                service.close()


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    {"profile": profile_case, "deletion": deletion_case, "languages": languages_case}[case](program, outdir)
    print("ok")


if __name__ == "__main__":
    main()
