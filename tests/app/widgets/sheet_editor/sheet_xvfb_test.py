#!/usr/bin/env python3
"""The sheet editor in the real program under a private Xvfb:
sheet_xvfb_test.py PROGRAM OUTDIR. A workbook written by openpyxl opens from
the command line; Insert rows, Undo, Redo and Ctrl+S change and save it, and
openpyxl and LibreOffice read the saved file."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

# Debian's python3 carries python3-openpyxl; another python3 may come first on PATH.
PYTHON = "/usr/bin/python3"

WRITE = """import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Budget"
rows = [["Item", "Planned", "Actual", "Difference"],
        ["Rent", 3000000, 3000000, "=C2-B2"],
        ["Salaries", 12000000, 12500000, "=C3-B3"],
        ["Marketing", 2000000, 1600000, "=C4-B4"],
        ["Total", "=SUM(B2:B4)", "=SUM(C2:C4)", "=SUM(D2:D4)"]]
for row in rows:
    ws.append(row)
wb.save(sys.argv[1])
"""

READ = """import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(min_row=1, max_row=6, max_col=4):
    print("|".join("" if c.value is None else str(c.value) for c in row))
"""


class Screen(xt.ProbedWindow):
    def wait(self, ident, predicate=lambda p: True, timeout=30):
        return xt.wait_until(lambda: (lambda p: p if p and predicate(p) else None)(self.find(ident)), timeout, ident)

    def cell(self, a1):
        p = self.find("sheet.cell." + a1)
        return p["label"] if p else None


def main(program, outdir):
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="ravilo-sheet-")
    display = None
    app = None
    try:
        home = os.path.join(work, "home")
        config = os.path.join(home, "config", "ravilo-rovidiz")
        os.makedirs(config)
        with open(os.path.join(config, "ui_state.toml"), "w") as f:
            f.write("onboarded = true\n")
        book = os.path.join(work, "budget.xlsx")
        subprocess.run([PYTHON, "-c", WRITE, book], check=True, timeout=60)
        probes = os.path.join(work, "probes.json")
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
               "LANG": "en_US.UTF-8", "RAVILO_TEST_PROBES": probes}
        display = xt.Display(window_manager=True)
        app = xt.spawn([program, book], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        screen = Screen(display, probes, outdir)
        xt.wait_until(lambda: screen.cell("D5") == "100000", 60, "the workbook's computed total")
        xt.wait_until(lambda: "Ravilo Rovidiz" in display.run(["wmctrl", "-l"]).stdout, 10, "the managed window")

        screen.click_until("sheet.cell.A3", lambda: screen.find("sheet.cell.A3")["selected"], "A3 to be selected")
        screen.click_until("sheet.insert_rows", lambda: screen.cell("A4") == "Salaries", "the inserted row")
        xt.check(screen.cell("A3") == "", "the new row 3 is not empty")
        xt.check(screen.cell("D6") == "100000", "the total moved down with its value")
        xt.check(screen.find("sheet.save")["selected"], "Save does not show the unsaved changes")
        screen.shot("sheet-toolbar.png")

        screen.click_until("sheet.undo", lambda: screen.cell("A3") == "Salaries", "the undo")
        screen.click_until("sheet.redo", lambda: screen.cell("A4") == "Salaries", "the redo")

        def save():
            # Held for a few frames: a press and release read in one frame would be missed.
            display.run(["xdotool", "windowactivate", "--sync", screen.window])
            display.run(["xdotool", "keydown", "ctrl"])
            display.run(["xdotool", "keydown", "s"])
            time.sleep(0.2)
            display.run(["xdotool", "keyup", "s"])
            display.run(["xdotool", "keyup", "ctrl"])
            time.sleep(0.5)
            return not screen.find("sheet.save")["selected"]
        xt.wait_until(save, 30, "Ctrl+S to save")
        screen.shot("sheet-saved.png")

        read = subprocess.run([PYTHON, "-c", READ, book], check=True, stdout=subprocess.PIPE, text=True,
                              timeout=60).stdout.splitlines()
        want = ["Item|Planned|Actual|Difference", "Rent|3000000|3000000|=C2-B2", "|||",
                "Salaries|12000000|12500000|=C4-B4", "Marketing|2000000|1600000|=C5-B5",
                "Total|=SUM(B2:B5)|=SUM(C2:C5)|=SUM(D2:D5)"]
        xt.check(read == want, "openpyxl read %r" % read)

        profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", profile, "--headless", "--norestore", "--convert-to", "csv", "--outdir",
                        os.path.join(work, "csv"), book], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=180)
        with open(os.path.join(work, "csv", "budget.csv")) as f:
            lines = f.read().splitlines()
        xt.check(lines[5] == "Total,17000000,17100000,100000", "LibreOffice computed %r" % lines)
    finally:
        if app and app.poll() is None:
            app.kill()
            app.wait()
        if display:
            display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
