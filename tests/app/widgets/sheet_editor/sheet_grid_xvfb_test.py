#!/usr/bin/env python3
"""The sheet editor's grid in the real program under a private Xvfb:
sheet_grid_xvfb_test.py CASE PROGRAM OUTDIR, CASE one of big, edit, languages.
big: a 100,000-row workbook written by openpyxl scrolls to its end and back,
with the frame times the probes report. edit: typing, undo, resizing, the
system clipboard through xclip, the name box, sheet tabs, bold, saving and
closing. languages: the editor in each interface language in a small window."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as xt  # noqa: E402
import sheet_xvfb_test as sheet  # noqa: E402

# Debian's python3 carries python3-openpyxl; another python3 may come first on PATH.
PYTHON = "/usr/bin/python3"

BIG = """import sys, openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Big")
for r in range(100000):
    ws.append([r + 1] + ["t%d" % c for c in range(1, 9)] + [(r % 97) * 1.5])
wb.save(sys.argv[1])
"""

NUMBERS = """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in range(1, 11):
    ws.cell(row=r, column=1, value=r)
wb.save(sys.argv[1])
"""

READ = """import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Data"]
print(ws["B2"].value, ws["B2"].font.b, ws["E1"].value, ws["F1"].value, ws.column_dimensions["C"].width)
"""


class Screen(sheet.Screen):
    def selected(self, a1):
        p = self.find("sheet.cell." + a1)
        return bool(p and p["selected"])

    def centre(self, ident):
        r = self.rect(ident)
        return int((r[0] + r[2]) / 2), int((r[1] + r[3]) / 2)

    def xdo(self, *args):
        xt.check(self.display.run(["xdotool"] + [str(a) for a in args]).returncode == 0, "xdotool %s" % (args,))

    def key(self, combo):
        """Held for a few frames: a press and release read in one frame would be missed."""
        keys = combo.split("+")
        for k in keys:
            self.xdo("keydown", k)
        time.sleep(0.15)
        for k in reversed(keys):
            self.xdo("keyup", k)
        time.sleep(0.15)

    def type(self, text):
        self.xdo("type", "--delay", "40", text)
        time.sleep(0.2)

    def double_click_until(self, ident, done, what):
        """Double-clicks again while a busy machine reads the two clicks too far apart."""
        for _ in range(5):
            self.aim(ident)
            self.xdo("click", "--repeat", 2, "--delay", 60, 1)
            try:
                return xt.wait_until(done, 4, what)
            except xt.Failure:
                time.sleep(0.5)
        raise xt.Failure("no double-click for " + what)

    def next_frame(self):
        """Waits for a frame drawn after now; events queued on a busy machine arrive one by one."""
        before = self.frame()
        try:
            xt.wait_until(lambda: self.frame() > before, 2, "a frame")
        except xt.Failure:
            pass

    def drag(self, start, end, steps=6):
        self.xdo("mousemove", "--window", self.window, *start)
        self.next_frame()
        self.xdo("mousedown", 1)
        self.next_frame()
        time.sleep(0.1)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.xdo("mousemove", "--window", self.window, x, y)
            self.next_frame()
        time.sleep(0.1)
        self.xdo("mouseup", 1)
        self.next_frame()
        time.sleep(0.2)

    def drag_until(self, start, end, done, what):
        """Drags again while a busy machine read the press elsewhere than it was made."""
        for _ in range(4):
            self.drag(start, end)
            try:
                return xt.wait_until(done, 5, what)
            except xt.Failure:
                pass
        raise xt.Failure("timed out waiting for " + what)


def layout(work, language="en"):
    home = os.path.join(work, "home")
    config = os.path.join(home, "config", "ravilo-rovidiz")
    os.makedirs(config)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        f.write('ui_language = "%s"\n' % language)
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"), "LANG": "en_US.UTF-8"}


def frame_times(log):
    """The sheet editor's CPU time of each frame in the probe log, in milliseconds."""
    times = []
    with open(log, encoding="utf-8") as f:
        for line in f:
            try:
                state = json.loads(line)
            except ValueError:
                continue
            p = xt.find_probe(state, "sheet.frame_time")
            if p and p["label"].isdigit():
                times.append(int(p["label"]) / 1000.0)
    return times


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * 0.95))]


