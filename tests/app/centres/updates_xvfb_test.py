#!/usr/bin/env python3
"""The update notice in the real program under a private Xvfb:
updates_xvfb_test.py PROGRAM OUTDIR.

A loopback service answers Heartbeat naming 0.3.0, and a file server serves the
release manifest. The heartbeat starts an automatic check, whose offer shows
the notice with the version and the size (update-notice.png); Download hands
the asset's https address to the xdg-open stand-in; Dismiss records the
release. The next start checks on its own and stays silent; a manual check
offers the release again, and with a file: asset Download opens the download
page instead. With the file server down and no models, a manual check says
the servers are unreachable (update-unreachable.png). A manifest server that
takes the connection and never answers leaves the check pending: closing the
window still ends the program at once.
"""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

ASSET = "https://example.org/rovidiz/setup-0.3.0.exe"
PAGE = "https://ravilo.uz/download"
UNREACHABLE = "Could not check for updates. Check your internet connection."


class Files(xt.LoopbackService):
    def __init__(self):
        self.asset = ASSET
        self.gets = 0
        super().__init__(lambda *_: (404, b""), self.get)

    def get(self, path):
        if path != "/rovidiz/latest.json":
            return 404, b"", "text/plain"
        self.gets += 1
        manifest = {"version": "0.3.0", "min_supported_version": "0.2.0", "notes": "Faster recognition.",
                    "assets": {"windows-x64": {"url": self.asset, "sha256": "ab" * 32, "size": 48 * 1024 * 1024}}}
        return 200, json.dumps(manifest).encode(), "application/json"


def layout(home, service, files):
    config = os.path.join(home, "config", "ravilo-rovidiz")
    data = os.path.join(home, "data", "ravilo-rovidiz")
    os.makedirs(config)
    os.makedirs(data)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        f.write('ui_language = "en"\n\n[account]\napi_base_url = "%s"\n'
                '\n[updates]\nmanifest_url = "%s/rovidiz/latest.json"\ndownload_page = "%s"\n'
                '\n[notifications]\nenabled = false\n'
                '\n[offline]\nmodels_url = "http://127.0.0.1:9/models"\n' % (service.url(), files.url(), PAGE))
    # Checked a moment ago: only the heartbeat starts the first check.
    with open(os.path.join(data, "updates.toml"), "w") as f:
        f.write("last_check = %d\n" % int(time.time()))
    bin_dir = xt.recording_tools(home, ("xdg-open", "notify-send"))
    return xt.home_env(home, bin_dir), os.path.join(data, "updates.toml")


def read(path):
    with open(path) as f:
        return f.read()


class Window(xt.ProbedWindow):
    def toast(self, text):
        return any(self.label("toast.%d" % n) == text for n in range(4))


def start(display, program, env, probes, outdir):
    if os.path.exists(probes):
        os.remove(probes)
    app = xt.Program(display, program, dict(env, RAVILO_TEST_PROBES=probes))
    return app, Window(display, probes, outdir)


def main():
    program, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        service, files = xt.ProcedureService({"Heartbeat": {"ok": True, "latestVersion": "0.3.0"}}), Files()
        env, ledger = layout(home, service, files)
        probes = os.path.join(outdir, "updates-probes.json")
        display = xt.Display(window_manager=True)
        app = None
        try:
            # 1. The heartbeat names a newer version: an automatic check offers it.
            app, window = start(display, program, env, probes, outdir)
            xt.wait_until(lambda: window.label("updates.app") == "Ravilo Rovidiz 0.3.0 is available", 60,
                          "the update notice")
            xt.check(service.calls["Heartbeat"] >= 1 and files.gets == 1, "one check after the heartbeat: %d" % files.gets)
            size = window.label("updates.app_size")
            xt.check(size == "48.0 MB", "the download size: %r" % size)
            time.sleep(0.5)
            window.shot("update-notice.png")
            window.click("updates.download")
            xt.wait_until(lambda: xt.recorded(home, "xdg-open") == [ASSET], 20, "the asset's address to open")
            xt.check(window.find("updates.app"), "Download leaves the notice")
            window.click_until("updates.dismiss", lambda: window.find("updates.app") is None, "the notice to go")
            xt.wait_until(lambda: 'dismissed_app = "0.3.0"' in read(ledger), 20, "the declined release in updates.toml")
            app.stop()

            # 2. A start a day later checks on its own and shows nothing.
            text = re.sub(r"last_check = \d+", "last_check = %d" % (int(time.time()) - 86400), read(ledger))
            with open(ledger, "w") as f:
                f.write(text)
            gets = files.gets
            app, window = start(display, program, env, probes, outdir)
            xt.wait_until(lambda: files.gets > gets and window.frame() > 0, 60, "the start-up check")
            time.sleep(3)
            xt.check(window.find("updates.app") is None, "an automatic check keeps a declined release quiet")

            # 3. Asked for, the same release is offered; a file: asset opens the download page.
            files.asset = "file:///C:/Users/Public/setup.exe"
            window.click_until("rail.version", lambda: window.find("updates.app"), "the notice on a manual check")
            xt.check(window.find("updates.app_size") is None, "no size without the asset")
            window.click("updates.download")
            xt.wait_until(lambda: xt.recorded(home, "xdg-open")[-1:] == [PAGE], 20, "the download page to open")
            window.click_until("updates.later", lambda: window.find("updates.app") is None, "Later to close it")

            # 4. The file server down and no models: unreachable.
            files.close()
            files.server.server_close()
            window.click_until("rail.version", lambda: window.toast(UNREACHABLE), "the unreachable toast")
            window.shot("update-unreachable.png")
            opened = xt.recorded(home, "xdg-open")
            xt.check(all(url.startswith("https://") for url in opened), "only https opened: %s" % opened)
            app.stop()

            # 5. A check that never gets an answer does not hold up the exit.
            stalled = socket.socket()
            stalled.bind(("127.0.0.1", 0))
            stalled.listen(8)
            stalled.setblocking(False)
            held = []

            def reached():
                try:
                    held.append(stalled.accept()[0])
                except BlockingIOError:
                    pass
                return held
            settings = os.path.join(home, "config", "ravilo-rovidiz", "settings.toml")
            text = read(settings).replace(files.url(), "http://127.0.0.1:%d" % stalled.getsockname()[1])
            with open(settings, "w") as f:
                f.write(text)
            app, window = start(display, program, env, probes, outdir)
            window.click_until("rail.version", reached, "the check to reach the stalled server")
            xt.close_window(display)
            try:
                # Well inside the fetch's own 20 s limit.
                app.process.wait(8)
            except subprocess.TimeoutExpired:
                raise xt.Failure("the program waited for the pending check to exit")
            for connection in held:
                connection.close()
            stalled.close()
        finally:
            if app:
                app.stop()
            display.close()
            service.close()


if __name__ == "__main__":
    main()
    print("ok")
