#!/usr/bin/env python3
"""The sheet editor's cells and panels in the real program under a private
Xvfb: sheet_view_xvfb_test.py CASE PROGRAM OUTDIR, CASE one of
undo: the text "003" edited, undone and saved stays the text "003";
saved_undo: 55 typed into A1 of a 10 x 5 book and saved, undone and saved
  again leaves 1 in the file, also after a further edit and save;
jump: a jump from the name box to AZ900, far past the laid-out grid, then
  typing, saves the number there; a click on a cell cut by the grid's edge
  selects it and typing goes there;
merged: a merged A1:C1 title paints as one cell (sheet-merged.png);
translate: the toolbar's translation switch opens the document translation
  panel over the saved workbook (sheet-translate.png), and refuses while
  there are unsaved changes;
memory: forty clicks on Bold for C5 on a 100,000 × 10 workbook grow the
  program's resident memory by no more than 100 MB;
history: on a copy of that workbook, five pastes of A1:J1000 undone one by
  one, then two column and two row deletions likewise, leave Undo enabled
  until the last and the saved file equal to the original cell by cell;
memory_steps: on that workbook five pastes of A1:J1000 and five Bolds of
  whole columns each grow the program by at most 300 MB, and undoing them
  all brings it back within 100 MB of where it started;
deletions: on that workbook columns C and E and rows 5 and 10 deleted, then
  four undos each bring back the cells in view as they were before the
  deletion it undoes, latest first, Undo enabled until the last (the
  resident memory printed beside them);
undo_view: on that workbook column C deleted by its header and undone, then
  redone: the view stays at the top, where the step was made, showing the
  column's cells as they were, then as deleted (sheet-undo-view.png);
deletions_memory: on that workbook as LibreOffice saves it again, columns C,
  E and B and rows 5, 10 and 20 deleted by their headers, then no input until
  the recovery copy is written: the program's resident memory, sampled all
  along, never grows by more than 300 MB, and the six undos leave it within
  150 MB of the start;
formats_at_rest: on that workbook columns B and C made bold by their
  headers, then no input until the recovery copy is written: their cells,
  far ones too, still show bold, and the copy holds them bold;
text: input into a Text-formatted cell stays text as typed, a leading
  apostrophe makes the rest text and is kept as the cell's quote prefix, and
  a quote-prefixed cell written by openpyxl edits with its apostrophe."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as xt  # noqa: E402
import sheet_grid_xvfb_test as grid  # noqa: E402

PYTHON = grid.PYTHON

BOOKS = {
    "undo": """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = "003"
ws["A2"] = "1e3"
ws["B1"] = 5
wb.save(sys.argv[1])
""",
    "saved_undo": """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in range(1, 11):
    for c in range(1, 6):
        ws.cell(row=r, column=c, value=(r - 1) * 5 + c)
wb.save(sys.argv[1])
""",
    "jump": grid.NUMBERS,
    "merged": """import sys, openpyxl
from openpyxl.styles import Alignment, Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Report"
ws["A1"] = "Quarterly report"
ws["A1"].alignment = Alignment(horizontal="center")
ws["A1"].font = Font(bold=True)
ws["A1"].fill = PatternFill("solid", fgColor="FFE699")
ws.merge_cells("A1:C1")
ws["A3"] = "Side"
ws["B3"] = 12
ws.merge_cells("A3:A5")
for r, (item, value) in enumerate([("Rent", 300), ("Salaries", 1200)], start=7):
    ws.cell(row=r, column=1, value=item)
    ws.cell(row=r, column=2, value=value)
wb.save(sys.argv[1])
""",
    "text": """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Codes"
ws["A1"].number_format = "@"
ws["C1"].number_format = "@"
ws["B1"] = "quoted words"
ws["B1"].quotePrefix = True
ws["D1"] = 12
wb.save(sys.argv[1])
""",
    "translate": """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Hisobot"
ws["A1"] = "Yillik hisobot"
ws["A2"] = "Daromad"
ws["B2"] = 1500
wb.save(sys.argv[1])
""",
}

READ = """import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for a1 in sys.argv[2:]:
    c = ws[a1]
    print(a1, type(c.value).__name__, c.value)
