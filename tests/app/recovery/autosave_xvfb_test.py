#!/usr/bin/env python3
"""Autosave of the real program under a private Xvfb:
autosave_xvfb_test.py CASE PROGRAM OUTDIR, CASE idle or sigterm.

idle: `ravilo-desktop report.docx` (made by LibreOffice); a typed word, then
no input past the 30-second autosave interval; the idle window still writes
the copy, so after `kill -9` and a restart the prompt's Restore gives a file
holding the word.
sigterm: a typed word and at once SIGTERM (a logout): the program writes the
copy before it ends, and the next start restores it the same way."""
import glob
import os
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
sys.path.insert(0, os.path.join(HERE, "..", "screens", "editor"))
from xvfb_test import Failure, check, wait_until  # noqa: E402
from editor_xvfb_test import Editor, WORD, make_report, onboarded, text_of  # noqa: E402

INTERVAL = 30


def copies(home):
    return glob.glob(os.path.join(home, "data", "ravilo-rovidiz", "recovery", "*.toml"))


def type_word(editor):
    start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
    editor.window.aim("editor.body")
    editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
    check(editor.display.run(["xdotool", "type", "--delay", "60", WORD + " "]).returncode == 0, "xdotool")
    editor.wait_body("the typed word", lambda b: b.get("words") == start["words"] + 1 and b.get("dirty"))


def restore(program, home, outdir, report, name):
    """The next start offers the copy; Restore writes it beside the report."""
    editor = Editor(program, home, outdir, name + "-restart", [])
    try:
        wait_until(lambda: editor.window.find("recovery.row.0.restore"), 60, "the recovery prompt")
        editor.window.shot("autosave-%s-prompt.png" % name)
        editor.window.click_until("recovery.row.0.restore", lambda: editor.window.find("recovery.row.0.restore") is None,
                                  "the restore")
        # "report (<the language's word for recovered>).docx"
        beside = os.path.join(glob.escape(os.path.dirname(report)), "report (*).docx")
        restored = wait_until(lambda: (glob.glob(beside) or [None])[0], 20, "the restored file")
    finally:
        editor.close()
    text = text_of(home, restored)
    check(WORD in text, "the restored file lacks the typed word: %r" % text)
    check("Quarterly report" in text, "the restored file lost the text: %r" % text)


def typed_then(program, outdir, name, end):
    """A word typed into report.docx, `end` run on the editor (it ends the
    program), then a restart that must restore the word."""
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        report = make_report(home)
        editor = Editor(program, home, outdir, "autosave-" + name, [report])
        try:
            type_word(editor)
            check(not copies(home), "a copy before the interval")
            end(editor, home)
        finally:
            editor.close()
        restore(program, home, outdir, report, name)


def idle_case(program, outdir):
    def wait_idle_then_kill(editor, home):
        typed = time.monotonic()
        # No input from here on: only the program's own frames can write the copy.
        try:
            wait_until(lambda: copies(home), INTERVAL + 30, "the copy of the idle window")
        except Failure:
            raise Failure("no recovery copy %.0f s after typing" % (time.monotonic() - typed))
        check(time.monotonic() - typed >= INTERVAL - 1, "a copy before the interval")
        editor.process.send_signal(signal.SIGKILL)
        editor.process.wait(10)
    typed_then(program, outdir, "idle", wait_idle_then_kill)


def sigterm_case(program, outdir):
    def terminate(editor, home):
        editor.process.send_signal(signal.SIGTERM)
        check(editor.process.wait(30) == 0, "exit status after SIGTERM")
        check(copies(home), "no recovery copy after SIGTERM")
    typed_then(program, outdir, "sigterm", terminate)


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    {"idle": idle_case, "sigterm": sigterm_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
