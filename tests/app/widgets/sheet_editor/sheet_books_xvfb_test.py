#!/usr/bin/env python3
"""The sheet editor over workbooks LibreOffice saved, in the real program under
a private Xvfb: sheet_books_xvfb_test.py CASE PROGRAM OUTDIR, CASE one of
left_on, uncomputed, array, chart_sheets, strict_charts. left_on: a book saved
on its second sheet opens there, takes its edit there, and a save after a click
on the first tab leaves it on the first, for openpyxl and LibreOffice alike.
uncomputed: a formula whose function the program does not compute keeps its old
value after an input changes, marked as not computed in the grid itself.
array: an array formula whose input changes is marked so too, with the same
hover text, and LibreOffice computes it from the save. chart_sheets: chart
sheets stand among the tabs in the book's order, the book opens on the one it
was left on, a rename of one is refused by name, and a save keeps them all.
strict_charts: a strict book of twenty chart sheets alone opens with its tabs."""
import contextlib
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

ARRAY = """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Times"
ws["B1"] = "12:00"
ws["B2"] = "12:00"
ws["A1"] = "=AVERAGE(TIMEVALUE(B1:B2))"
ws.formula_attributes["A1"] = {"t": "array", "ref": "A1"}
wb.save(sys.argv[1])
"""

# Data, Chart1, Summary, Chart2, left on Chart2.
CHARTS = """import sys, openpyxl
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
data = wb.active
data.title = "Data"
for i in range(1, 5):
    data.cell(row=i, column=1, value=i)
for name in ("Chart1", "Summary", "Chart2"):
    if name == "Summary":
        wb.create_sheet(name)["A1"] = 10
        continue
    chart = BarChart()
    chart.add_data(Reference(data, min_col=1, min_row=1, max_row=4))
    wb.create_chartsheet(name).add_chart(chart)
wb.active = 3
for ws in wb.worksheets:
    ws.sheet_view.tabSelected = False
wb.save(sys.argv[1])
"""

# Twenty chart sheets and no worksheet, in the strict namespaces, left on the third.
STRICT_CHARTS = """import io, re, sys, zipfile, openpyxl
from openpyxl.chart import LineChart, Reference
wb = openpyxl.Workbook()
data = wb.active
data.title = "Data"
for i in range(1, 5):
    data.cell(row=i, column=1, value=i)
for n in range(1, 21):
    chart = LineChart()
    chart.add_data(Reference(data, min_col=1, min_row=1, max_row=4))
    wb.create_chartsheet("Chart %d" % n).add_chart(chart)
wb.active = 3
made = io.BytesIO()
wb.save(made)
STRICT = [(b"http://schemas.openxmlformats.org/officeDocument/2006/relationships", b"http://purl.oclc.org/ooxml/officeDocument/relationships"),
          (b"http://schemas.openxmlformats.org/spreadsheetml/2006/main", b"http://purl.oclc.org/ooxml/spreadsheetml/main"),
          (b"http://schemas.openxmlformats.org/drawingml/2006/", b"http://purl.oclc.org/ooxml/drawingml/")]
with zipfile.ZipFile(made) as z, zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as o:
    for item in z.infolist():
        if item.filename.startswith("xl/worksheets/"):
            continue
        data = z.read(item.filename)
        if item.filename == "xl/workbook.xml":
            data = re.sub(rb'<sheet [^>]*name="Data"[^>]*/>', b"", data)
            data = re.sub(rb"<definedNames>.*</definedNames>", b"", data)
            data = data.replace(b'activeTab="3"', b'activeTab="2"')
            data = data.replace(b"<workbook ", b'<workbook conformance="strict" ', 1)
        if item.filename == "xl/_rels/workbook.xml.rels":
            data = re.sub(rb'<Relationship [^>]*worksheets/[^>]*/>', b"", data)
        for a, b in STRICT:
            data = data.replace(a, b)
        o.writestr(item.filename, data)
"""