"""


def read(book, *cells):
    out = subprocess.run([PYTHON, "-c", READ, book] + list(cells), check=True, stdout=subprocess.PIPE, text=True,
                         timeout=60).stdout.splitlines()
    return dict((line.split(" ", 1)[0], line.split(" ", 1)[1]) for line in out)


def save(screen):
    screen.key("ctrl+s")
    xt.wait_until(lambda: not screen.find("sheet.save")["selected"], 30, "the save")


def undo_case(screen, book, outdir):
    screen.click_until("sheet.cell.A1", lambda: screen.selected("A1"), "A1")
    screen.type("5")
    screen.key("Return")
    xt.wait_until(lambda: screen.cell("A1") == "5", 10, "5 in A1")
    screen.key("ctrl+z")
    xt.wait_until(lambda: screen.cell("A1") == "003", 10, "the undo back to 003")
    save(screen)
    got = read(book, "A1", "A2", "B1")
    xt.check(got == {"A1": "str 003", "A2": "str 1e3", "B1": "int 5"}, "openpyxl read %r" % got)


def saved_undo_case(screen, book, outdir):
    screen.click_until("sheet.cell.A1", lambda: screen.selected("A1"), "A1")
    screen.type("55")
    screen.key("Return")
    xt.wait_until(lambda: screen.cell("A1") == "55", 10, "55 in A1")
    save(screen)
    xt.check(read(book, "A1") == {"A1": "int 55"}, "the first save")
    screen.key("ctrl+z")
    xt.wait_until(lambda: screen.cell("A1") == "1", 10, "the undo back to 1")
    xt.check(not screen.find("sheet.undo")["enabled"], "Undo is enabled at the state opened")
    save(screen)
    got = read(book, "A1", "B1")
    xt.check(got == {"A1": "int 1", "B1": "int 2"}, "the save after the undo: %r" % got)
    screen.click_until("sheet.cell.C12", lambda: screen.selected("C12"), "C12")
    screen.type("7")
    screen.key("Return")
    xt.wait_until(lambda: screen.cell("C12") == "7", 10, "7 in C12")
    save(screen)
    got = read(book, "A1", "C12")
    xt.check(got == {"A1": "int 1", "C12": "int 7"}, "the save after a further edit: %r" % got)


def jump_case(screen, book, outdir):
    screen.click_until("sheet.name_box", lambda: screen.find("sheet.name_box")["focused"], "the name box")
    screen.key("ctrl+a")
    screen.type("AZ900")
    screen.key("Return")
    xt.wait_until(lambda: screen.selected("AZ900"), 10, "AZ900 in view and selected")
    screen.type("424242")
    screen.key("Return")
    xt.wait_until(lambda: screen.cell("AZ900") == "424242", 10, "424242 in AZ900")
    screen.shot("sheet-jump.png")

    # Back at the top: the cell that the grid's right edge cuts.
    screen.click_until("sheet.name_box", lambda: screen.find("sheet.name_box")["focused"], "the name box again")
    screen.key("ctrl+a")
    screen.type("A1")
    screen.key("Return")
    xt.wait_until(lambda: screen.selected("A1") and screen.find("sheet.cell.B3"), 10, "A1 in view")
    right = screen.rect("sheet.grid")[2]
    cut = None
    for column in range(26):
        a1 = "%s3" % chr(ord("A") + column)
        p = screen.find("sheet.cell." + a1)
        if p and p["rect"][2] >= right - 2:
            cut = a1
            break
    xt.check(cut is not None, "no cell cut by the grid's right edge")
    screen.click_until("sheet.cell." + cut, lambda: screen.selected(cut), cut + " to be selected")
    screen.type("77")
    screen.key("Return")
    xt.wait_until(lambda: screen.cell(cut) == "77", 10, "77 in " + cut)
    save(screen)
    got = read(book, "AZ900", cut, "A1")
    xt.check(got == {"AZ900": "int 424242", cut: "int 77", "A1": "int 1"}, "openpyxl read %r" % got)


def merged_case(screen, book, outdir):
    xt.wait_until(lambda: screen.cell("B7") == "300", 10, "the report")
    screen.click_until("sheet.cell.E10", lambda: screen.selected("E10"), "E10")
    screen.shot("sheet-merged.png")
    shot = os.path.join(outdir, "sheet-merged.png")
    a1, b1, a4 = screen.rect("sheet.cell.A1"), screen.rect("sheet.cell.B1"), screen.rect("sheet.cell.A4")
    middle = int((a1[1] + a1[3]) / 2)
    # The fill runs over the boundaries of A1 and B1 and of B1 and C1: no gridline there.
    for x in (int(a1[2]), int(b1[2])):
        colour = xt.pixel(shot, x, middle + 6)
        xt.check(xt.near(colour, (255, 230, 153), 6), "a gridline divides the merged title at x=%d: %s" % (x, colour))
    # A3:A5 shows one white area: no gridline between A3 and A4.
    colour = xt.pixel(shot, int(a4[0]) + 10, int(a4[1]))
    xt.check(xt.near(colour, (255, 255, 255), 6), "a gridline divides A3:A5: %s" % (colour,))
    # The title's text sits over B1, the middle of the range, not in A1's left part.
    dark = [x for x in range(int(a1[0]) + 2, int(b1[2]) - 2)
            if sum(xt.pixel(shot, x, middle)) < 300]
    xt.check(dark and dark[0] > int(a1[0]) + 30 and dark[-1] < int(b1[2]) + 40,
             "the title's text spans x=%s..%s" % (dark[:1], dark[-1:]))


def translate_case(screen, book, outdir):
    screen.click_until("sheet.translate", lambda: screen.find("doc-translate.mode-translate"), "the translation panel")
    xt.wait_until(lambda: screen.find("sheet.translate")["selected"], 10, "the switch to show the open panel")
    time.sleep(1)
    screen.shot("sheet-translate.png")
    screen.click_until("sheet.translate", lambda: not screen.find("doc-translate.mode-translate"), "the panel to close")
    # With an unsaved change the switch asks for a save first.
    screen.click_until("sheet.cell.C3", lambda: screen.selected("C3"), "C3")
    screen.type("x")
    screen.key("Return")
    xt.wait_until(lambda: screen.cell("C3") == "x", 10, "the unsaved edit")
    screen.click_until("sheet.translate", lambda: screen.find("toast.0"), "the save-first notice")
    xt.check(not screen.find("doc-translate.mode-translate"), "the panel opened over unsaved changes")


def resident_mb(pid, field="VmRSS"):
    """The program's resident memory now (VmRSS) or at its peak (VmHWM), in MB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    raise xt.Failure("no %s for %d" % (field, pid))


