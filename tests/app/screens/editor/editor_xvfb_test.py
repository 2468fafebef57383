#!/usr/bin/env python3
"""The editor screen in the real program under a private Xvfb:
editor_xvfb_test.py CASE PROGRAM OUTDIR, CASE edit, prompts or plain.

start: the editor route with no document shows the start page (light, then
dark, with the recent office files only); Letter opens an eight-paragraph
document, Budget a workbook, Blank presentation a deck.
chrome: on report.docx, a double-clicked word made bold in the ribbon and
saved (LibreOffice's HTML shows it bold; undo and save again remove it),
Ctrl+Shift+S asks once, Ctrl+P prints through the recording `lp`, Ctrl+=
three times shows 133%, Ctrl+F opens the find bar focused and Escape closes it keeping
the query, the translate button opens and closes the side panel.
edit: `ravilo-desktop report.docx` (made by LibreOffice); a typed word, Ctrl+Z,
Ctrl+Y and Ctrl+S; LibreOffice's text of the saved file holds the word.
plain: `ravilo-desktop notes.txt`; typing and undo in the plain body, then a save that keeps CRLF.
mixed: a .txt of mixed line ends and a zero byte opens as text; a save keeps each line's own end.
stray: a UTF-8 text with one byte that is no character: a word typed on another
line saves at once and changes that line alone; one typed on its line asks
first, naming the unreadable bytes, and Save anyway writes that line anew.
locked: a password-protected Word file (a compound file holding the encrypted
package), named .docx: a toast says it is password-protected and no body opens.
prompts: with unsaved changes, closing the window, Home and a file handed over
by a second launch to the idle window each ask; Cancel keeps everything, Don't save discards, Save saves first."""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "xvfb"))
from xvfb_test import (Display, Failure, ProbedWindow, check, close_window, find_probe, near, pixel,  # noqa: E402
                       read_probes, spawn, wait_until)

WORD = "Salomlar"


def layout(home):
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "LANG": "en_US.UTF-8"}


def onboarded(home, extra=""):
    os.makedirs(os.path.join(home, "config", "ravilo-rovidiz"), exist_ok=True)
    with open(os.path.join(home, "config", "ravilo-rovidiz", "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n" + extra)


def settings(home, text):
    with open(os.path.join(home, "config", "ravilo-rovidiz", "settings.toml"), "w") as f:
        f.write(text)


def recording_bin(home):
    """`lp` and `zenity` stand-ins that only record their calls (zenity then answers Cancel)."""
    folder = os.path.join(home, "bin")
    os.makedirs(folder, exist_ok=True)
    for name in ("lp", "zenity"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\necho \"$*\" >> '%s'\nexit 1\n" % os.path.join(home, name + ".calls")
                    if name == "zenity" else "#!/bin/sh\necho \"$*\" >> '%s'\n" % os.path.join(home, name + ".calls"))
        os.chmod(path, 0o755)
    return folder


def calls(home, name):
    path = os.path.join(home, name + ".calls")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line for line in f.read().splitlines() if line]


def soffice(folder, source, target_format):
    """LibreOffice's conversion of `source` into `folder`, with a profile of its own."""
    profile = "file://" + os.path.join(folder, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", target_format,
                    "--outdir", folder, source], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240)


def make_report(folder, name="report"):
    html = os.path.join(folder, name + ".html")
    with open(html, "w", encoding="utf-8") as f:
        f.write("<html><body><p>Quarterly report of the office</p><p>Second paragraph</p></body></html>")
    soffice(folder, html, "docx:MS Word 2007 XML")
    os.remove(html)
    return os.path.join(folder, name + ".docx")


def converted(folder, docx, target_format, extension):
    """LibreOffice's export of `docx` in a folder of the extension's name, read as text."""
    out = os.path.join(folder, extension)
    os.makedirs(out, exist_ok=True)
    soffice(out, docx, target_format)
    with open(os.path.join(out, os.path.splitext(os.path.basename(docx))[0] + "." + extension),
              encoding="utf-8-sig") as f:
        return f.read()


