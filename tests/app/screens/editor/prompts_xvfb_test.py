#!/usr/bin/env python3
"""The editor's prompt paths in the real program under a private Xvfb:
prompts_xvfb_test.py CASE PROGRAM OUTDIR.

elsewhere: an edited report.docx, Open, a PDF picked: the PDF opens in the viewer,
the edits stay unsaved and closing the window asks.
quit: an untitled document, the window closed, the guard's Save: the name dialog
dismissed keeps the window and the edits; given a name, the file is written and
the window closes.
dismissed: an untitled document, Home, Save, the name dialog dismissed; a later
Ctrl+S saves under a name and the document stays open.
held: Ctrl+S held for 400 ms on an edited report.docx saves once: one toast, one
replacement of the file.
find: the find bar's query and open state do not carry over to the next document.

The native dialog is a zenity stand-in that answers from a list, "-" for a dismissal."""
import contextlib
import os
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "xvfb"))
sys.path.insert(0, HERE)
from xvfb_test import check, close_window, find_probe, read_probes, wait_until, write_pdf  # noqa: E402
from editor_xvfb_test import WORD, Editor, make_report, onboarded, text_of  # noqa: E402


@contextlib.contextmanager
def onboarded_home():
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        yield home


def answering_zenity(home, answers):
    """A zenity that records its arguments and gives the next answer of the list."""
    folder = os.path.join(home, "bin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(home, "zenity.answers"), "w") as f:
        f.write("".join(a + "\n" for a in answers))
    script = os.path.join(folder, "zenity")
    with open(script, "w") as f:
        f.write("""#!/bin/sh
echo "$*" >> '{home}/zenity.calls'
answer=$(head -n 1 '{home}/zenity.answers')
sed -i 1d '{home}/zenity.answers'
[ -n "$answer" ] && [ "$answer" != "-" ] || exit 1
echo "$answer"
""".format(home=home))
    os.chmod(script, 0o755)
    return {"PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")}


def dialogs_shown(home):
    path = os.path.join(home, "zenity.calls")
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return len([line for line in f if line.strip()])


def type_word(editor, word=WORD + " "):
    """Typed into the body; done once every character is in (one edit each): the window
    takes a key a frame, so the word is still arriving after xdotool is done."""
    before = editor.body()
    editor.window.aim("editor.body")
    editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
    check(editor.display.run(["xdotool", "type", "--delay", "60", word]).returncode == 0, "xdotool")
    editor.wait_body("the typed word", lambda b: b.get("dirty") and b.get("words") == before.get("words", 0) + 1
                     and b.get("edits") == before.get("edits", 0) + len(word))


def untitled(editor):
    """A blank document from the start page."""
    editor.window.click_until("rail.word", lambda: editor.window.find("start.word.blank"), "the start page")
    editor.window.click_until("start.word.blank", lambda: editor.body().get("pages", 0) >= 1, "a blank document")


def guard(editor):
    return find_probe(read_probes(editor.probes), "quit_guard.save")