def memory_case(screen, book, outdir, app):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    screen.click_until("sheet.cell.C5", lambda: screen.selected("C5"), "C5")
    # The open's own memory settles first.
    time.sleep(3)
    start = resident_mb(app.pid)
    for i in range(40):
        bold = i % 2 == 0
        screen.click_until("sheet.bold", lambda: screen.find("sheet.bold")["selected"] == bold,
                           "bold %s after %d clicks" % (bold, i + 1))
    time.sleep(3)
    grown = resident_mb(app.pid) - start
    print("resident memory: %.0f MB at the start, %.0f MB more after 40 clicks, %.0f MB at the peak"
          % (start, grown, resident_mb(app.pid, "VmHWM")))
    # Each step holds C5's record: forty of them are far below one copy of
    # the workbook's cells (some 50 MB), which each click once kept.
    xt.check(grown <= 100, "40 clicks on Bold grew the program by %.0f MB" % grown)
    # The steps undo: the last toggle turned Bold off, one undo turns it on.
    screen.key("ctrl+z")
    xt.wait_until(lambda: screen.find("sheet.bold")["selected"], 20, "bold again after one undo")


def go_to(screen, a1):
    screen.click_until("sheet.name_box", lambda: screen.find("sheet.name_box")["focused"], "the name box")
    screen.key("ctrl+a")
    screen.type(a1)
    screen.key("Return")
    xt.wait_until(lambda: screen.find("sheet.name_box")["label"] == a1 and not screen.find("sheet.name_box")["focused"],
                  20, a1 + " selected")


def paste_blocks(screen, count, log=None):
    """A1:J1000 copied, then pasted at L1, L1001, ... one after another."""
    go_to(screen, "A1:J1000")
    screen.key("ctrl+c")
    for i in range(count):
        target = "L%d" % (i * 1000 + 1)
        go_to(screen, target)
        screen.key("ctrl+v")
        pasted = "L%d:U%d" % (i * 1000 + 1, i * 1000 + 1000)
        xt.wait_until(lambda: screen.find("sheet.name_box")["label"] == pasted, 60, "the paste at " + target)
        if log:
            log("paste %d" % (i + 1))


