#!/usr/bin/env python3
"""The sheet editor over workbooks LibreOffice saved, in the real program under
a private Xvfb: sheet_books_xvfb_test.py CASE PROGRAM OUTDIR, CASE one of
left_on, uncomputed. left_on: a book saved on its second sheet opens there,
takes its edit there, and a save after a click on the first tab leaves it on
the first, for openpyxl and LibreOffice alike. uncomputed: a formula whose
function the program does not compute keeps its old value after an input
changes, marked as not computed in the grid itself."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as xt  # noqa: E402
import sheet_grid_xvfb_test as grid  # noqa: E402

# Debian's python3 carries python3-openpyxl; another python3 may come first on PATH.
PYTHON = "/usr/bin/python3"

TWO_SHEETS = """import sys, openpyxl
wb = openpyxl.Workbook()
plan = wb.active
plan.title = "Plan"
plan["A1"] = "plan"
actual = wb.create_sheet("Actual")
actual["A1"] = "actual"
wb.active = 1
plan.sheet_view.tabSelected = False
wb.save(sys.argv[1])
"""

LEFT_ON = """import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.active.title, [ws.title for ws in wb.worksheets if ws.sheet_view.tabSelected],
      wb["Plan"]["B2"].value, wb["Actual"]["B2"].value)
"""

SQRT = """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = 3
ws["A2"] = 4
ws["A3"] = "=SQRT(A1*A1+A2*A2)"
wb.save(sys.argv[1])
"""


def soffice(work, *args):
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", profile, "--headless", "--norestore"] + list(args), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=180)


def calc_book(work, script, name):
    """The book `script` writes with openpyxl, saved again by LibreOffice, which computes its values."""
    made = os.path.join(work, "made")
    os.makedirs(made, exist_ok=True)
    subprocess.run([PYTHON, "-c", script, os.path.join(made, name)], check=True, timeout=60)
    soffice(work, "--convert-to", 'xlsx:Calc MS Excel 2007 XML', "--outdir", work, os.path.join(made, name))
    return os.path.join(work, name)


def active_tab(path):
    """The activeTab of the book's first workbookView, as written."""
    with zipfile.ZipFile(path) as z:
        found = re.search(r'<workbookView[^>]*\bactiveTab="(\d+)"', z.read("xl/workbook.xml").decode())
    return int(found.group(1)) if found else 0


def opened(program, book, work, outdir):
    probes = os.path.join(work, "probes.json")
    env = dict(grid.layout(work), RAVILO_TEST_PROBES=probes)
    display = xt.Display(window_manager=True)
    app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    screen = grid.Screen(display, probes, outdir)
    return display, app, screen


def save(screen):
    screen.key("ctrl+s")
    xt.wait_until(lambda: (screen.find("toast.0") or {}).get("label") == "Saved", 30, "the save")
    screen.click_until("toast.0.close", lambda: not screen.find("toast.0"), "the toast to close")