def big_case(program, outdir, work):
    # Writing the book takes openpyxl half a minute on a busy machine: made once per build tree.
    book = os.path.join(outdir, "big.xlsx")
    if not os.path.exists(book):
        subprocess.run([PYTHON, "-c", BIG, book + ".part"], check=True, timeout=300)
        os.replace(book + ".part", book)
    probes = os.path.join(work, "probes.json")
    log = os.path.join(work, "probes.log")
    env = dict(layout(work), RAVILO_TEST_PROBES=probes, RAVILO_TEST_PROBE_LOG=log)
    display = xt.Display(window_manager=True)
    app = None
    try:
        app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        screen = Screen(display, probes, outdir)
        xt.wait_until(lambda: screen.cell("A1") == "1" and screen.cell("J2") == "1.5", 120, "the big workbook")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        # Frames from here on are the grid's; those of the open came before.
        loaded = len(frame_times(log))
        screen.click_until("sheet.cell.B2", lambda: screen.selected("B2"), "B2 to be selected")
        screen.xdo("keydown", "shift")
        screen.click_until("sheet.cell.C3", lambda: screen.selected("C3"), "B2:C3 to be selected")
        screen.xdo("keyup", "shift")
        time.sleep(0.3)
        screen.shot("sheet-grid-top.png")
        top = os.path.join(outdir, "sheet-grid-top.png")
        c3 = screen.rect("sheet.cell.C3")
        tint = xt.pixel(top, int(c3[2]) - 5, int((c3[1] + c3[3]) / 2))
        xt.check(xt.near(tint, (228, 236, 252)), "the selection tint over C3 is %s" % (tint,))
        header = screen.rect("sheet.column.F")
        fill = xt.pixel(top, int(header[0]) + 4, int(header[1]) + 4)
        xt.check(xt.near(fill, (238, 241, 245)), "the header fill is %s" % (fill,))

        # The wheel, then the scroll bar's thumb to the very end.
        grid = screen.rect("sheet.grid")
        screen.xdo("mousemove", "--window", screen.window, int((grid[0] + grid[2]) / 2), int((grid[1] + grid[3]) / 2))
        for _ in range(4):
            screen.xdo("click", "--repeat", 40, "--delay", 15, 5)
        xt.wait_until(lambda: not screen.find("sheet.cell.A1"), 20, "the wheel to scroll A1 away")
        frame = screen.rect("sheet.grid_window")
        bar_x = int(frame[2]) - 5
        # The laid-out rows end 50 past the last value.
        screen.drag_until((bar_x, int(grid[1]) + 8), (bar_x, int(frame[3]) + 40),
                          lambda: screen.find("sheet.row.100050"), "the last row in view")
        screen.xdo("mousemove", "--window", screen.window, int((grid[0] + grid[2]) / 2), int((grid[1] + grid[3]) / 2))
        screen.xdo("click", "--repeat", 10, "--delay", 30, 4)
        xt.wait_until(lambda: screen.cell("A100000") == "100000", 20, "A100000 in view")
        screen.shot("sheet-grid-end.png")
        end = os.path.join(outdir, "sheet-grid-end.png")
        header = screen.rect("sheet.column.F")
        fill = xt.pixel(end, int(header[0]) + 4, int(header[1]) + 4)
        xt.check(xt.near(fill, (238, 241, 245)), "the pinned header fill at the end is %s" % (fill,))
        screen.drag_until((bar_x, int(frame[3]) - 20), (bar_x, int(grid[1]) - 40),
                          lambda: screen.cell("A1") == "1", "A1 back in view")
        for _ in range(2):
            screen.xdo("click", "--repeat", 40, "--delay", 15, 5)
        time.sleep(0.5)
        times = frame_times(log)[loaded + 1:]
        xt.check(len(times) > 100, "only %d frames logged" % len(times))
        worst = p95(times)
        print("sheet frames: %d, p95 %.2f ms, max %.2f ms" % (len(times), worst, max(times)))
        xt.check(worst <= 16, "p95 frame time %.2f ms" % worst)
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        display.close()