def text_of(folder, docx):
    return converted(folder, docx, "txt:Text (encoded):UTF8", "txt")


class Editor:
    def __init__(self, program, home, outdir, name, args, window_manager=False, extra_env=None):
        self.display = Display(window_manager=window_manager)
        self.probes = os.path.join(outdir, "editor-screen-%s-probes.json" % name)
        if os.path.exists(self.probes):
            os.remove(self.probes)
        env = dict(self.display.env, **layout(home), RAVILO_TEST_PROBES=self.probes, **(extra_env or {}))
        self.process = spawn([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True)
        self.window = ProbedWindow(self.display, self.probes, outdir)

    def body(self):
        p = self.window.find("editor.body")
        return json.loads(p["label"]) if p else {}

    def wait_body(self, what, predicate, timeout=120):
        """The body's state once `predicate` holds for it."""
        return wait_until(lambda: (lambda b: b if predicate(b) else None)(self.body()), timeout, what)

    def key(self, combo):
        check(self.display.run(["xdotool", "key", "--delay", "60", combo]).returncode == 0, "xdotool failed")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.display.close()


def edit_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        report = make_report(home)
        editor = Editor(program, home, outdir, "edit", [report])
        try:
            start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
            check(not start["dirty"], "dirty on opening: %s" % start)
            words = start["words"]
            editor.window.shot("editor-open.png")
            editor.window.aim("editor.body")
            editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
            check(editor.display.run(["xdotool", "type", "--delay", "60", WORD + " "]).returncode == 0, "xdotool")
            editor.wait_body("the typed word", lambda b: b.get("words") == words + 1 and b.get("dirty"))
            editor.window.shot("editor-typed.png")
            editor.key("ctrl+z")
            editor.wait_body("the undo", lambda b: b.get("words") == words)
            editor.key("ctrl+y")
            editor.wait_body("the redo", lambda b: b.get("words") == words + 1)
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            editor.window.shot("editor-saved.png")
        finally:
            editor.close()
        text = text_of(home, report)
        check(WORD in text, "the saved file lacks the word: %r" % text)
        check("Quarterly report" in text, "the saved file lost its text: %r" % text)


def prompts_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        report = make_report(home)
        other = make_report(home, "other")
        editor = Editor(program, home, outdir, "prompts", [report], window_manager=True)
        window = editor.window
        try:
            start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
            words = start["words"]
            window.aim("editor.body")
            editor.display.run(["xdotool", "windowfocus", "--sync", window.window])

            def dirty():
                words = editor.body().get("words", 0)
                editor.display.run(["xdotool", "type", "--delay", "60", WORD + " "])
                editor.wait_body("an edit", lambda b: b.get("dirty") and b.get("words") == words + 1)

            def prompt():
                return find_probe(read_probes(editor.probes), "editor.prompt.cancel")

            def answer(ident):
                window.click_until(ident, lambda: not prompt(), "the prompt to close")

            dirty()
            # A dropped file: the second launch hands it over; Don't save discards and opens it.
            second = subprocess.run([program, other], env=dict(editor.display.env, **layout(home)), timeout=60,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            check(second.returncode == 0, "the second launch: %d %s" % (second.returncode, second.stderr))
            def prompt_on_screen():
                """The dialog drawn over the dimmed page: a hand-over is no input, so the window draws
                the frames that show it by itself (no pointer nudge here)."""
                r = window.find("editor.prompt")["rect"]
                shot = os.path.join(window.outdir, "editor-prompt-handover.png")
                editor.display.run(["import", "-window", window.window, shot])
                inside = pixel(shot, int(r[2]) - 40, int((r[1] + r[3]) / 2))
                below = pixel(shot, int((r[0] + r[2]) / 2), int(r[3]) + 40)
                return near(inside, (255, 255, 255), 8) and not near(below, (255, 255, 255), 40)

            try:
                wait_until(lambda: prompt() and prompt_on_screen(), 30, "the prompt for the handed-over file")
            except Failure:
                window.shot("editor-prompt-handover-failed.png")
                with open(os.path.join(home, "data", "ravilo-rovidiz", "logs", "app.log"), encoding="utf-8") as f:
                    print(f.read()[-2000:])
                raise
            answer("editor.prompt.secondary")
            editor.wait_body("the other file",
                             lambda b: b.get("file") == "other.docx" and not b.get("dirty") and b.get("pages", 0) >= 1)
            check(WORD not in text_of(home, report), "Don't save wrote the file")
            dirty()
            # The window's close: the shell's quit guard asks.
            close_window(editor.display)
            wait_until(lambda: find_probe(read_probes(editor.probes), "quit_guard.cancel"), 30, "the quit guard")
            window.shot("editor-prompt-quit.png")
            window.click_until("quit_guard.cancel",
                               lambda: not find_probe(read_probes(editor.probes), "quit_guard.cancel"), "the guard")
            check(editor.process.poll() is None, "Cancel ended the program")
            # Home in the toolbar: Cancel keeps it all.
            window.click_until("editor.home", prompt, "the unsaved prompt")
            window.shot("editor-prompt-close.png")
            answer("editor.prompt.cancel")
            check(editor.body().get("dirty"), "Cancel dropped the edits")
            # Save answers Close: the file is written, then closed.
            window.click_until("editor.home", prompt, "the prompt again")
            answer("editor.prompt.primary")
            wait_until(lambda: window.find("editor.body") is None, 60, "the document to close after its save")
            window.shot("editor-prompt-saved.png")
        finally:
            editor.close()
        check(WORD in text_of(home, other), "Save did not write the other file")
        check(words > 0, "no words counted")


def plain_case(program, outdir):
    """`ravilo-desktop notes.txt` with CRLF line ends: typing, Backspace, Tab, Ctrl+Z and Ctrl+Y move
    the edit count and the dirty mark; Ctrl+S writes the text with its line ends kept."""
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        original = "\r\n".join(["Salom dunyo, bu o'zbekcha uzun satr. " * 8, "Бу ўзбекча сатр.", ""]).encode("utf-8")
        path = os.path.join(home, "notes.txt")
        with open(path, "wb") as f:
            f.write(original)
        editor = Editor(program, home, outdir, "plain", [path])
        try:
            start = editor.wait_body("the text", lambda b: b.get("file") == "notes.txt")
            check(not start["dirty"], "dirty on opening: %s" % start)
            edits = start["edits"]
            editor.window.shot("editor-plain-open.png")
            editor.window.aim("editor.body")
            editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
            check(editor.display.run(["xdotool", "click", "1"]).returncode == 0, "xdotool failed")
            editor.key("ctrl+End")
            check(editor.display.run(["xdotool", "type", "--delay", "60", "Salom"]).returncode == 0, "xdotool")
            editor.wait_body("the typed word", lambda b: b.get("edits") == edits + 5 and b.get("dirty"))
            for step, combo in enumerate(["BackSpace", "Tab", "ctrl+z", "ctrl+z", "ctrl+y"], start=6):
                editor.key(combo)
                editor.wait_body("the edit of " + combo, lambda b: b.get("edits") == edits + step)
            editor.window.shot("editor-plain-typed.png")
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
        finally:
            editor.close()
        with open(path, "rb") as f:
            saved = f.read()
        check(saved == original + "Salo".encode("utf-8"), "the saved bytes are %r" % saved[-40:])


def stray_case(program, outdir):
    stray = "Привет мир ".encode("utf-8") + b"\xff" + " конец".encode("utf-8")
    original = b"Birinchi satr.\n" + stray + b"\nOxirgi satr.\n"
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = os.path.join(home, "stray.txt")
        with open(path, "wb") as f:
            f.write(original)
        editor = Editor(program, home, outdir, "stray", [path])

        def typed_at_end_of(line):
            editor.key("ctrl+Home")
            for _ in range(line):
                editor.key("Down")
            editor.key("End")
            check(editor.display.run(["xdotool", "type", "--delay", "60", " " + WORD]).returncode == 0, "xdotool")
            editor.wait_body("the typed word", lambda b: b.get("dirty"))
            editor.key("ctrl+s")

        def prompt():
            return find_probe(read_probes(editor.probes), "editor.prompt.primary")

        try:
            editor.wait_body("the text", lambda b: b.get("file") == "stray.txt")
            editor.window.aim("editor.body")
            editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
            check(editor.display.run(["xdotool", "click", "1"]).returncode == 0, "xdotool failed")
            typed_at_end_of(2)
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            check(not prompt(), "a prompt for a save that keeps every byte")
            with open(path, "rb") as f:
                saved = f.read()
            check(saved == original[:-1] + (" " + WORD + "\n").encode("utf-8"), "the saved bytes are %r" % saved)
            typed_at_end_of(1)
            wait_until(prompt, 30, "the prompt naming the unreadable bytes")
            editor.window.shot("editor-plain-stray-prompt.png")
            hint = find_probe(read_probes(editor.probes), "editor.prompt.hint")
            # The window speaks Uzbek here: "1 byte sequences on the lines you changed could not be read".
            check(hint and "o‘qib bo‘lmaydigan 1 ta bayt" in hint.get("label", ""), "the prompt says %r" % hint)
            with open(path, "rb") as f:
                check(f.read() == saved, "the file was written before the answer")
            editor.window.click_until("editor.prompt.primary", lambda: not prompt(), "Save anyway")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
        finally:
            editor.close()
        with open(path, "rb") as f:
            again = f.read()
        expected = saved.replace(stray, stray.replace(b"\xff", "\ufffd".encode("utf-8")) + (" " + WORD).encode("utf-8"))
        check(again == expected, "Save anyway wrote %r" % again)


def mixed_case(program, outdir):
    """A .txt with CRLF, LF and a lone CR and one zero byte opens as text; a word typed on the LF line and
    Ctrl+S change that line alone, every line keeping its own end."""
    original = b"First line\r\nsecond\x00line\rthird line\nfourth line\r\nlast\r\n"
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        path = os.path.join(home, "mixed.txt")
        with open(path, "wb") as f:
            f.write(original)
        editor = Editor(program, home, outdir, "mixed", [path])
        try:
            start = editor.wait_body("the text", lambda b: b.get("file") == "mixed.txt", 60)
            check(not start["dirty"], "dirty on opening: %s" % start)
            editor.window.aim("editor.body")
            editor.display.run(["xdotool", "windowfocus", "--sync", editor.window.window])
            check(editor.display.run(["xdotool", "click", "1"]).returncode == 0, "xdotool failed")
            editor.key("ctrl+Home")
            for _ in range(2):
                editor.key("Down")
            editor.key("End")
            check(editor.display.run(["xdotool", "type", "--delay", "60", " " + WORD]).returncode == 0, "xdotool")
            editor.wait_body("the typed word", lambda b: b.get("dirty"))
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            check(not find_probe(read_probes(editor.probes), "editor.prompt.primary"), "a prompt for a save that loses nothing")
            editor.window.shot("editor-plain-mixed.png")
        finally:
            editor.close()
        with open(path, "rb") as f:
            saved = f.read()
        expected = original.replace(b"third line\n", ("third line " + WORD + "\n").encode("utf-8"))
        check(saved == expected, "the saved bytes are %r" % saved)


def html_of(folder, docx):
    return converted(folder, docx, "html", "html")


def bold_in(html, word):
    """Whether LibreOffice's HTML sets `word` in bold."""
    import re
    return re.search(r"<(b|strong)>[^<]*" + word, html) is not None


def start_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        report = make_report(home)
        pdf = os.path.join(home, "scan.pdf")
        with open(pdf, "wb") as f:
            f.write(b"%PDF-1.4\n")
        recent = [report, pdf, os.path.join(home, "gone.docx")]
        onboarded(home, "recent = [%s]\n" % ", ".join('"%s"' % p for p in recent))
        for dark in (False, True):
            if dark:
                onboarded(home, "dark_mode = true\nrecent = [%s]\n" % ", ".join('"%s"' % p for p in recent))
            editor = Editor(program, home, outdir, "start", [])
            try:
                editor.window.click_until("rail.word", lambda: editor.window.find("start.word.letter"), "the start page")
                wait_until(lambda: editor.window.find("start.recent.0"), 20, "the recent files")
                check(editor.window.find("start.recent.1") is None, "a PDF or a deleted file was listed")
                check(editor.window.label("start.recent.0") == "report.docx", "recent: %s" % editor.window.label("start.recent.0"))
                editor.window.shot("editor-start-dark.png" if dark else "editor-start.png")
                if dark:
                    continue
                editor.window.click_until("start.word.letter", lambda: editor.body().get("paragraphs") == 8,
                                          "the letter")
                check(not editor.body().get("dirty"), "a new letter is dirty")
                editor.window.shot("editor-start-letter.png")
                editor.window.click_until("editor.home", lambda: editor.window.find("start.sheet.budget"), "home")
                editor.window.click_until("start.sheet.budget", lambda: editor.window.find("sheet.home"), "the budget")
                editor.window.shot("editor-start-budget.png")
                # A workbook made from a template is unsaved until it is saved.
                editor.window.click_until("sheet.home", lambda: editor.window.find("editor.prompt.secondary"),
                                          "the unsaved prompt")
                editor.window.click_until("editor.prompt.secondary", lambda: editor.window.find("start.slides.blank"),
                                          "home again")
                editor.window.click_until("start.slides.blank", lambda: editor.window.find("start.slides.blank") is None,
                                          "the deck")
                editor.window.shot("editor-start-deck.png")
            finally:
                editor.close()


def chrome_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        report = make_report(home)
        bin_dir = recording_bin(home)
        env = {"PATH": bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin")}
        editor = Editor(program, home, outdir, "chrome", [report], extra_env=env)
        window = editor.window
        try:
            start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1 and b.get("line"))
            x0, y0, x1, y1 = start["line"]
            editor.display.run(["xdotool", "windowfocus", "--sync", window.window])
            editor.display.run(["xdotool", "mousemove", str(int(x0 + 25)), str(int((y0 + y1) / 2)),
                                "click", "--repeat", "2", "--delay", "80", "1"])
            time.sleep(0.5)
            window.click_until("ribbon.bold", lambda: editor.body().get("dirty"), "the bold word")
            window.shot("editor-chrome-bold.png")
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            check(bold_in(html_of(home, report), "Quarterly"), "LibreOffice does not show the word bold")
            window.aim("editor.body")
            editor.key("ctrl+z")
            editor.wait_body("the undo", lambda b: b.get("dirty"))
            editor.key("ctrl+s")
            editor.wait_body("the second save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            check(not bold_in(html_of(home, report), "Quarterly"), "the undone bold is still in the file")
            # Save as: one dialog (the stand-in answers Cancel).
            editor.key("ctrl+shift+s")
            wait_until(lambda: calls(home, "zenity"), 20, "the save-as dialog")
            time.sleep(1.0)
            check(len(calls(home, "zenity")) == 1, "save as asked %d times" % len(calls(home, "zenity")))
            editor.key("ctrl+p")
            wait_until(lambda: calls(home, "lp"), 60, "the print")
            for _ in range(3):
                editor.key("ctrl+equal")
            wait_until(lambda: window.label("editor.status.zoom") == "133%", 20, "133% in the status bar")
            # Ctrl+F: the find bar with its field focused; Escape closes it, the query stays.
            editor.key("ctrl+f")
            field = wait_until(lambda: (lambda p: p if p and p.get("focused") else None)(window.find("editor-find-field")),
                               20, "the focused find field")
            check(field is not None, "no find field")
            editor.display.run(["xdotool", "type", "--delay", "60", "Second"])
            wait_until(lambda: window.label("editor-find-field") == "Second", 20, "the typed query")
            window.shot("editor-chrome-find.png")
            editor.key("Escape")
            wait_until(lambda: window.find("editor-find-field") is None, 20, "the find bar to close")
            editor.key("ctrl+f")
            wait_until(lambda: window.label("editor-find-field") == "Second", 20, "the query kept")
            editor.key("Escape")
            window.click_until("editor.translate", lambda: editor.body().get("panel"), "the translation panel")
            window.shot("editor-chrome.png")
            window.click_until("editor.translate", lambda: not editor.body().get("panel"), "the panel to close")
            window.click_until("editor.status.stats", lambda: editor.body().get("dialog") == 3, "the word count")
            window.shot("editor-chrome-word-count.png")
        finally:
            editor.close()


def looks_case(program, outdir):
    """The start page and the chrome of a document in each language, light and dark, at the
    default size and at the smallest window (960 × 640)."""
    for language, dark in (("uz", False), ("ru", True), ("kaa", False), ("en", True)):
        with tempfile.TemporaryDirectory() as home:
            onboarded(home, "dark_mode = true\n" if dark else "")
            settings(home, 'ui_language = "%s"\n' % language)
            report = make_report(home)
            editor = Editor(program, home, outdir, "looks", [report])
            window = editor.window
            try:
                editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
                tone = "dark" if dark else "light"
                window.shot("editor-chrome-%s-%s.png" % (language, tone))
                editor.display.run(["xdotool", "windowsize", "--sync", window.window, "960", "640"])
                time.sleep(1.0)
                editor.display.run(["xdotool", "mousemove", "500", "400"])
                time.sleep(0.5)
                window.shot("editor-chrome-%s-%s-small.png" % (language, tone))
                window.click_until("editor.home", lambda: window.find("start.word.blank"), "the start page")
                window.shot("editor-start-%s-%s-small.png" % (language, tone))
            finally:
                editor.close()


def body_tags(html):
    """The tags of the HTML's body: what formatting and links it has, whatever the text."""
    import re
    body = html[html.index("<body"):]
    return re.findall(r"<[^>]+>", body)


def translit_case(program, outdir):
    """Uzbek Latin to Cyrillic through the toolbar's menu on a DOCX with bold, italic and a link
    (LibreOffice made it), then on a plain text; one Ctrl+Z brings the Latin text back."""
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        html = os.path.join(home, "latin.html")
        with open(html, "w", encoding="utf-8") as f:
            f.write('<html><body><p><b>Salom</b> <i>do\'stim</i>, <a href="https://kun.uz/yangilik">shahar</a>'
                    ' yangiliklari</p></body></html>')
        soffice(home, html, "docx:MS Word 2007 XML")
        os.remove(html)
        docx = os.path.join(home, "latin.docx")
        before = html_of(os.path.join(home, "before"), docx)
        editor = Editor(program, home, outdir, "translit", [docx])
        window = editor.window
        try:
            start = editor.wait_body("the pages", lambda b: b.get("pages", 0) >= 1)
            window.click_until("editor.transliterate", lambda: window.find("editor.transliterate.0"), "the menu")
            window.shot("editor-translit-menu.png")
            window.click_until("editor.transliterate.0", lambda: editor.body().get("dirty"), "the conversion")
            editor.wait_body("the conversion's end", lambda b: b.get("edits", 0) > start["edits"])
            window.shot("editor-translit-cyrillic.png")
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            after = html_of(os.path.join(home, "after"), docx)
            check("<b>Салом</b>" in after.replace("\n", "") or "Салом" in after, "no Cyrillic in %r" % after[-600:])
            check("https://kun.uz/yangilik" in after, "the link target changed")
            check(body_tags(after) == body_tags(before), "the formatting changed:\n%s\n%s" %
                  (body_tags(before), body_tags(after)))
            window.aim("editor.body")
            editor.key("ctrl+z")
            editor.wait_body("the undo", lambda b: b.get("dirty"))
            editor.key("ctrl+s")
            editor.wait_body("the second save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
            undone = html_of(os.path.join(home, "undone"), docx)
            check("Salom" in undone and "Салом" not in undone, "one undo left %r" % undone[-600:])
        finally:
            editor.close()
    # A plain text converts whole (a home of its own: the first program's instance files stay behind).
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        notes = os.path.join(home, "notes.txt")
        with open(notes, "w", encoding="utf-8") as f:
            f.write("Salom dunyo\nYaxshi kun\n")
        editor = Editor(program, home, outdir, "translit-plain", [notes])
        window = editor.window
        try:
            editor.wait_body("the text", lambda b: b.get("file") == "notes.txt")
            window.click_until("editor.transliterate", lambda: window.find("editor.transliterate.0"), "the menu")
            window.click_until("editor.transliterate.0", lambda: editor.body().get("dirty"), "the conversion")
            editor.key("ctrl+s")
            editor.wait_body("the save", lambda b: not b.get("dirty") and not b.get("saving"), 60)
        finally:
            editor.close()
        with open(notes, encoding="utf-8") as f:
            text = f.read()
        check(text == "Салом дунё\nЯхши кун\n", "the plain text reads %r" % text)


def compound_file(streams):
    """An OLE compound file of 512-byte sectors holding `streams` (name, bytes), as a
    program that encrypts an office package stores it."""
    import struct
    size, free, end, fat, none = 512, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    table = [free] * 128
    table[0] = fat
    table[1] = end  # the directory: one sector for up to three streams
    data, starts, sector = b"", [], 2
    for _, payload in streams:
        count = (len(payload) + size - 1) // size
        starts.append(sector)
        for i in range(count):
            table[sector] = end if i + 1 == count else sector + 1
            sector += 1
        data += payload.ljust(count * size, b"\0")

    def entry(name, kind, right, child, start, length):
        encoded = name.encode("utf-16le").ljust(64, b"\0")
        return (encoded + struct.pack("<HBBIII", (len(name) + 1) * 2 if name else 0, kind, 1, none, right, child)
                + b"\0" * 36 + struct.pack("<IIxxxx", start, length))

    directory = entry("Root Entry", 5, none, 1, end, 0)
    for i, (name, payload) in enumerate(streams):
        directory += entry(name, 2, i + 2 if i + 1 < len(streams) else none, none, starts[i], len(payload))
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 10 + struct.pack("<IIIIIIIII", 1, 1, 0, 4096, end, 0, end, 0, 0) + struct.pack("<I", free) * 108)
    return header + b"".join(struct.pack("<I", t) for t in table) + directory.ljust(size, b"\0") + data


def locked_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        settings(home, 'ui_language = "en"\n')
        path = os.path.join(home, "locked.docx")
        with open(path, "wb") as f:
            f.write(compound_file([("EncryptionInfo", b"\x04\x00\x04\x00" + b"i" * 200),
                                   ("EncryptedPackage", b"x" * 5000)]))
        editor = Editor(program, home, outdir, "locked", [path])
        try:
            def toast():
                state = read_probes(editor.probes) or {}
                return next((p["label"] for p in state.get("probes", [])
                             if p["id"].startswith("toast.") and "locked.docx" in p.get("label", "")), None)
            text = wait_until(toast, 120, "the toast naming locked.docx")
            editor.window.shot("editor-locked.png")
            check("is password-protected (encrypted)" in text, "the toast reads %r" % text)
            body = editor.body()
            check(not body.get("file"), "a body opened: %s" % body)
        finally:
            editor.close()


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    {"edit": edit_case, "prompts": prompts_case, "plain": plain_case, "start": start_case,
     "chrome": chrome_case, "looks": looks_case, "translit": translit_case, "stray": stray_case,
     "mixed": mixed_case, "locked": locked_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:4])
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