def undo_all(screen, count, what):
    """Each of `count` undos leaves Undo enabled but the last, which disables it."""
    for i in range(count):
        xt.check(screen.find("sheet.undo")["enabled"], "Undo disabled after %d undos of %s" % (i, what))
        screen.key("ctrl+z")
        time.sleep(1)
    xt.wait_until(lambda: not screen.find("sheet.undo")["enabled"], 60, "Undo disabled after %d undos of %s" % (count, what))


ALL_VALUES = """import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active
for row in ws.iter_rows(values_only=True):
    print(repr(tuple(v for v in row)))
"""


def values(book):
    return subprocess.run([PYTHON, "-c", ALL_VALUES, book], check=True, stdout=subprocess.PIPE, text=True,
                          timeout=300).stdout


def delete(screen, a1, axis, watched):
    """Deletes the row or column of `a1` by the format bar's menu; `watched` shows another value after it."""
    go_to(screen, a1)
    before = screen.cell(watched)
    screen.click_until("sheet.delete", lambda: screen.find("sheet.delete.menu." + axis), "the delete menu")
    screen.click_until("sheet.delete.menu." + axis, lambda: not screen.find("sheet.delete.menu." + axis),
                       "the deletion of " + axis)
    xt.wait_until(lambda: screen.cell(watched) != before, 120, "the %s of %s deleted" % (axis, a1))


def history_case(screen, book, outdir, original):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    paste_blocks(screen, 5)
    undo_all(screen, 5, "five pastes")
    xt.check(screen.cell("L1") == "", "L1 after the undos: %r" % screen.cell("L1"))
    go_to(screen, "A1")
    delete(screen, "C6", "delete_columns", "C6")
    delete(screen, "B6", "delete_columns", "C6")
    delete(screen, "A6", "delete_rows", "A6")
    delete(screen, "A3", "delete_rows", "A6")
    undo_all(screen, 4, "four deletions")
    save(screen)
    xt.check(values(book) == original, "the saved workbook differs from the original")


def memory_steps_case(screen, book, outdir, app):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    time.sleep(3)
    start = resident_mb(app.pid)
    figures = []
    last = [start]

    def log(what):
        time.sleep(1)
        now = resident_mb(app.pid)
        figures.append("%s +%.0f MB" % (what, now - last[0]))
        xt.check(now - last[0] <= 300, "%s grew the program by %.0f MB" % (what, now - last[0]))
        last[0] = now

    paste_blocks(screen, 5, log)
    for column in "BCDEF":
        screen.click_until("sheet.column." + column, lambda: screen.find("sheet.name_box")["label"].startswith(column + "1:"),
                           "column " + column)
        screen.click_until("sheet.bold", lambda: screen.find("sheet.bold")["selected"], "bold for column " + column)
        log("bold " + column)
    grown = resident_mb(app.pid) - start
    undo_all(screen, 10, "five pastes and five Bolds")
    time.sleep(3)
    back = resident_mb(app.pid) - start
    print("resident memory: %.0f MB at the start; %s; %.0f MB more after all, %.0f MB after undoing them, "
          "%.0f MB at the peak" % (start, ", ".join(figures), grown, back, resident_mb(app.pid, "VmHWM")))
    xt.check(back <= 100, "undoing them all left the program %.0f MB above the start" % back)
    xt.check(screen.cell("L1") == "" and not screen.find("sheet.bold")["selected"], "the undos left a step")


# The cells in view at the top left, each a few columns and rows past the deleted ones.
IN_VIEW = ["%s%d" % (column, row) for row in range(1, 13) for column in "ABCDEFGHIJ"]


def in_view(screen):
    """The texts IN_VIEW show, from one reading of the probes."""
    state = xt.read_probes(screen.probes_file)
    return dict((a1, (xt.find_probe(state, "sheet.cell." + a1) or {}).get("label")) for a1 in IN_VIEW)