def edit_case(program, outdir, work):
    book = os.path.join(work, "numbers.xlsx")
    subprocess.run([PYTHON, "-c", NUMBERS, book], check=True, timeout=60)
    probes = os.path.join(work, "probes.json")
    env = layout(work)
    env["RAVILO_TEST_PROBES"] = probes
    display = xt.Display(window_manager=True)
    app = None
    try:
        app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        screen = Screen(display, probes, outdir)
        xt.wait_until(lambda: screen.cell("A10") == "10", 60, "the workbook")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        screen.xdo("windowactivate", "--sync", screen.window)

        screen.click_until("sheet.cell.B2", lambda: screen.selected("B2"), "B2 to be selected")
        screen.type("=SUM(A1:A10)")
        xt.wait_until(lambda: (screen.find("sheet.cell_edit") or {}).get("label") == "=SUM(A1:A10)", 10,
                      "the typed formula in the cell")
        screen.key("Return")
        xt.wait_until(lambda: screen.cell("B2") == "55" and screen.selected("B3"), 10, "the sum and B3")

        # A double-click shows the formula; Escape closes the field.
        screen.double_click_until("sheet.cell.B2",
                                  lambda: (screen.find("sheet.cell_edit") or {}).get("label") == "=SUM(A1:A10)",
                                  "the formula in the cell")
        screen.key("Escape")
        xt.wait_until(lambda: not screen.find("sheet.cell_edit"), 10, "the field to close")
        screen.key("ctrl+z")
        xt.wait_until(lambda: screen.cell("B2") == "", 10, "the undo")
        screen.key("ctrl+y")
        xt.wait_until(lambda: screen.cell("B2") == "55", 10, "the redo")

        # Column C's edge dragged to the left, then one undo.
        header = screen.rect("sheet.column.C")
        y = int((header[1] + header[3]) / 2)
        screen.drag_until((int(header[2]) - 1, y), (int(header[0]) - 30, y),
                          lambda: abs(screen.rect("sheet.column.C")[2] - screen.rect("sheet.column.C")[0] - 12) < 1,
                          "column C at 12 px")
        screen.shot("sheet-narrow-column.png")
        screen.key("ctrl+z")
        xt.wait_until(lambda: screen.rect("sheet.column.C")[2] - screen.rect("sheet.column.C")[0] > 60, 10,
                      "column C back at its width")

        # The system clipboard both ways.
        screen.click_until("sheet.cell.B2", lambda: screen.selected("B2") and not screen.selected("C3"), "B2")
        screen.xdo("keydown", "shift")
        screen.click_until("sheet.cell.C3", lambda: screen.selected("C3"), "B2:C3")
        screen.xdo("keyup", "shift")
        screen.key("ctrl+c")
        copied = xt.wait_until(lambda: display.run(["xclip", "-o", "-selection", "clipboard"]).stdout, 10, "xclip")
        xt.check(copied == "55\t\n\t\n", "the clipboard holds %r" % copied)
        paste = subprocess.Popen(["xclip", "-i", "-selection", "clipboard"], env=display.env, stdin=subprocess.PIPE,
                                 text=True)
        paste.communicate("7\t=A1*2\n", timeout=10)
        screen.click_until("sheet.cell.E1", lambda: screen.selected("E1") and not screen.selected("B2"), "E1")
        screen.key("ctrl+v")
        xt.wait_until(lambda: screen.cell("E1") == "7" and screen.cell("F1") == "2", 10, "the pasted text")

        # The name box jumps; a tab rename ended by Escape keeps the name; "+" adds a sheet.
        screen.click_until("sheet.name_box", lambda: screen.find("sheet.name_box")["focused"], "the name box")
        screen.key("ctrl+a")
        screen.type(" $b$3 ")
        screen.key("Return")
        xt.wait_until(lambda: screen.selected("B3") and not screen.selected("B4"), 10, "B3 from the name box")
        xt.check(not screen.find("sheet.cell_edit"), "the name box's Enter opened an edit")
        screen.double_click_until("sheet.tab.0", lambda: screen.find("sheet.tab_rename"), "the tab's name field")
        screen.key("ctrl+a")
        screen.type("Other")
        screen.key("Escape")
        xt.wait_until(lambda: (screen.find("sheet.tab.0") or {}).get("label") == "Data", 10, "the old tab name")
        screen.click_until("sheet.add_sheet", lambda: (screen.find("sheet.tab.1") or {}).get("label") == "Sheet2",
                           "Sheet2")
        screen.click_until("sheet.tab.0", lambda: screen.find("sheet.tab.0")["selected"], "the first tab")

        # Bold through its shortcut, then save; openpyxl and LibreOffice read the file.
        screen.click_until("sheet.cell.B2", lambda: screen.selected("B2"), "B2 again")
        screen.key("ctrl+b")
        xt.wait_until(lambda: screen.find("sheet.bold")["selected"], 10, "bold on")
        screen.shot("sheet-edited.png")
        screen.key("ctrl+s")
        xt.wait_until(lambda: not screen.find("sheet.save")["selected"], 30, "the save")
        read = subprocess.run([PYTHON, "-c", READ, book], check=True, stdout=subprocess.PIPE, text=True,
                              timeout=60).stdout.split()
        xt.check(read[:4] == ["=SUM(A1:A10)", "True", "7", "=A1*2"], "openpyxl read %r" % read)
        profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", profile, "--headless", "--norestore", "--convert-to", "csv", "--outdir",
                        os.path.join(work, "csv"), book], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=180)
        with open(os.path.join(work, "csv", "numbers.csv")) as f:
            lines = f.read().splitlines()
        xt.check(lines[1].split(",")[1] == "55", "LibreOffice computed %r" % lines[:2])

        # A change left unsaved: the close asks, and Don't save leaves the file as it was.
        with open(book, "rb") as f:
            saved = f.read()
        screen.click_until("sheet.cell.D4", lambda: screen.selected("D4"), "D4")
        screen.type("unsaved")
        screen.key("Return")
        xt.wait_until(lambda: screen.cell("D4") == "unsaved", 10, "the unsaved edit")
        xt.close_window(display)
        screen.wait("quit_guard.quit", timeout=10)
        screen.click_until("quit_guard.quit", lambda: app.poll() is not None, "the program to end")
        with open(book, "rb") as f:
            xt.check(f.read() == saved, "Don't save changed the file")
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        display.close()


