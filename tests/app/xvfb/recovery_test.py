#!/usr/bin/env python3
"""Crash traces and the recovery prompt in a private Xvfb:
recovery_test.py CASE PROGRAM CLI OUTDIR.

unclean: a program killed with SIGKILL leaves session.lock; the next start
warns before its start line and stores an unclean_exit report.
prompt: copies a killed run left are listed newest first with name and local
time; Restore writes "name (recovered).docx" beside the original with the
copy's text; Later keeps the rest for the next start, Escape puts it off too.
languages: the prompt at the window's smallest size in all four languages.
"""
import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_test import Display, Failure, ProbedWindow, Program, check, close_window, find_probe, read_probes, wait_until  # noqa: E402
from shell_test import data_dir, fresh, grab, label, layout, onboarded  # noqa: E402

SETTINGS = "ui_language = \"{}\"\n"


def settings(home, language):
    with open(os.path.join(home, "config", "ravilo-rovidiz", "settings.toml"), "w") as f:
        f.write(SETTINGS.format(language))


def start(display, program, home, probes_file):
    env = dict(layout(home), LANG="en_US.UTF-8", RAVILO_TEST_PROBES=probes_file, RAVILO_TEST_NO_SETUP_PDFIUM="1")
    app = Program(display, program, env)
    wait_until(lambda: label(probes_file, "header.title"), 60, "the first frame")
    return app


def log_lines(home):
    with open(os.path.join(data_dir(home), "logs", "app.log"), encoding="utf-8") as f:
        return [line.split(" ", 1)[1] for line in f.read().splitlines()]


def reports(home):
    out = []
    for path in sorted(glob.glob(os.path.join(data_dir(home), "crashes", "*.json"))):
        with open(path, encoding="utf-8") as f:
            out.append(json.load(f))
    return out


def settled(window):
    """A few frames after the probes read: a dialog is laid out in the frame after it changed."""
    before = window.frame()
    try:
        wait_until(lambda: window.frame() >= before + 2, 3, "frames after a change")
    except Failure:
        pass
    time.sleep(0.7)


def unclean_case(program, cli, outdir):
    display = Display(window_manager=True)
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        probes_file = fresh(os.path.join(outdir, "recovery-unclean-probes.json"))
        try:
            app = start(display, program, home, probes_file)
            marker = os.path.join(data_dir(home), "session.lock")
            check(os.path.exists(marker), "no session.lock while running")
            app.process.send_signal(signal.SIGKILL)
            app.process.wait(10)
            check(os.path.exists(marker), "SIGKILL removed session.lock")
            check(not reports(home), "a report before the next start")
            os.remove(probes_file)
            app = start(display, program, home, probes_file)
            lines = log_lines(home)
            starts = [i for i, line in enumerate(lines) if line.startswith("INFO session started v")]
            check(len(starts) == 2, "two start lines: %s" % lines)
            warn = lines.index("WARN previous session ended uncleanly")
            check(starts[0] < warn < starts[1], "the warning stands before the second start: %s" % lines)
            found = reports(home)
            check([r["kind"] for r in found] == ["unclean_exit"], "reports %s" % found)
            check(found[0]["version"] and found[0]["arch"] == "x86_64", "report %s" % found[0])
            close_window(display)
            check(app.process.wait(30) == 0, "exit status after a close")
            check(not os.path.exists(marker), "an orderly end keeps session.lock")
            check(log_lines(home)[-1] == "INFO session ended", "the last line is %s" % log_lines(home)[-1])
        finally:
            app.stop()
            display.close()


def make_docx(cli, folder, name, text):
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, name + ".txt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text + "\n")
    target = os.path.join(folder, name + ".docx")
    check(subprocess.run([cli, "doc", "convert", source, target], capture_output=True).returncode == 0,
          "ravilo-cli could not write " + target)
    os.remove(source)
    return target


def text_of(cli, docx):
    out = docx + ".txt"
    check(subprocess.run([cli, "doc", "convert", docx, out], capture_output=True).returncode == 0,
          "ravilo-cli could not read " + docx)
    with open(out, encoding="utf-8") as f:
        return f.read().strip()