def deletions_case(screen, book, outdir, app):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    go_to(screen, "A1")
    time.sleep(3)
    start = resident_mb(app.pid)
    states = [in_view(screen)]
    xt.check(all(states[0].values()), "cells in view without a text: %r" % states[0])
    for a1, axis in (("C1", "delete_columns"), ("E1", "delete_columns"), ("A5", "delete_rows"), ("A10", "delete_rows")):
        delete(screen, a1, axis, a1)
        go_to(screen, "A1")
        states.append(in_view(screen))
    grown = resident_mb(app.pid) - start
    for undone in range(4):
        xt.check(screen.find("sheet.undo")["enabled"], "Undo disabled after %d undos of four deletions" % undone)
        screen.key("ctrl+z")
        want = states[3 - undone]
        try:
            xt.wait_until(lambda: in_view(screen) == want, 120, "the cells before deletion %d" % (4 - undone))
        except xt.Failure:
            got = in_view(screen)
            raise xt.Failure("undo %d: %r" % (undone + 1, dict((a1, (got[a1], want[a1])) for a1 in IN_VIEW
                                                                if got[a1] != want[a1])))
    xt.wait_until(lambda: not screen.find("sheet.undo")["enabled"], 60, "Undo disabled after four undos")
    time.sleep(3)
    print("resident memory: %.0f MB at the start, %.0f MB more after four deletions, %.0f MB after undoing them, "
          "%.0f MB at the peak" % (start, grown, resident_mb(app.pid) - start, resident_mb(app.pid, "VmHWM")))


def undo_view_case(screen, book, outdir):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    screen.click_until("sheet.column.C", lambda: screen.find("sheet.name_box")["label"].startswith("C1:"), "column C")
    screen.click_until("sheet.delete", lambda: screen.find("sheet.delete.menu.delete_columns"), "the delete menu")
    screen.click_until("sheet.delete.menu.delete_columns", lambda: not screen.find("sheet.delete.menu.delete_columns"),
                       "the deletion of column C")
    xt.wait_until(lambda: screen.cell("C1") == "t3", 120, "column C deleted")

    def rows_in_view():
        state = xt.read_probes(screen.probes_file)
        return sorted(int(p["id"][len("sheet.row."):]) for p in (state or {}).get("probes", [])
                      if p["id"].startswith("sheet.row."))

    for key, shown, what in (("ctrl+z", "t2", "the undo"), ("ctrl+y", "t3", "the redo")):
        screen.key(key)
        try:
            xt.wait_until(lambda: screen.cell("C1") == shown and screen.cell("C12") == shown, 60,
                          "%s showing C1 and C12 as %s" % (what, shown))
        except xt.Failure:
            rows = rows_in_view()
            raise xt.Failure("after %s rows %s to %s are in view, C1 shows %r" % (
                what, rows[:1], rows[-1:], screen.cell("C1"))) from None
        xt.check(rows_in_view()[0] == 1, "%s scrolled the view to row %s" % (what, rows_in_view()[:1]))
        xt.check(screen.find("sheet.name_box")["label"].startswith("C1:"), "%s selects %r" % (
            what, screen.find("sheet.name_box")["label"]))
        if key == "ctrl+z":
            screen.shot("sheet-undo-view.png")


def resaved(book, outdir):
    """The workbook opened and saved again by LibreOffice, made once per build tree."""
    out = os.path.join(outdir, "big-resaved.xlsx")
    if not os.path.exists(out):
        work = tempfile.mkdtemp(prefix="ravilo-resave-")
        try:
            subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                            "--convert-to", "xlsx", "--outdir", work, book], check=True, timeout=300,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.replace(os.path.join(work, os.path.basename(book)), out)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return out


class Sampler:
    """The program's resident memory read every 20 ms; the highest since the last `since`."""

    def __init__(self, pid):
        self.pid = pid
        self.top = 0.0
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            try:
                self.top = max(self.top, resident_mb(self.pid))
            except (OSError, xt.Failure):
                return
            time.sleep(0.02)

    def since(self):
        top, self.top = self.top, 0.0
        return top

    def stop(self):
        self.running = False
        self.thread.join()