def languages_case(program, outdir, work):
    book = os.path.join(work, "numbers.xlsx")
    subprocess.run([PYTHON, "-c", NUMBERS, book], check=True, timeout=60)
    for language in ("en", "ru", "uz", "kaa"):
        here = os.path.join(work, language)
        os.makedirs(here)
        probes = os.path.join(here, "probes.json")
        env = dict(layout(here, language), RAVILO_TEST_PROBES=probes)
        display = xt.Display(window_manager=False)
        app = None
        try:
            log = open(os.path.join(here, "stderr.txt"), "w")
            app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL, stderr=log)
            try:
                screen = Screen(display, probes, outdir)
            except xt.Failure:
                log.close()
                with open(os.path.join(here, "stderr.txt")) as f:
                    raise xt.Failure("no window in %s (exit %s): %s" % (language, app.poll(), f.read()[-2000:]))
            xt.wait_until(lambda: screen.cell("A10") == "10", 60, "the workbook")
            screen.xdo("windowsize", "--sync", screen.window, 900, 600)
            xt.wait_until(lambda: screen.rect("sheet.grid")[2] < 900, 10, "the small window's layout")
            screen.click_until("sheet.cell.B3", lambda: screen.selected("B3"), "B3")
            screen.click_until("sheet.fill_color", lambda: screen.find("sheet.fill_color.swatch.FFC000"), "the menu")
            path = os.path.join(outdir, "sheet-%s.png" % language)
            time.sleep(0.3)
            xt.check(display.run(["import", "-window", screen.window, path]).returncode == 0, "import failed")
            print("screenshot:", path)
        finally:
            if app and app.poll() is None:
                app.kill()
                app.wait()
            display.close()


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-grid-")
    try:
        {"big": big_case, "edit": edit_case, "languages": languages_case}[case](program, outdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