def plant_copy(cli, home, stem, original, name, text, saved_at, session="4242-1"):
    """The two files of a copy that an earlier, killed run left."""
    folder = os.path.join(data_dir(home), "recovery")
    scratch = make_docx(cli, os.path.join(home, "scratch"), stem, text)
    os.makedirs(folder, exist_ok=True)
    os.replace(scratch, os.path.join(folder, stem + ".bin"))
    lines = ['key = "%s"' % (original or "untitled-docx"), 'name = "%s"' % name]
    if original:
        lines.append('original = "%s"' % original)
    lines += ['extension = "docx"', "saved_at = %d" % saved_at, 'app_version = "0.2.14"', 'session = "%s"' % session]
    with open(os.path.join(folder, stem + ".toml"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def prompt_case(program, cli, outdir):
    display = Display(window_manager=True)
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        settings(home, "en")
        docs = os.path.join(home, "docs")
        original = make_docx(cli, docs, "Report", "What the user saved last.")
        now = int(time.time())
        # Yesterday at 9:05 local time: within the 14 days a copy is kept.
        day = time.localtime(now - 86400)
        saved = time.mktime((day.tm_year, day.tm_mon, day.tm_mday, 9, 5, 0, 0, 0, -1))
        plant_copy(cli, home, "aaaaaaaaaaaaaaaa-1111111111111111", original, "Report.docx",
                   "Typed after the last save.", now - 60)
        plant_copy(cli, home, "bbbbbbbbbbbbbbbb-1111111111111111", None, "Untitled", "A new document.", int(saved))
        probes_file = fresh(os.path.join(outdir, "recovery-prompt-probes.json"))
        app = None
        try:
            app = start(display, program, home, probes_file)
            window = ProbedWindow(display, probes_file, outdir)
            wait_until(lambda: window.find("recovery.row.1.restore"), 30, "two rows")
            check(window.label("recovery.row.0.name") == "Report.docx", "newest first: %s" % window.label("recovery.row.0.name"))
            check(window.label("recovery.row.0.from") == docs, "the folder: %s" % window.label("recovery.row.0.from"))
            check(window.label("recovery.row.1.saved") == time.strftime("Last autosave: %d.%m.%Y 09:05", day),
                  "the time: %s" % window.label("recovery.row.1.saved"))
            check(window.label("recovery.row.1.from") == "New document, not saved yet", "the untitled row")
            settled(window)
            window.shot("recovery-prompt.png")
            window.click_until("recovery.row.0.restore", lambda: window.find("recovery.row.1.restore") is None,
                               "the restored row to go")
            restored = os.path.join(docs, "Report (recovered).docx")
            wait_until(lambda: os.path.exists(restored), 10, "the restored file")
            check(text_of(cli, restored) == "Typed after the last save.", "the restored text")
            check(text_of(cli, original) == "What the user saved last.", "the original changed")
            settled(window)
            window.shot("recovery-restored.png")
            window.click_until("recovery.later", lambda: window.find("recovery.later") is None, "Later to close the prompt")
            close_window(display)
            check(app.process.wait(30) == 0, "exit status after a close")
            # Later kept the untitled copy; Escape puts it off again.
            os.remove(probes_file)
            app = start(display, program, home, probes_file)
            window = ProbedWindow(display, probes_file, outdir)
            wait_until(lambda: window.find("recovery.row.0.restore"), 30, "the copy offered again")
            check(window.find("recovery.row.1.restore") is None, "only the untitled copy is left")
            window.aim("recovery.title")
            check(display.run(["xdotool", "key", "--window", window.window, "Escape"]).returncode == 0, "xdotool failed")
            wait_until(lambda: window.find("recovery.later") is None, 20, "Escape to put the prompt off")
            check(len(glob.glob(os.path.join(data_dir(home), "recovery", "*.toml"))) == 1, "Escape deleted a copy")
            close_window(display)
            check(app.process.wait(30) == 0, "exit status after a close")
        finally:
            if app:
                app.stop()
            display.close()


def languages_case(program, cli, outdir):
    # No window manager: the window takes the size it is given.
    display = Display(window_manager=False)
    try:
        for language in ("uz", "kaa", "ru", "en"):
            with tempfile.TemporaryDirectory() as home:
                onboarded(home)
                settings(home, language)
                docs = os.path.join(home, "Hujjatlar")
                original = make_docx(cli, docs, "Yillik hisobot", "Matn.")
                now = int(time.time())
                plant_copy(cli, home, "aaaaaaaaaaaaaaaa-1111111111111111", original, "Yillik hisobot.docx", "Matn.", now - 60)
                plant_copy(cli, home, "bbbbbbbbbbbbbbbb-1111111111111111", None, "Nomsiz", "Yangi.", now - 3600)
                probes_file = fresh(os.path.join(outdir, "recovery-%s-probes.json" % language))
                app = start(display, program, home, probes_file)
                try:
                    window = ProbedWindow(display, probes_file, outdir)
                    check(display.run(["xdotool", "windowsize", window.window, "960", "640"]).returncode == 0,
                          "xdotool failed")
                    wait_until(lambda: window.find("recovery.row.1.restore"), 30, "two rows")
                    # The window's own size, after the resize reached the program.
                    wait_until(lambda: display.run(["xdotool", "getwindowgeometry", window.window]).stdout.find("960x640") >= 0,
                               10, "the small window")
                    time.sleep(1)
                    path = os.path.join(outdir, "recovery-prompt-%s.png" % language)
                    check(display.run(["import", "-window", window.window, path]).returncode == 0, "import failed")
                    print("screenshot:", path)
                    app.process.terminate()
                    app.process.wait(30)
                finally:
                    app.stop()
    finally:
        display.close()


def main():
    case, program, cli, outdir = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    {"unclean": unclean_case, "prompt": prompt_case, "languages": languages_case}[case](program, cli, outdir)


if __name__ == "__main__":
    try:
        main()
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
