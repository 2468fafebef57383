#!/usr/bin/env python3
"""The spelling panel in a private Xvfb: spell_xvfb_test.py PROGRAM OUTDIR.

An onboarded English user with spelling off opens the models screen. The
switch turns spelling on (and settings.toml says so); a dictionary of a cached
catalog is installed from a loopback file server, showing its progress, then
its size; its radio button makes it the spelling language; a pair named
pair.AFF and pair.DIC is imported through a real zenity dialog into the
Karakalpak row; the downloaded dictionary is removed again."""
import hashlib
import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

AFF = "SET UTF-8\nTRY aeiou\nSFX L Y 1\nSFX L 0 lar .\n"
DIC = "3\no\u02BBzbek/L\nma\u02BCno/L\ntog\u02BB\n"


class Files(http.server.BaseHTTPRequestHandler):
    hits = {}
    slow = threading.Event()  # set: the word list arrives after two seconds

    def do_GET(self):
        Files.hits[self.path] = Files.hits.get(self.path, 0) + 1
        body = {"/tt.aff": AFF, "/tt.dic": DIC}.get(self.path)
        if body is None:
            self.send_error(404)
            return
        if self.path == "/tt.dic" and Files.slow.is_set():
            time.sleep(2.0)
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def sha(text):
    return hashlib.sha256(text.encode()).hexdigest()


def layout(home, port):
    config = os.path.join(home, "config", "ravilo-rovidiz")
    tessdata = os.path.join(home, "data", "ravilo-rovidiz", "tessdata")
    os.makedirs(config)
    os.makedirs(tessdata)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        f.write('ui_language = "en"\n\n[account]\napi_base_url = "http://127.0.0.1:9"\n'
                '\n[offline]\nmodels_url = "http://127.0.0.1:9/models"\n'
                '\n[models]\ncatalog_url = "http://127.0.0.1:9/catalog.toml"\n'
                '\n[spelling]\nenabled = false\n')
    url = "http://127.0.0.1:%d" % port
    with open(os.path.join(tessdata, "catalog.toml"), "w") as f:
        f.write('[[dictionaries]]\ncode = "tt"\nname = "Sinov lugʻati"\napostrophes = "uzbek"\n'
                '[dictionaries.source]\naff_url = "%s/tt.aff"\ndic_url = "%s/tt.dic"\naff_sha256 = "%s"\n'
                'dic_sha256 = "%s"\nsize = %d\nlicense = "GPL-3.0"\nlicense_url = "https://example.org/l"\n'
                'author = "Sinov mualliflari"\n' % (url, url, sha(AFF), sha(DIC), len(AFF) + len(DIC)))
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8", "GTK_A11Y": "none", "NO_AT_BRIDGE": "1"}


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def open_models(window):
    window.click_until("rail.settings", lambda: window.find("tabs.0"), "the settings tabs")
    for n in range(8):
        tab = window.find("tabs.%d" % n)
        if tab and (tab.get("label") or "").endswith(" Models"):
            window.click_until("tabs.%d" % n, lambda: window.find("spell.enabled"), "the spelling panel")
            return
    raise xt.Failure("no tab of the models screen")


def pick_all_files(display):
    """In the zenity dialog: the working folder from its side bar (the third
    place, below Home and Desktop), every file of it, accept. Offsets are from
    the position xdotool reports, which lies outside GTK's drawn frame."""
    dialog = xt.wait_until(
        lambda: display.run(["xdotool", "search", "--onlyvisible", "--class", "zenity"]).stdout.split(), 20,
        "the zenity dialog")[-1]
    time.sleep(1.0)
    display.run(["xdotool", "windowactivate", "--sync", dialog])
    geometry = dict(line.split("=") for line in
                    display.run(["xdotool", "getwindowgeometry", "--shell", dialog]).stdout.split())
    left, top = int(geometry["X"]), int(geometry["Y"])

    def click(x, y):
        display.run(["xdotool", "mousemove", str(left + x), str(top + y), "click", "1"])
        time.sleep(0.8)
    click(54, 116)
    click(304, 64)
    display.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"])
    time.sleep(0.5)
    display.run(["xdotool", "key", "Return"])


def main():
    program, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Files)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = xt.temp_dir("ravilo-spell-xvfb-")
    home = os.path.join(work, "home")
    env = layout(home, server.server_address[1])
    picked = os.path.join(work, "picked")
    os.makedirs(picked)
    with open(os.path.join(picked, "pair.AFF"), "w") as f:
        f.write(AFF)
    # The dialog's filter lists *.dic and *.DIC; the unit tests take other mixes.
    with open(os.path.join(picked, "pair.DIC"), "w") as f:
        f.write(DIC)
    settings = os.path.join(home, "config", "ravilo-rovidiz", "settings.toml")
    probes_file = os.path.join(outdir, "spell-probes.json")
    if os.path.exists(probes_file):
        os.remove(probes_file)
    env["RAVILO_TEST_PROBES"] = probes_file
    display = xt.Display(window_manager=True)
    app = xt.spawn([program], env=dict(display.env, **env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   cwd=picked)
    try:
        window = xt.ProbedWindow(display, probes_file, outdir)
        open_models(window)
        xt.check(not window.find("spell.enabled")["selected"], "spelling starts on")
        xt.check(window.find("spell.row.kaa.import"), "the Karakalpak row offers no import")
        xt.check(window.find("spell.row.tt.install"), "the cached catalog's row offers no install")
        window.shot("spell-panel.png")

        window.click_until("spell.enabled", lambda: window.find("spell.enabled")["selected"], "spelling on")
        xt.wait_until(lambda: "enabled = true" in read(settings), 10, "settings.toml to turn spelling on")

        Files.slow.set()
        window.click_until("spell.row.tt.install", lambda: window.find("spell.row.tt.cancel"), "the download")
        window.shot("spell-panel-installing.png")
        xt.check(window.find("spell.row.tt.bar"), "no progress bar while downloading")
        xt.wait_until(lambda: window.find("spell.row.tt.remove"), 30, "the installed dictionary")
        xt.check(Files.hits.get("/tt.aff") == 1 and Files.hits.get("/tt.dic") == 1, "hits %r" % Files.hits)
        xt.check(window.find("spell.row.tt.author"), "the installed row names no author")

        window.click_until("spell.row.tt.use", lambda: window.find("spell.row.tt.use")["selected"], "tt chosen")
        xt.wait_until(lambda: 'language = "tt"' in read(settings), 10, "settings.toml to name tt")

        window.click("spell.row.kaa.import")
        pick_all_files(display)
        xt.wait_until(lambda: window.find("spell.row.kaa.remove"), 30, "the imported dictionary")
        xt.check(window.label("spell.row.kaa.imported") == "Imported", "the row does not say Imported")
        spelling = os.path.join(home, "data", "ravilo-rovidiz", "spelling")
        xt.check(sorted(os.listdir(os.path.join(spelling, "kaa"))) == ["kaa.aff", "kaa.dic"],
                 "kaa holds %r" % os.listdir(os.path.join(spelling, "kaa")))
        window.shot("spell-panel-imported.png")

        window.click_until("spell.row.tt.remove", lambda: window.find("spell.row.tt.install"), "the removal")
        xt.check(not os.path.exists(os.path.join(spelling, "tt", "tt.dic")), "tt.dic is still there")
        window.shot("spell-panel-removed.png")
    finally:
        app.terminate()
        app.wait(10)
        display.close()
        server.shutdown()


if __name__ == "__main__":
    try:
        main()
    except xt.Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
