#!/usr/bin/env python3
"""The shell in a private Xvfb: shell_test.py CASE PROGRAM OUTDIR PDFIUM.

first_start: the welcome and the home screen in Uzbek, Russian and Karakalpak,
light and dark; "Русский" in the welcome switches at once.
handover: a second launch with a PDF hands it to the running window and exits.
quit_guard: a window-manager close while the editor holds unsaved changes.
typing: 40 characters typed a millisecond apart reach the translate pane whole.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_test import (Display, Failure, ProbedWindow, Program, check, close_window, find_probe, near,  # noqa: E402
                       pixel, read_probes, wait_until, write_pdf, PANEL_POINT)

LOCALES = {"uz": "uz_UZ.UTF-8", "ru": "ru_RU.UTF-8", "kaa": "kaa_UZ.UTF-8"}
# The home screen's title in each language, and the welcome's in Russian.
HOME_TITLE = {"uz": "Bosh sahifa", "ru": "Главная", "kaa": "Bas bet"}


def layout(home):
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache")}


def data_dir(home):
    return os.path.join(home, "data", "ravilo-rovidiz")


def onboarded(home):
    """A layout whose first-run welcome is done."""
    os.makedirs(os.path.join(home, "config", "ravilo-rovidiz"))
    with open(os.path.join(home, "config", "ravilo-rovidiz", "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")


def fresh(path):
    if os.path.exists(path):
        os.remove(path)
    return path


def label(probes_file, ident):
    p = find_probe(read_probes(probes_file), ident)
    return p["label"] if p else None


def grab(display, path):
    check(display.run(["import", "-window", "root", path]).returncode == 0, "import failed")
    print("screenshot:", path)
    return path


def grab_until(display, path, fill, what):
    """A screen grab whose panel shows `fill`: the probes of a frame are written
    before it reaches the screen, which a busy machine can delay."""
    def shown():
        return near(pixel(grab(display, path), *PANEL_POINT), fill)
    try:
        wait_until(shown, 10, what)
    except Failure:
        raise Failure("%s: the panel is %s" % (what, pixel(path, *PANEL_POINT)))
    return path


def first_start_case(program, outdir):
    display = Display(window_manager=True)
    try:
        for code, lang in LOCALES.items():
            with tempfile.TemporaryDirectory() as home:
                probes_file = fresh(os.path.join(outdir, "shell-%s-probes.json" % code))
                # A machine without the set-up's PDFium, so the banner shows.
                env = dict(layout(home), LANG=lang, LC_ALL=lang, RAVILO_TEST_PROBES=probes_file,
                           RAVILO_TEST_NO_SETUP_PDFIUM="1")
                app = Program(display, program, env)
                try:
                    wait_until(lambda: label(probes_file, "welcome.title"), 60, "the welcome dialog")
                    # The window manager maps and sizes the window after its first frames.
                    wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 30,
                               "the window titled from app.title")
                    window = ProbedWindow(display, probes_file, outdir)
                    time.sleep(1)
                    grab(display, os.path.join(outdir, "shell-%s-welcome.png" % code))
                    if code == "uz":
                        before = label(probes_file, "welcome.title")
                        window.click_until("welcome.locale.ru", lambda: label(probes_file, "welcome.title") != before,
                                           "the welcome to turn Russian")
                        check(label(probes_file, "welcome.title") == "Добро пожаловать в Ravilo Rovidiz",
                              "welcome in Russian reads %r" % label(probes_file, "welcome.title"))
                        window.click_until("welcome.locale.uz", lambda: label(probes_file, "welcome.title") == before,
                                           "the welcome to turn Uzbek again")
                    window.click_until("welcome.start", lambda: label(probes_file, "welcome.title") is None,
                                       "the welcome to close")
                    got = label(probes_file, "header.title")
                    check(got == HOME_TITLE[code], "%s: header reads %r" % (code, got))
                    for ident in ("rail.home", "home.drop", "home.quick_actions", "home.recent", "side_panel"):
                        check(find_probe(read_probes(probes_file), ident), "%s: no %s" % (code, ident))
                    light = grab_until(display, os.path.join(outdir, "shell-%s-light.png" % code), (245, 246, 248),
                                       "light panel fill")
                    # The PDF-component banner across the top follows the theme too, right of its last button.
                    later = find_probe(read_probes(probes_file), "pdfium.later")["rect"]
                    banner = (int(later[2]) + 24, int((later[1] + later[3]) / 2))
                    check(near(pixel(light, *banner), (245, 246, 248)), "light banner fill")
                    window.click_until("rail.theme", lambda: label(probes_file, "rail.theme") == "\ue472",
                                       "the dark theme")
                    dark = grab_until(display, os.path.join(outdir, "shell-%s-dark.png" % code), (18, 20, 25),
                                      "dark panel fill")
                    check(near(pixel(dark, *banner), (18, 20, 25)), "dark banner fill %s" % (pixel(dark, *banner),))
                    close_window(display)
                    check(app.process.wait(30) == 0, "exit status after a close")
                finally:
                    app.stop()
    finally:
        display.close()


def one_page_pdf(path):
    """A valid one-page PDF, its cross-reference table counted here."""
    objects = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
               b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]>>"]
    write_pdf(path, objects)


def handover_case(program, outdir, pdfium):
    display = Display(window_manager=True)
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        # The PDF library where the program keeps the one it downloads.
        os.makedirs(os.path.join(data_dir(home), "pdfium"))
        shutil.copy(pdfium, os.path.join(data_dir(home), "pdfium"))
        pdf = os.path.join(home, "paper.pdf")
        one_page_pdf(pdf)
        probes_file = fresh(os.path.join(outdir, "shell-handover-probes.json"))
        env = dict(layout(home), LANG="en_US.UTF-8", RAVILO_TEST_PROBES=probes_file)
        app = Program(display, program, env)
        try:
            wait_until(lambda: label(probes_file, "header.title"), 60, "the first frame")
            started = time.monotonic()
            second = subprocess.run([program, pdf], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True, timeout=20)
            check(second.returncode == 0, "the second launch ended with %d: %s" % (second.returncode, second.stderr))
            check(time.monotonic() - started < 10, "the hand-over took too long")
            wait_until(lambda: "paper.pdf" in (label(probes_file, "viewer-status-file") or ""), 10,
                       "the viewer to show the file")
            check(app.process.poll() is None, "the running window ended")
            close_window(display)
            check(app.process.wait(30) == 0, "exit status after a close")
            with open(os.path.join(data_dir(home), "logs", "app.log"), encoding="utf-8") as f:
                log = f.read()
            check("INFO session started v0.2.14" in log, "app.log: " + log)
            check("INFO session ended" in log, "app.log: " + log)
            check(not os.path.exists(os.path.join(data_dir(home), "session.lock")), "session.lock is left")
        finally:
            app.stop()
            display.close()


def quit_guard_case(program, outdir):
    """A text typed into the editor holds a window manager's close at the quit guard: Cancel keeps the window,
    Quit ends the program and the file keeps its bytes."""
    display = Display(window_manager=True)
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        notes = os.path.join(home, "notes.txt")
        with open(notes, "wb") as f:
            f.write(b"Salom dunyo\n")
        probes_file = fresh(os.path.join(outdir, "shell-guard-probes.json"))
        env = dict(layout(home), LANG="en_US.UTF-8", RAVILO_TEST_PROBES=probes_file)
        app = Program(display, program, env, [notes])
        try:
            wait_until(lambda: label(probes_file, "header.title"), 60, "the first frame")
            wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 30, "the window to be managed")
            window = ProbedWindow(display, probes_file, outdir)

            def body():
                found = window.find("editor.body")
                return json.loads(found["label"]) if found else {}

            wait_until(lambda: body().get("file") == "notes.txt", 60, "the text in the editor")
            window.aim("editor.body")
            display.run(["xdotool", "windowfocus", "--sync", window.window])
            check(display.run(["xdotool", "click", "1"]).returncode == 0, "xdotool failed")
            check(display.run(["xdotool", "type", "--delay", "60", "abc"]).returncode == 0, "xdotool failed")
            wait_until(lambda: body().get("dirty"), 30, "the typed text")
            close_window(display)
            wait_until(lambda: find_probe(read_probes(probes_file), "quit_guard.cancel"), 30, "the quit guard")
            time.sleep(0.5)
            grab(display, os.path.join(outdir, "shell-quit-guard.png"))
            window.click_until("quit_guard.cancel", lambda: find_probe(read_probes(probes_file), "quit_guard.cancel") is None,
                               "the guard to close")
            # Long enough for a close that Cancel let through to end the program.
            time.sleep(0.5)
            check(app.process.poll() is None, "Cancel closed the window")
            close_window(display)
            wait_until(lambda: find_probe(read_probes(probes_file), "quit_guard.quit"), 30, "the guard again")
            window.click_until("quit_guard.quit", lambda: app.process.poll() is not None, "the program to end after Quit")
            check(app.process.wait(30) == 0, "exit status after Quit")
        finally:
            app.stop()
            display.close()
        with open(notes, "rb") as f:
            check(f.read() == b"Salom dunyo\n", "Quit without saving changed the file")


def typing_case(program, outdir):
    display = Display(window_manager=True)
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        probes_file = fresh(os.path.join(outdir, "shell-typing-probes.json"))
        env = dict(layout(home), LANG="en_US.UTF-8", RAVILO_TEST_PROBES=probes_file)
        app = Program(display, program, env)
        try:
            wait_until(lambda: label(probes_file, "header.title"), 60, "the first frame")
            wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 30, "the window to be managed")
            window = ProbedWindow(display, probes_file, outdir)
            window.click_until("rail.translate", lambda: window.find("##input"), "the translate screen")
            window.click_until("##input", lambda: window.find("##input")["focused"], "the input's focus")
            text = "Salom dunyo 0123456789 abcdefghij KLMNOP"
            check(len(text) == 40, "the text is %d characters" % len(text))
            check(display.run(["xdotool", "type", "--delay", "1", "--window", window.window, text]).returncode == 0,
                  "xdotool failed")
            try:
                wait_until(lambda: window.label("##input") == text, 20, "the typed text")
            except Failure:
                raise Failure("the pane holds %r" % window.label("##input"))
            window.shot("shell-typing.png")
            close_window(display)
            check(app.process.wait(30) == 0, "exit status after a close")
        finally:
            app.stop()
            display.close()


def main():
    case, program, outdir, pdfium = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    os.makedirs(outdir, exist_ok=True)
    if case == "handover":
        handover_case(program, outdir, pdfium)
    else:
        {"first_start": first_start_case, "quit_guard": quit_guard_case, "typing": typing_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main()
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