def deletions_memory_case(screen, home, app):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    recovery = os.path.join(home, "data", "ravilo-rovidiz", "recovery")
    time.sleep(3)
    start = resident_mb(app.pid)
    sampler = Sampler(app.pid)
    figures = []
    try:
        for kind, name in (("column", "C"), ("row", "5"), ("column", "E"), ("row", "10"), ("column", "B"), ("row", "20")):
            watched = name + "3" if kind == "column" else "A" + name
            before = screen.cell(watched)
            screen.click_until("sheet.%s.%s" % (kind, name),
                               lambda: screen.find("sheet.name_box")["label"].startswith(
                                   (name + "1:") if kind == "column" else ("A%s:" % name)), "%s %s" % (kind, name))
            menu = "sheet.delete.menu.delete_%ss" % kind
            screen.click_until("sheet.delete", lambda: screen.find(menu), "the delete menu")
            screen.click_until(menu, lambda: not screen.find(menu), "the deletion of %s %s" % (kind, name))
            xt.wait_until(lambda: screen.cell(watched) != before, 180, "%s %s deleted" % (kind, name))
            time.sleep(1)
            figures.append("%s %s +%.0f MB" % (kind, name, sampler.since() - start))
        # No input from here on: a copy written after the last step, then its rest.
        rested = time.time()
        xt.wait_until(lambda: [m for m in glob.glob(os.path.join(recovery, "*.toml")) if os.path.getmtime(m) >= rested],
                      120, "the recovery copy")
        time.sleep(5)
        figures.append("the recovery copy +%.0f MB" % (sampler.since() - start))
        undo_all(screen, 6, "six deletions")
        time.sleep(5)
        undone = resident_mb(app.pid) - start
        figures.append("the undos +%.0f MB" % (sampler.since() - start))
    finally:
        sampler.stop()
    print("resident memory: %.0f MB at the start; peaks %s; %.0f MB more once undone" % (start, ", ".join(figures), undone))
    for figure in figures:
        xt.check(float(figure.rsplit("+", 1)[1].split()[0]) <= 300, "the program grew by more than 300 MB: " + figure)
    xt.check(undone <= 150, "undone, the program stays %.0f MB above the start" % undone)


BOLD_ROWS = """import sys, openpyxl
rows = set(int(r) for r in sys.argv[2:])
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active
for index, row in enumerate(ws.iter_rows(min_col=1, max_col=4), start=1):
    if index in rows:
        print(index, "".join("b" if c.font is not None and c.font.b else "-" for c in row))
"""


def formats_at_rest_case(screen, home, app):
    xt.wait_until(lambda: screen.cell("J2") == "1.5", 120, "the big workbook")
    recovery = os.path.join(home, "data", "ravilo-rovidiz", "recovery")
    time.sleep(3)
    start = resident_mb(app.pid)
    for column in "BC":
        screen.click_until("sheet.column." + column, lambda: screen.find("sheet.name_box")["label"].startswith(column + "1:"),
                           "column " + column)
        screen.click_until("sheet.bold", lambda: screen.find("sheet.bold")["selected"], "bold for column " + column)
    bolded = resident_mb(app.pid) - start
    # No input from here on: the copy falls due while the user rests; its manifest comes last.
    manifest = xt.wait_until(lambda: (glob.glob(os.path.join(recovery, "*.toml")) or [None])[0], 120,
                             "the recovery copy")
    time.sleep(2)
    rested = resident_mb(app.pid) - start
    for a1, bold in (("B2", True), ("C7", True), ("D2", False), ("A3", False)):
        go_to(screen, a1)
        xt.wait_until(lambda: screen.find("sheet.bold")["selected"] == bold, 10, "bold %s at %s" % (bold, a1))
    for a1 in ("B100000", "C54321"):
        go_to(screen, a1)
        xt.wait_until(lambda: screen.find("sheet.bold")["selected"], 10, "bold at " + a1 + " after the rest")
    copy = os.path.join(home, "recovered.xlsx")
    shutil.copy(manifest[:-len(".toml")] + ".bin", copy)
    out = subprocess.run([PYTHON, "-c", BOLD_ROWS, copy, "1", "2", "54321", "100000"], check=True, stdout=subprocess.PIPE,
                         text=True, timeout=300).stdout.split()
    got = dict(zip(out[0::2], out[1::2]))
    xt.check(got == {"1": "-bb-", "2": "-bb-", "54321": "-bb-", "100000": "-bb-"}, "the recovery copy's bold: %r" % got)
    print("resident memory: %.0f MB at the start, %.0f MB more after two whole-column Bolds, %.0f MB more once the "
          "recovery copy was written, %.0f MB at the peak" % (start, bolded, rested, resident_mb(app.pid, "VmHWM")))