def left_on_case(program, outdir, work):
    book = calc_book(work, TWO_SHEETS, "left-on.xlsx")
    xt.check(active_tab(book) == 1, "LibreOffice saved the book on sheet %d" % active_tab(book))
    display, app, screen = opened(program, book, work, outdir)
    try:
        xt.wait_until(lambda: screen.find("sheet.tab.1"), 60, "the workbook")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        xt.check(screen.find("sheet.tab.1")["selected"] and not screen.find("sheet.tab.0")["selected"],
                 "the book opened on %s, not on the sheet it was saved on" %
                 [p["label"] for p in (screen.find("sheet.tab.0"), screen.find("sheet.tab.1")) if p["selected"]])
        xt.check(screen.cell("A1") == "actual", "A1 shows %r" % screen.cell("A1"))
        screen.shot("sheet-left-on.png")
        screen.xdo("windowactivate", "--sync", screen.window)
        screen.click_until("sheet.cell.B2", lambda: screen.selected("B2"), "B2")
        screen.type("42")
        screen.key("Return")
        xt.wait_until(lambda: screen.cell("B2") == "42", 10, "the typed value")
        save(screen)
        read = subprocess.run([PYTHON, "-c", LEFT_ON, book], check=True, stdout=subprocess.PIPE, text=True,
                              timeout=60).stdout.strip()
        xt.check(read == "Actual ['Actual'] None 42", "openpyxl read %r" % read)

        screen.click_until("sheet.tab.0", lambda: screen.find("sheet.tab.0")["selected"], "the first tab")
        xt.wait_until(lambda: screen.cell("A1") == "plan", 10, "the first sheet")
        save(screen)
        read = subprocess.run([PYTHON, "-c", LEFT_ON, book], check=True, stdout=subprocess.PIPE, text=True,
                              timeout=60).stdout.strip()
        xt.check(read == "Plan ['Plan'] None 42", "openpyxl read %r" % read)
        # LibreOffice opens it on the first sheet too: its own save keeps the sheet it opened on.
        again = os.path.join(work, "again")
        soffice(work, "--convert-to", 'xlsx:Calc MS Excel 2007 XML', "--outdir", again, book)
        xt.check(active_tab(os.path.join(again, "left-on.xlsx")) == 0, "LibreOffice opened the saved book elsewhere")
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        display.close()


def colours(png, rect):
    """The RGB of every pixel of the rectangle, read by ImageMagick."""
    x0, y0, x1, y1 = (int(v) for v in rect)
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "-depth", "8", "txt:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    found = []
    for line in out.splitlines()[1:]:
        values = line.split("(", 1)[1].split(")", 1)[0].split(",")
        found.append(tuple(int(float(v)) for v in values[:3]))
    return found


def uncomputed_case(program, outdir, work):
    book = calc_book(work, SQRT, "sqrt.xlsx")
    display, app, screen = opened(program, book, work, outdir)
    try:
        xt.wait_until(lambda: screen.cell("A3") == "5", 60, "LibreOffice's value of A3")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        xt.check(not screen.find("sheet.not_computed.A3"), "the file's own value is marked as not computed")
        screen.xdo("windowactivate", "--sync", screen.window)
        screen.click_until("sheet.cell.A1", lambda: screen.selected("A1"), "A1")
        screen.type("6")
        screen.key("Return")
        xt.wait_until(lambda: screen.cell("A1") == "6" and screen.selected("A2"), 10, "the new input")
        mark = screen.find("sheet.not_computed.A3")
        xt.check(mark is not None and mark["label"] == "Not computed",
                 "A3 shows %r in the grid, unmarked" % screen.cell("A3"))
        screen.shot("sheet-not-computed.png")
        shot = os.path.join(outdir, "sheet-not-computed.png")
        # The value itself, right-aligned, in the mark's colour; A1's in the text colour.
        a3, a1 = screen.rect("sheet.cell.A3"), screen.rect("sheet.cell.A1")
        right = lambda r: (r[0] + (r[2] - r[0]) / 2, r[1] + 2, r[2] - 2, r[3] - 2)  # noqa: E731
        xt.check(any(xt.near(c, (217, 119, 6), 40) for c in colours(shot, right(a3))), "A3's value is not marked")
        xt.check(not any(xt.near(c, (217, 119, 6), 40) for c in colours(shot, right(a1))), "A1's value is marked")

        # The save leaves A3 for LibreOffice to compute.
        save(screen)
        soffice(work, "--convert-to", "csv", "--outdir", os.path.join(work, "csv"), book)
        with open(os.path.join(work, "csv", "sqrt.csv")) as f:
            lines = f.read().splitlines()
        xt.check(lines[:3] == ["6", "4", "7.21110255092798"], "LibreOffice computed %r" % lines)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        display.close()


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-books-")
    try:
        {"left_on": left_on_case, "uncomputed": uncomputed_case}[case](program, outdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