def elsewhere_case(program, outdir):
    with onboarded_home() as home:
        report = make_report(home)
        pdf = os.path.join(home, "scan.pdf")
        write_pdf(pdf, [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
                        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>"])
        env = answering_zenity(home, [pdf])
        editor = Editor(program, home, outdir, "prompts-elsewhere", [report], window_manager=True, extra_env=env)
        window = editor.window
        try:
            editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
            type_word(editor)
            window.click_until("editor.open", lambda: dialogs_shown(home) == 1, "the open dialog")
            # Where a prompt still comes, its Don't save is what lost the edits.
            prompt = wait_until(lambda: window.find("editor.prompt.secondary") or window.find("editor.body") is None,
                                30, "the viewer or a prompt")
            if isinstance(prompt, dict):
                window.shot("prompts-elsewhere-asked.png")
                window.click_until("editor.prompt.secondary", lambda: window.find("editor.body") is None, "the viewer")
            window.shot("prompts-elsewhere-viewer.png")
            close_window(editor.display)
            wait_until(lambda: guard(editor) or editor.process.poll() is not None, 30, "the quit guard")
            check(editor.process.poll() is None, "the window closed without asking: the edits are gone")
            window.aim("quit_guard.cancel")
            window.shot("prompts-elsewhere-guard.png")
            window.click_until("quit_guard.cancel", lambda: not guard(editor), "the guard to close")
            window.click_until("rail.word", lambda: editor.window.find("editor.body"), "the editor again")
            body = editor.wait_body("the edited report", lambda b: b.get("file") == "report.docx")
            check(body.get("dirty"), "the edits count as saved: %s" % body)
        finally:
            editor.close()
        check(WORD not in text_of(home, report), "the report was written")


def quit_case(program, outdir):
    with onboarded_home() as home:
        named = os.path.join(home, "named.docx")
        env = answering_zenity(home, ["-", named])
        editor = Editor(program, home, outdir, "prompts-quit", [], window_manager=True, extra_env=env)
        window = editor.window
        try:
            untitled(editor)
            type_word(editor)
            # The name dialog dismissed: the quit is called off, the edits stay.
            close_window(editor.display)
            wait_until(lambda: guard(editor), 30, "the quit guard")
            window.aim("quit_guard.cancel")
            window.shot("prompts-quit-guard.png")
            window.click_until("quit_guard.save", lambda: dialogs_shown(home) == 1 or not guard(editor), "the Save")
            time.sleep(1.5)
            check(dialogs_shown(home) == 1, "the guard's Save asked for no name")
            check(editor.process.poll() is None, "a dismissed name dialog quit all the same")
            check(not guard(editor), "the guard came back by itself")
            check(editor.body().get("dirty"), "the edits count as saved")
            # Given a name: saved, then the window closes.
            close_window(editor.display)
            wait_until(lambda: guard(editor), 30, "the quit guard again")
            window.click_until("quit_guard.save", lambda: dialogs_shown(home) == 2 or not guard(editor), "the Save")
            wait_until(lambda: editor.process.poll() is not None, 60, "the window to close after the save")
            check(dialogs_shown(home) == 2, "%d name dialogs for two Saves" % dialogs_shown(home))
            check(editor.process.returncode == 0, "the program ended with %s" % editor.process.returncode)
        finally:
            editor.close()
        check(os.path.exists(named), "no file was written")
        text = text_of(home, named)
        check(WORD in text, "the saved file reads %r after %d dialogs" % (text, dialogs_shown(home)))


def dismissed_case(program, outdir):
    with onboarded_home() as home:
        named = os.path.join(home, "named.docx")
        env = answering_zenity(home, ["-", named])
        editor = Editor(program, home, outdir, "prompts-dismissed", [], extra_env=env)
        window = editor.window
        try:
            untitled(editor)
            type_word(editor)
            window.click_until("editor.home", lambda: window.find("editor.prompt.primary"), "the unsaved prompt")
            window.click_until("editor.prompt.primary", lambda: dialogs_shown(home) == 1, "the name dialog")
            check(editor.body().get("dirty"), "a dismissed save closed the document")
            editor.key("ctrl+s")
            wait_until(lambda: dialogs_shown(home) == 2, 30, "the name dialog of Ctrl+S")
            wait_until(lambda: os.path.exists(named), 60, "the saved file")
            time.sleep(1.5)
            check(window.find("editor.body") is not None, "Ctrl+S closed the document after saving it")
            body = editor.wait_body("the saved document", lambda b: not b.get("saving"))
            check(body.get("file") == "named.docx" and not body.get("dirty"), "after the save: %s" % body)
            window.shot("prompts-dismissed-saved.png")
        finally:
            editor.close()
        check(WORD in text_of(home, named), "the saved file lacks the word")


def saved_toasts(editor, name):
    """The toasts on screen that name the file: "Saved NAME" in the interface's language."""
    state = read_probes(editor.probes) or {}
    return [p for p in state.get("probes", []) if p["id"].count(".") == 1 and p["id"].startswith("toast.")
            and name in p["label"]]


def held_case(program, outdir):
    with onboarded_home() as home:
        report = make_report(home)
        editor = Editor(program, home, outdir, "prompts-held", [report])
        window = editor.window
        replacements = []
        watching = [True]

        def watch():
            # A save replaces the file through a new one: each replacement is a new inode.
            last = os.stat(report).st_ino
            while watching[0]:
                try:
                    now = os.stat(report).st_ino
                except OSError:
                    now = last
                if now != last:
                    replacements.append(time.monotonic())
                    last = now
                time.sleep(0.002)
        watcher = threading.Thread(target=watch, daemon=True)
        try:
            editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
            type_word(editor)
            watcher.start()
            editor.display.run(["xdotool", "keydown", "ctrl+s"])
            time.sleep(0.4)
            editor.display.run(["xdotool", "keyup", "ctrl+s"])
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            # A second save would come within moments of the first.
            most = 0
            end = time.monotonic() + 3
            while time.monotonic() < end:
                most = max(most, len(saved_toasts(editor, "report.docx")))
                time.sleep(0.05)
            window.shot("prompts-held-saved.png")
        finally:
            watching[0] = False
            editor.close()
        check(most == 1, "%d toasts of the save for one press" % most)
        check(len(replacements) == 1, "the file was replaced %d times" % len(replacements))
        check(WORD in text_of(home, report), "the saved file lacks the word")


def find_case(program, outdir):
    with onboarded_home() as home:
        report = make_report(home)
        other = make_report(home, "other")
        env = answering_zenity(home, [other])
        editor = Editor(program, home, outdir, "prompts-find", [report], extra_env=env)
        window = editor.window
        try:
            editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
            editor.display.run(["xdotool", "windowfocus", "--sync", window.window])
            editor.key("ctrl+f")
            wait_until(lambda: (lambda p: p and p.get("focused"))(window.find("editor-find-field")), 20,
                       "the focused find field")
            editor.display.run(["xdotool", "type", "--delay", "60", "Second"])
            wait_until(lambda: window.label("editor-find-field") == "Second", 20, "the typed query")
            window.click_until("editor.open", lambda: editor.body().get("file") == "other.docx", "the other file")
            editor.wait_body("its pages", lambda b: b.get("pages", 0) >= 1)
            time.sleep(0.5)
            check(window.find("editor-find-field") is None, "the find bar is still open on the next document")
            editor.key("ctrl+f")
            wait_until(lambda: window.find("editor-find-field"), 20, "the find field")
            check(window.label("editor-find-field") == "", "the query carried over: %r" %
                  window.label("editor-find-field"))
            window.shot("prompts-find-next.png")
        finally:
            editor.close()


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    {"elsewhere": elsewhere_case, "quit": quit_case, "dismissed": dismissed_case, "held": held_case,
     "find": find_case}[case](program, outdir)


if __name__ == "__main__":
    from xvfb_test import Failure
    try:
        main(*sys.argv[1:4])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