def formula_bar(screen):
    return screen.find("sheet.formula_bar")["label"]


def text_case(screen, book, outdir):
    def enter(a1, typed, shown):
        screen.click_until("sheet.cell." + a1, lambda: screen.selected(a1), a1)
        screen.type(typed)
        screen.key("Return")
        xt.wait_until(lambda: screen.cell(a1) == shown, 10, "%r shown in %s" % (shown, a1))

    xt.wait_until(lambda: screen.cell("D1") == "12", 10, "the codes")
    screen.click_until("sheet.cell.B1", lambda: screen.selected("B1"), "B1")
    xt.wait_until(lambda: formula_bar(screen) == "'quoted words", 10, "B1 editing with its apostrophe")
    xt.check(screen.cell("B1") == "quoted words", "B1 shows %r" % screen.cell("B1"))
    enter("A1", "003", "003")
    enter("C1", "=text", "=text")
    enter("A2", "'=text", "=text")
    enter("A3", "'003", "003")
    screen.click_until("sheet.cell.A2", lambda: screen.selected("A2"), "A2")
    xt.wait_until(lambda: formula_bar(screen) == "'=text", 10, "A2 editing with its apostrophe")
    screen.shot("sheet-text.png")
    save(screen)
    out = subprocess.run([PYTHON, "-c", """import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for a1 in ("A1", "C1", "A2", "A3", "B1", "D1"):
    c = ws[a1]
    print(a1, type(c.value).__name__, repr(c.value), c.quotePrefix, c.number_format)
""", book], check=True, stdout=subprocess.PIPE, text=True, timeout=60).stdout.splitlines()
    got = dict((line.split(" ", 1)[0], line.split(" ", 1)[1]) for line in out)
    want = {"A1": "str '003' False @", "C1": "str '=text' False @", "A2": "str '=text' True General",
            "A3": "str '003' True General", "B1": "str 'quoted words' True General", "D1": "int 12 False General"}
    xt.check(got == want, "openpyxl read %r" % got)


CASES = {"undo": undo_case, "undo_view": undo_view_case, "saved_undo": saved_undo_case, "jump": jump_case, "merged": merged_case, "translate": translate_case,
         "memory": memory_case, "text": text_case}


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-sheet-view-")
    display = None
    app = None
    try:
        if case in ("memory", "memory_steps", "history", "deletions", "formats_at_rest", "undo_view", "deletions_memory"):
            # Made once per build tree, as the grid's big case makes it.
            book = os.path.join(outdir, "big.xlsx")
            if not os.path.exists(book):
                subprocess.run([PYTHON, "-c", grid.BIG, book + ".part"], check=True, timeout=300)
                os.replace(book + ".part", book)
            if case == "deletions_memory":
                book = resaved(book, outdir)
            if case == "history":
                # Saved over: a copy of its own.
                shutil.copy(book, os.path.join(work, "history.xlsx"))
                book = os.path.join(work, "history.xlsx")
                original = values(book)
        else:
            book = os.path.join(work, case + ".xlsx")
            subprocess.run([PYTHON, "-c", BOOKS[case], book], check=True, timeout=60)
        probes = os.path.join(work, "probes.json")
        env = dict(grid.layout(work), RAVILO_TEST_PROBES=probes)
        display = xt.Display(window_manager=True)
        app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        screen = grid.Screen(display, probes, outdir)
        xt.wait_until(lambda: screen.find("sheet.cell.A1") and screen.find("sheet.name_box"), 120, "the workbook")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        screen.xdo("windowactivate", "--sync", screen.window)
        if case in ("memory", "memory_steps"):
            (memory_case if case == "memory" else memory_steps_case)(screen, book, outdir, app)
        elif case == "deletions":
            deletions_case(screen, book, outdir, app)
        elif case == "deletions_memory":
            deletions_memory_case(screen, env["HOME"], app)
        elif case == "formats_at_rest":
            formats_at_rest_case(screen, env["HOME"], app)
        elif case == "history":
            history_case(screen, book, outdir, original)
        else:
            CASES[case](screen, book, outdir)
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
