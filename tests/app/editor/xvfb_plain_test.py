#!/usr/bin/env python3
"""The plain-text body of ravilo-desktop in a private Xvfb, over text files made here:
xvfb_plain_test.py CASE PROGRAM OUTDIR, CASE edit, find, regex, large, table or hostile."""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import Display, Failure, ProbedWindow, Program, check, near, pixel, wait_until  # noqa: E402

LATIN = ("Bu matn o'zbek tilida yozilgan va juda uzun satrdan iborat bo'lib, sahifa kengligida "
         "qatorlarga bo'linishi kerak: har bir kalima o'z joyida turadi, hech narsa kesilmaydi. ")
CYRILLIC = ("Бу матн ўзбек тилида ёзилган ва жуда узун сатрдан иборат бўлиб, саҳифа кенглигида "
            "қаторларга бўлиниши керак: ҳар бир сўз ўз жойида туради. ")
# The match colours as the window blends them over the white page (straight alpha).
AMBER = (247, 187, 87)
YELLOW = (253, 235, 161)


class Scene:
    def __init__(self, program, doc, outdir, name, **extra):
        self.display = Display(window_manager=False)
        self.probes = os.path.join(outdir, "plain-%s-probes.json" % name)
        if os.path.exists(self.probes):
            os.remove(self.probes)
        env = {"RAVILO_TEST_SCENE": "plain", "RAVILO_TEST_DOC": doc, "RAVILO_TEST_PROBES": self.probes}
        env.update(extra)
        self.app = Program(self.display, program, env)
        self.window = ProbedWindow(self.display, self.probes, outdir)

    def state(self):
        p = self.window.find("plain.state")
        return json.loads(p["label"]) if p else {}

    def wait_ready(self):
        wait_until(lambda: self.state().get("ready") or self.state().get("error"), 120, "the text")
        check(not self.state().get("error"), "the scene failed: %s" % self.state().get("error"))
        self.display.run(["xdotool", "windowfocus", "--sync", self.window.window])
        return self.state()

    def frames(self, count=3, since=None):
        """Waits for frames drawn after an action; an idle window draws only what input asks for."""
        frame = self.window.frame() if since is None else since
        try:
            wait_until(lambda: self.window.frame() >= frame + count, 5, "%d frames" % count)
        except Failure:
            check(self.window.frame() > frame, "no frame drawn after the input")

    def keys(self, *combos):
        for combo in combos:
            before = self.window.frame()
            check(self.display.run(["xdotool", "key", combo]).returncode == 0, "xdotool failed")
            self.frames(2, before)

    def type(self, text):
        before = self.window.frame()
        check(self.display.run(["xdotool", "type", "--delay", "40", text]).returncode == 0, "xdotool failed")
        self.frames(2, before)

    def close(self):
        self.app.stop()
        self.display.close()


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def notes_text(lines_after=0):
    """Uzbek Latin and Cyrillic long lines; "so'z" three times, the third `lines_after` lines further down."""
    lines = ["Birinchi so'z: " + LATIN * 2, CYRILLIC * 2, "Qisqa satr: so'z."]
    lines += ["To'ldiruvchi satr %d" % i for i in range(lines_after)]
    lines.append("Oxirgi so'z shu yerda.")
    # Below the last match, enough lines that it can stand in the middle of the view.
    lines += ["Yakun %d" % i for i in range(lines_after // 4)]
    return lines


def edit_case(program, outdir):
    """Wrap on breaks the long lines at the page; typing, Backspace, Tab, undo and redo
    move the revision and the dirty mark; Ctrl+S keeps CRLF and writes the exact bytes."""
    with tempfile.TemporaryDirectory() as folder:
        lines = notes_text()
        path = write(folder, "notes.txt", "\r\n".join(lines).encode("utf-8") + b"\r\n")
        scene = Scene(program, path, outdir, "edit")
        try:
            state = scene.wait_ready()
            check("CRLF" in scene.window.label("plain.status"), "status: %s" % scene.window.label("plain.status"))
            check(state["line_rows"] >= 3, "the long line is not broken into rows: %s" % state)
            wrap_right = state["line_right"]
            scene.window.shot("plain-wrap.png")
            scene.window.click("plain.char.0")
            wait_until(lambda: scene.state().get("focused"), 20, "the field's focus")
            revision = scene.state()["revision"]
            scene.type("Salom")
            wait_until(lambda: scene.state()["revision"] >= revision + 5, 20, "five typed characters")
            check(scene.state()["dirty"] and "\u2022" in scene.window.label("plain.status"),
                  "not dirty after typing: %s" % scene.window.label("plain.status"))

            def key(combo, revision_after):
                scene.keys(combo)
                wait_until(lambda: scene.state()["revision"] >= revision_after, 20, "the revision after " + combo)
                check(scene.state()["revision"] == revision_after, "%s: %s" % (combo, scene.state()))

            key("BackSpace", revision + 6)
            key("Tab", revision + 7)
            key("ctrl+z", revision + 8)
            key("ctrl+z", revision + 9)
            key("ctrl+y", revision + 10)
            scene.keys("ctrl+s")
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
            check(not scene.state()["dirty"] and "\u2022" not in scene.window.label("plain.status"),
                  "still dirty after the save: %s" % scene.window.label("plain.status"))
            scene.window.click_until("plain.wrap", lambda: not scene.state().get("wrap"), "wrap off")
            try:
                wait_until(lambda: scene.state()["line_rows"] == 1 and scene.state()["line_right"] > wrap_right, 20,
                           "the long line as one row")
            except Failure:
                raise Failure("without wrapping the long line is not one row: %s" % scene.state())
            scene.window.shot("plain-nowrap.png")
        finally:
            scene.close()
        # "Salom" typed, Backspace took "m", Tab typed; undo took the Tab, undo took the Backspace, redo did it again.
        lines[0] = "Salo" + lines[0]
        expected = "\r\n".join(lines).encode("utf-8") + b"\r\n"
        with open(path, "rb") as f:
            saved = f.read()
        check(saved == expected, "the saved bytes differ: %r" % saved[:80])
        want = write(folder, "expected.txt", expected)
        check(subprocess.run(["cmp", want, path]).returncode == 0, "cmp finds a difference")


def find_case(program, outdir):
    """Ctrl+F "so'z": the current match amber, the others yellow, wrap on and off;
    Next steps and the view centres the match far down."""
    with tempfile.TemporaryDirectory() as folder:
        path = write(folder, "notes.txt", "\n".join(notes_text(300)).encode("utf-8"))
        scene = Scene(program, path, outdir, "find")
        try:
            scene.wait_ready()
            scene.keys("ctrl+f")
            # A loaded machine may lose a typed character: typed again until the field holds the query.
            for _ in range(3):
                scene.type("so'z")
                try:
                    wait_until(lambda: scene.window.label("plain.find.query") == "so'z", 5, "the query")
                    break
                except Failure:
                    scene.keys("ctrl+a", "BackSpace")
            wait_until(lambda: scene.state().get("matches") == 3, 20, "three matches of so'z")

            def colour_at(ident, shot):
                r = scene.window.rect(ident)
                # Above the glyphs: the top rows of the match's rectangle hold only the background.
                return pixel(shot, int(r[0]) + 2, int(r[1]) + 2)

            for wrap in (True, False):
                if scene.state().get("wrap") != wrap:
                    scene.window.click_until("plain.wrap", lambda: scene.state().get("wrap") == wrap, "wrap toggled")
                # Its pixels are read: the frame of the probes must be the one on the screen.
                scene.window.drawn_after(scene.window.frame())
                shot = os.path.join(outdir, "plain-find-%s.png" % ("wrap" if wrap else "nowrap"))
                scene.window.shot(os.path.basename(shot))
                check(scene.window.label("plain.match.0") == "current", "match 0 is not current")
                got = colour_at("plain.match.0", shot)
                check(near(got, AMBER, 4), "the current match is %s, not amber" % (got,))
                got = colour_at("plain.match.1", shot)
                check(near(got, YELLOW, 4), "the other match is %s, not yellow" % (got,))
            scene.window.click_until("plain.find.next", lambda: scene.state().get("current") == 1, "the next match")
            scene.window.click_until("plain.find.next", lambda: scene.state().get("current") == 2, "the last match")
            # The last match is 300 lines down: it is scrolled to the middle of the view.
            wait_until(lambda: scene.window.find("plain.match.2"), 20, "the last match in view")
            scene.window.drawn_after(scene.window.frame())
            shot = os.path.join(outdir, "plain-find-revealed.png")
            scene.window.shot(os.path.basename(shot))
            check(near(colour_at("plain.match.2", shot), AMBER, 4), "the revealed match is not amber")
            r = scene.window.rect("plain.match.2")
            body = scene.window.rect("plain.state")
            middle = (r[1] + r[3]) / 2
            check(abs(middle - (body[3] - body[1]) / 2) < 80, "the match is at %s, not the middle" % middle)
        finally:
            scene.close()


def regex_case(program, outdir):
    """A Cyrillic pattern with a group; replace all counts the matches and expands $1."""
    with tempfile.TemporaryDirectory() as folder:
        path = write(folder, "regex.txt", "сўз-1 ва сўз-22\nяна сўз-333\n".encode("utf-8"))
        scene = Scene(program, path, outdir, "regex", RAVILO_TEST_FIND="сўз-(\\d+)", RAVILO_TEST_REPLACE="[$1]",
                      RAVILO_TEST_REGEX="1")
        try:
            scene.wait_ready()
            wait_until(lambda: scene.state().get("matches") == 3, 20, "three matches")
            scene.window.click_until("plain.find.replace_all", lambda: scene.state().get("replaced"), "replace all")
            check(scene.state()["replaced"] == 3, "replaced %s" % scene.state()["replaced"])
            scene.keys("ctrl+s")
            wait_until(lambda: scene.state().get("saved"), 20, "the save")
        finally:
            scene.close()
        with open(path, encoding="utf-8") as f:
            text = f.read()
        check(text == "[1] ва [22]\nяна [333]\n", "the text is %r" % text)


def large_case(program, outdir):
    """A 25 MB log opens read-only in the lines view; its match on line 300,000 becomes the top row."""
    with tempfile.TemporaryDirectory() as folder:
        rows = ["2026-12-28 07:00:%02d INFO worker %06d finished its job without trouble" % (i % 60, i)
                for i in range(400000)]
        rows[300000] = "2026-12-28 07:00:00 WARN worker 300000 needle in the haystack found here"
        path = write(folder, "big.log", ("\n".join(rows) + "\n").encode("ascii"))
        check(os.path.getsize(path) > 20 << 20, "the log is too small")
        scene = Scene(program, path, outdir, "large", RAVILO_TEST_FIND="needle")
        try:
            state = scene.wait_ready()
            check(state["read_only"], "a 25 MB log is not read-only")
            wait_until(lambda: scene.state().get("matches") == 1, 60, "the match")
            scene.window.click_until("plain.find.next", lambda: scene.state().get("first_line") == 300000,
                                     "line 300,000 at the top")
            scene.window.shot("plain-large.png")
        finally:
            scene.close()


def table_case(program, outdir):
    """report.csv with a quoted line break, data.tsv with tabs: the table's cells."""
    with tempfile.TemporaryDirectory() as folder:
        csv = write(folder, "report.csv", b'name,note,total\nAli,"two\nlines",3\nVali,plain,4\n')
        tsv = write(folder, "data.tsv", "ism\tshahar\nSardor\tТошкент\n".encode("utf-8"))
        for path, cells, first, shot in ((csv, [3, 3, 3], ["name", "note", "total"], "plain-table.png"),
                                         (tsv, [2, 2], ["ism", "shahar"], "plain-table-tsv.png")):
            scene = Scene(program, path, outdir, "table", RAVILO_TEST_TABLE="1")
            try:
                state = scene.wait_ready()
                check(state.get("table") == cells, "%s: cells %s" % (path, state.get("table")))
                check(state.get("table_first") == first, "%s: first row %s" % (path, state.get("table_first")))
                time.sleep(0.5)
                scene.window.shot(shot)
            finally:
                scene.close()


def hostile_case(program, outdir):
    """Invalid UTF-8, a 2 MB line, NUL bytes and 100,000 empty lines: each opens, scrolls and takes a character."""
    with tempfile.TemporaryDirectory() as folder:
        files = {
            "invalid.txt": "Ўзбек matni \ufffd".encode("utf-8") + b" \xff\xfe buzuq \xc3 oxiri\n",
            "long.txt": b"word " * ((2 << 20) // 5) + b"\n",
            "nul.txt": b"a\x00b\x00c",
            "empty.txt": b"\n" * 100000,
        }
        for name, data in files.items():
            path = write(folder, name, data)
            scene = Scene(program, path, outdir, "hostile")
            try:
                state = scene.wait_ready()
                chars = state["chars"]
                scene.window.click("plain.char.0")
                wait_until(lambda: scene.state().get("focused"), 20, "the field's focus")
                scene.keys("Next", "Next", "Next", "Prior", "ctrl+End")
                start = time.monotonic()
                scene.type("z")
                wait_until(lambda: scene.state().get("chars") == chars + 1, 20, "the typed character in " + name)
                # A stall fails the wait above; the time is for the reader only.
                print("%s: the typed character showed after %.1f s" % (name, time.monotonic() - start))
                scene.window.shot("plain-hostile-%s.png" % name.split(".")[0])
            finally:
                scene.close()


def main():
    case, program, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    {"edit": edit_case, "find": find_case, "regex": regex_case, "large": large_case, "table": table_case,
     "hostile": hostile_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        import traceback
        traceback.print_exc()
        print("FAIL:", failure)
        sys.exit(1)
