#!/usr/bin/env python3
"""Notifications in the real program under a private Xvfb, against a loopback
service: notifications_xvfb_test.py PROGRAM OUTDIR.

The service lists three notifications: a critical one, one with an https link
and one with a javascript: link. The critical notice shows first; its Open
reaches the xdg-open stand-in and Close dismisses it. The bell shows 3 unread;
a click opens the list and writes the read mark to ui_state.toml; Open on the
https entry reaches the stand-in, the javascript: entry offers no Open.
Screenshots: notif-critical.png, notif-bell.png, notif-list.png.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

FEED = {"notifications": [
    {"id": "7", "title": "Service window tonight", "body": "Sign-in is paused from 23:00 to 23:30.",
     "url": "https://ravilo.uz/status", "level": "critical", "createdAt": "2026-12-27T20:00:00Z"},
    {"id": 6, "title": "Karakalpak pack updated", "body": "Better recognition of Cyrillic scans.",
     "url": "https://ravilo.uz/news/6", "level": "info", "createdAt": "2026-12-20T09:00:00Z"},
    {"id": 5, "title": "A tip", "body": "", "url": "javascript:alert(1)", "createdAt": "2026-12-01"},
]}


def layout(home, service):
    config = os.path.join(home, "config", "ravilo-rovidiz")
    os.makedirs(config)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        f.write('ui_language = "en"\n\n[account]\napi_base_url = "%s"\n'
                '\n[offline]\nmodels_url = "http://127.0.0.1:9/models"\n' % service.url())
    bin_dir = xt.recording_tools(home, ("xdg-open", "notify-send"))
    return xt.home_env(home, bin_dir)


class Window(xt.ProbedWindow):
    def shot_until(self, name, ident):
        self.wait(ident)
        time.sleep(0.5)
        self.shot(name)


def main():
    program, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        service = xt.ProcedureService({"ListNotifications": FEED})
        display = xt.Display(window_manager=True)
        probes = os.path.join(outdir, "notif-probes.json")
        if os.path.exists(probes):
            os.remove(probes)
        app = xt.Program(display, program, dict(layout(home, service), RAVILO_TEST_PROBES=probes))
        window = Window(display, probes, outdir)
        try:
            # The critical notice comes first and holds the window.
            xt.wait_until(lambda: window.label("critical.entry.title") == "Service window tonight", 60,
                          "the critical notice")
            window.shot_until("notif-critical.png", "critical.close")
            window.click("critical.entry.open")
            xt.wait_until(lambda: xt.recorded(home, "xdg-open") == ["https://ravilo.uz/status"], 20,
                          "the notice's link to open")
            xt.check(window.find("critical.close"), "Open leaves the notice on screen")
            window.click_until("critical.close", lambda: window.find("critical.close") is None, "the notice to close")

            # The bell counts all three as unread; a click lists them and marks them read.
            xt.wait_until(lambda: window.label("notifications.bell") == "\uE5E8 3", 20, "three unread on the bell")
            window.shot_until("notif-bell.png", "notifications.bell")
            window.click_until("notifications.bell", lambda: window.find("notifications.0.title"), "the list")
            xt.wait_until(lambda: window.label("notifications.bell") == "\uE0CE", 20, "the bell to read 0")
            state = os.path.join(home, "config", "ravilo-rovidiz", "ui_state.toml")
            xt.wait_until(lambda: "last_read = 7" in open(state).read(), 20, "the read mark in ui_state.toml")
            window.shot_until("notif-list.png", "notifications.2.title")
            titles = [window.label("notifications.%d.title" % n) for n in range(3)]
            xt.check(titles == ["Service window tonight", "Karakalpak pack updated", "A tip"], "list %s" % titles)
            xt.check(window.find("notifications.2.open") is None, "a javascript: link offers no Open")
            window.click("notifications.1.open")
            xt.wait_until(lambda: xt.recorded(home, "xdg-open")[-1:] == ["https://ravilo.uz/news/6"], 20,
                          "the entry's link to open")
            time.sleep(1)
            opened = xt.recorded(home, "xdg-open")
            xt.check(all(url.startswith("https://") for url in opened), "only https opened: %s" % opened)
            xt.check(service.calls["ListNotifications"] >= 1, "the feed was asked")
        finally:
            app.stop()
            display.close()
            service.close()


if __name__ == "__main__":
    main()
    print("ok")