SHEET_ENTRIES = """import sys, zipfile, re
with zipfile.ZipFile(sys.argv[1]) as z:
    book = z.read("xl/workbook.xml").decode()
    names = re.findall(r'<sheet [^>]*name="([^"]*)"', book)
    active = re.search(r'activeTab="(\\d+)"', book)
    charts = sorted(n for n in z.namelist() if n.startswith("xl/chartsheets/sheet"))
print(names, active.group(1) if active else 0, charts)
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


@contextlib.contextmanager
def opened(program, book, work, outdir):
    """The program over the book in a private display, ended on the way out."""
    probes = os.path.join(work, "probes.json")
    env = dict(grid.layout(work), RAVILO_TEST_PROBES=probes)
    display = xt.Display(window_manager=True)
    app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield display, grid.Screen(display, probes, outdir)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        display.close()


def save(screen):
    screen.key("ctrl+s")
    xt.wait_until(lambda: (screen.find("toast.0") or {}).get("label") == "Saved", 30, "the save")
    screen.click_until("toast.0.close", lambda: not screen.find("toast.0"), "the toast to close")


def left_on_case(program, outdir, work):
    book = calc_book(work, TWO_SHEETS, "left-on.xlsx")
    xt.check(active_tab(book) == 1, "LibreOffice saved the book on sheet %d" % active_tab(book))
    with opened(program, book, work, outdir) as (display, screen):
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
    with opened(program, book, work, outdir) as (display, screen):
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


def array_case(program, outdir, work):
    book = calc_book(work, ARRAY, "array.xlsx")
    with opened(program, book, work, outdir) as (display, screen):
        xt.wait_until(lambda: screen.cell("A1") == "0.5", 60, "LibreOffice's value of A1")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        xt.check(not screen.find("sheet.not_computed.A1"), "the file's own value is marked as not computed")
        screen.xdo("windowactivate", "--sync", screen.window)
        screen.click_until("sheet.cell.B1", lambda: screen.selected("B1"), "B1")
        screen.type("18:00")
        screen.key("Return")
        xt.wait_until(lambda: screen.selected("B2"), 10, "the new input")
        mark = screen.find("sheet.not_computed.A1")
        xt.check(mark is not None and mark["label"] == "Not computed",
                 "A1 shows %r in the grid, unmarked" % screen.cell("A1"))
        xt.check(screen.cell("A1") == "0.5", "A1 shows %r" % screen.cell("A1"))
        screen.shot("sheet-array-not-computed.png")
        shot = os.path.join(outdir, "sheet-array-not-computed.png")
        a1 = screen.rect("sheet.cell.A1")
        right = (a1[0] + (a1[2] - a1[0]) / 2, a1[1] + 2, a1[2] - 2, a1[3] - 2)
        xt.check(any(xt.near(c, (217, 119, 6), 40) for c in colours(shot, right)), "A1's value is not marked")
        # The hover text is the one plain formulas show.
        screen.aim("sheet.cell.A1")
        tip = xt.wait_until(lambda: screen.find("sheet.not_computed_tip"), 10, "the hover text")
        xt.check("array formula" in tip["label"], "the hover text says %r" % tip["label"])

        save(screen)
        soffice(work, "--convert-to", "csv", "--outdir", os.path.join(work, "csv"), book)
        with open(os.path.join(work, "csv", "array.csv")) as f:
            first = f.read().splitlines()[0]
        xt.check(first.split(",")[0] == "0.625", "LibreOffice computed %r" % first)


def entries(book):
    return subprocess.run([PYTHON, "-c", SHEET_ENTRIES, book], check=True, stdout=subprocess.PIPE, text=True,
                          timeout=60).stdout.strip()


def chart_sheets_case(program, outdir, work):
    book = os.path.join(work, "charts.xlsx")
    subprocess.run([PYTHON, "-c", CHARTS, book], check=True, timeout=60)
    before = entries(book)
    with opened(program, book, work, outdir) as (display, screen):
        xt.wait_until(lambda: screen.find("sheet.tab.3"), 60, "the workbook")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")
        labels = [screen.label("sheet.tab.%d" % i) for i in range(4)]
        xt.check(labels == ["Data", "Chart1", "Summary", "Chart2"], "the tabs read %r" % labels)
        xt.check(screen.find("sheet.tab.3")["selected"], "the book opened elsewhere than on Chart2")
        xt.check(screen.label("sheet.other_page") == "Chart2 is a chart sheet",
                 "the page reads %r" % screen.label("sheet.other_page"))
        xt.check(not screen.find("sheet.cell.A1"), "a grid shows for the chart sheet")
        screen.shot("sheet-chart-sheet.png")
        screen.xdo("windowactivate", "--sync", screen.window)
        screen.click_until("sheet.tab.2", lambda: screen.cell("A1") == "10", "the Summary sheet")
        screen.click_until("sheet.tab.1", lambda: screen.label("sheet.other_page") == "Chart1 is a chart sheet",
                           "the Chart1 page")
        screen.double_click_until("sheet.tab.1", lambda: screen.find("toast.0"), "the refused rename")
        said = screen.label("toast.0")
        xt.check(said == "Error: Chart1 is not a worksheet and cannot be renamed here", "the rename said %r" % said)
        xt.check(not screen.find("sheet.tab_rename"), "a name field opened for the chart sheet")
        screen.click_until("toast.0.close", lambda: not screen.find("toast.0"), "the toast to close")
        # An edit on a worksheet, then a save from the chart sheet.
        screen.click_until("sheet.tab.0", lambda: screen.cell("A1") == "1", "the Data sheet")
        screen.click_until("sheet.cell.B1", lambda: screen.selected("B1"), "B1")
        screen.type("42")
        screen.key("Return")
        xt.wait_until(lambda: screen.cell("B1") == "42", 10, "the typed value")
        screen.click_until("sheet.tab.1", lambda: screen.find("sheet.other_page"), "the Chart1 page")
        save(screen)
        after = entries(book)
        xt.check(after == before.replace("] 3 [", "] 1 ["), "the saved book holds %r, not %r" % (after, before))
        # Undo from the chart sheet goes back to the sheet it changes.
        screen.key("ctrl+z")
        xt.wait_until(lambda: screen.find("sheet.tab.0")["selected"] and screen.cell("B1") == "", 10, "the undone edit")


def strict_charts_case(program, outdir, work):
    book = os.path.join(work, "strict-charts.xlsx")
    subprocess.run([PYTHON, "-c", STRICT_CHARTS, book], check=True, timeout=60)
    with opened(program, book, work, outdir) as (display, screen):
        xt.wait_until(lambda: screen.find("sheet.tab.19"), 60, "twenty tabs")
        xt.check(screen.label("sheet.tab.0") == "Chart 1" and screen.label("sheet.tab.19") == "Chart 20",
                 "the tabs run from %r to %r" % (screen.label("sheet.tab.0"), screen.label("sheet.tab.19")))
        xt.check(not screen.find("sheet.tab.20"), "more tabs than sheets")
        xt.check(screen.find("sheet.tab.2")["selected"], "the book opened elsewhere than on Chart 3")
        xt.check(screen.label("sheet.other_page") == "Chart 3 is a chart sheet",
                 "the page reads %r" % screen.label("sheet.other_page"))
        xt.check(screen.label("sheet.other_page.hint").startswith("Its chart is not drawn here."),
                 "the page says %r" % screen.label("sheet.other_page.hint"))
        screen.shot("sheet-strict-charts.png")


def main(case, program, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-books-")
    try:
        cases = {"left_on": left_on_case, "uncomputed": uncomputed_case, "array": array_case,
                 "chart_sheets": chart_sheets_case, "strict_charts": strict_charts_case}
        cases[case](program, outdir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
