#!/usr/bin/env python3
"""The find bar, tables and pictures on the pages of the editor scene of
ravilo-desktop in a private Xvfb: xvfb_find_test.py CASE PROGRAM OUTDIR.
CASE find steps through the hits and replaces them all, table adds a row
with Tab and drags a column boundary, picture resizes and deletes a
picture; each saves and reads the DOCX back with LibreOffice and python-docx."""
import contextlib
import json
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "xvfb"))
from xvfb_test import Failure, check, wait_until  # noqa: E402
from xvfb_editor_test import convert_in, python_docx  # noqa: E402
from xvfb_ribbon_test import Scene  # noqa: E402


def find(scene):
    return scene.state().get("find", {})


def counter(scene):
    return (scene.probe("editor-find-counter") or {}).get("label")


def saved_once(scene, count):
    scene.keys("ctrl+s")
    wait_until(lambda: scene.state().get("saved") == count, 20, "the save")


def click_at(scene, x, y):
    scene.display.run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x)), str(int(y))])
    time.sleep(0.2)
    scene.display.run(["xdotool", "click", "1"])


def drag(scene, x, y, dx, dy):
    """Press, move in steps (each seen by a frame), release."""
    run = scene.display.run
    run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x)), str(int(y))])
    time.sleep(0.3)
    run(["xdotool", "mousedown", "1"])
    for step in range(1, 6):
        frame = scene.window.frame()
        run(["xdotool", "mousemove", "--window", scene.window.window, str(int(x + dx * step / 5)),
             str(int(y + dy * step / 5))])
        wait_until(lambda: scene.window.frame() >= frame + 2, 10, "frames of the drag")
    # The release ends the drag in the frame that reads it; the callers check that frame's state.
    frame = scene.window.frame()
    run(["xdotool", "mouseup", "1"])
    wait_until(lambda: scene.window.frame() >= frame + 2, 20, "frames after the release")
    scene.settle()


def lines(scene, page=1):
    return json.loads(scene.probe("editor.lines.%d" % page)["label"])


@contextlib.contextmanager
def opened(program, outdir, name, script, writes=False):
    """A DOCX that python-docx makes with `script` (its path is argv[1]; the script saves its `d`
    there unless it `writes` the file itself) in the scene; yields the scene, the folder and the
    path Ctrl+S saves to."""
    with tempfile.TemporaryDirectory() as folder:
        doc = os.path.join(folder, name + ".docx")
        saved = os.path.join(folder, "saved.docx")
        python_docx("import docx, sys\n" + script + ("" if writes else "\nd.save(sys.argv[1])"), doc)
        scene = Scene(program, doc, outdir, name, "en", save=saved)
        try:
            scene.wait_ready()
            yield scene, folder, saved
        finally:
            scene.close()


def find_case(program, outdir):
    script = ("d = docx.Document()\nd.add_paragraph('Bu kitob yaxshi. Ikkinchi kitob ham.')\n"
              "d.add_paragraph('Uchinchi xatboshi: kitob.')\n"
              "t = d.add_table(rows=1, cols=2)\nt.cell(0, 0).text = 'kitob'\nt.cell(0, 1).text = 'qalam'\n"
              "d.add_paragraph('Oxirgi kitob.')")
    with opened(program, outdir, "find", script) as (scene, folder, saved):
        scene.keys("ctrl+h")
        wait_until(lambda: find(scene).get("open") and (scene.probe("editor-find-field") or {}).get("focused"),
                   20, "the find bar with its field focused")
        scene.type("kitob")
        wait_until(lambda: counter(scene) == "1 of 5", 20, "1 of 5, got %s" % counter(scene))
        scene.keys("Return")
        wait_until(lambda: counter(scene) == "2 of 5", 20, "2 of 5 after Enter, got %s" % counter(scene))
        wait_until(lambda: scene.probe("editor-find-field")["focused"], 10, "the field keeping the keyboard after Enter")
        scene.shot("editor-find.png")
        scene.keys("shift+Return")
        wait_until(lambda: counter(scene) == "1 of 5", 20, "1 of 5 after Shift+Enter")
        wait_until(lambda: scene.probe("editor-find-field")["focused"], 10, "the field after Shift+Enter")
        scene.keys("shift+Return")
        wait_until(lambda: counter(scene) == "5 of 5", 20, "the last hit after wrapping back")
        scene.click("editor-replace-field", lambda: (scene.probe("editor-replace-field") or {}).get("focused"),
                    "the replace field")
        scene.type("daftar")
        wait_until(lambda: (scene.probe("editor-replace-field") or {}).get("label") == "daftar", 20,
                   "the replacement typed")
        scene.click("editor-replace-all", lambda: find(scene).get("replaced") == 5, "Replace all reporting 5")
        wait_until(lambda: counter(scene) == "No matches", 20, "no hits left")
        scene.shot("editor-find-replaced.png")
        scene.keys("Escape")
        wait_until(lambda: not find(scene).get("open"), 20, "Escape closing the bar")
        check(find(scene).get("hits") == 0, "hits left after closing: %s" % find(scene))
        saved_once(scene, 1)
        convert_in(folder, "txt", saved)
        with open(os.path.join(folder, "saved.txt"), encoding="utf-8-sig") as f:
            text = f.read()
        check(text.count("daftar") == 5 and "kitob" not in text, "LibreOffice reads: %r" % text)


def table_case(program, outdir):
    # The cells' text in a font of its own, which a row added by Tab keeps.
    script = ("from docx.shared import Pt\nd = docx.Document()\nd.add_paragraph('Jadval:')\n"
              "t = d.add_table(rows=2, cols=2)\nt.style = 'Table Grid'\n"
              "for r in range(2):\n    for c in range(2):\n"
              "        run = t.cell(r, c).paragraphs[0].add_run('k%d%d' % (r, c))\n"
              "        run.font.name = 'Liberation Serif'\n        run.font.size = Pt(9)\n"
              "d.add_paragraph('Tamom.')")
    with opened(program, outdir, "table", script) as (scene, folder, saved):
        last = [l for l in lines(scene) if l[0] == "c" and l[2] == 1 and l[3] == 1][0]
        click_at(scene, last[6] - 2, (last[5] + last[7]) / 2)
        wait_until(lambda: scene.state()["caret"]["focused"] and scene.state().get("paragraph") == "k11", 20,
                   "a caret in the last cell")
        rows_before = len({l[2] for l in lines(scene) if l[0] == "c"})
        scene.keys("Tab")
        wait_until(lambda: len({l[2] for l in lines(scene) if l[0] == "c"}) == rows_before + 1, 20,
                   "Tab in the last cell adding a row")
        scene.type("yangi")
        wait_until(lambda: scene.state().get("paragraph") == "yangi", 20, "typing in the new row")
        edges = scene.state()["column_edges"]
        check(len(edges) == 1, "one inner boundary: %s" % edges)
        x, top, bottom = edges[0][2], edges[0][3], edges[0][4]
        history = scene.state()["history"]
        drag(scene, x, (top + bottom) / 2, -80, 0)
        moved = scene.state()["column_edges"][0][2]
        check(abs(moved - (x - 80)) < 3, "the boundary followed the pointer: %s -> %s" % (x, moved))
        check(scene.state()["history"] == history + 1, "the drag is one step")
        scene.shot("editor-table-column.png")
        scene.keys("ctrl+z")
        wait_until(lambda: abs(scene.state()["column_edges"][0][2] - x) < 1, 20, "one Ctrl+Z restoring the widths")
        saved_once(scene, 1)
        rows = python_docx("import docx, sys\nt = docx.Document(sys.argv[1]).tables[0]\n"
                           "run = t.cell(2, 0).paragraphs[0].runs[0]\n"
                           "print(len(t.rows), t.cell(2, 0).text, run.font.name.replace(' ', '_'), run.font.size.pt)",
                           saved).split()
        check(rows == ["3", "yangi", "Liberation_Serif", "9.0"], "python-docx sees %s" % rows)


def picture_case(program, outdir):
    script = ("from PIL import Image\nfrom docx.shared import Cm\n"
              "Image.new('RGB', (400, 200), (32, 96, 192)).save(sys.argv[1] + '.png')\n"
              "d = docx.Document()\nd.add_paragraph('Rasm ustida.')\n"
              "d.add_picture(sys.argv[1] + '.png', width=Cm(8))\nd.add_paragraph('Rasm ostida.')")
    with opened(program, outdir, "picture", script) as (scene, folder, saved):
        wait_until(lambda: scene.state().get("pictures"), 20, "the picture on the page")
        picture = scene.state()["pictures"][0]
        x0, y0, x1, y1 = picture["rect"]
        width, height = picture["points"]
        click_at(scene, (x0 + x1) / 2, (y0 + y1) / 2)
        wait_until(lambda: scene.state()["pictures"][0]["selected"], 20, "the picture selected")
        check(not scene.state()["caret"]["focused"], "the text let go of the keyboard")
        drag(scene, x1, y1, 90, 0)
        picture = scene.state()["pictures"][0]
        new_width, new_height = picture["points"]
        check(new_width > width * 1.2, "the corner drag widened the picture: %s -> %s" % (width, new_width))
        check(abs(new_width / new_height - width / height) < 0.01, "the aspect ratio kept: %s" % picture)
        scene.shot("editor-picture.png")
        saved_once(scene, 1)
        resized = os.path.join(folder, "resized.docx")
        shutil.copy(saved, resized)
        # The paragraph below takes the typing, and Delete there is the text's.
        below = [l for l in lines(scene) if l[0] == "b" and l[5] > picture["rect"][3]][0]
        click_at(scene, below[6] - 1, (below[5] + below[7]) / 2)
        wait_until(lambda: scene.state()["caret"]["focused"] and
                   scene.state().get("paragraph") == "Rasm ostida.", 20, "a caret below the picture")
        scene.keys("End")
        scene.type("!")
        scene.keys("BackSpace", "BackSpace")
        wait_until(lambda: scene.state().get("paragraph") == "Rasm ostida", 20, "Backspace in the text")
        check(len(scene.state()["pictures"]) == 1, "the picture survived keys typed into the text")
        picture = scene.state()["pictures"][0]
        x0, y0, x1, y1 = picture["rect"]
        click_at(scene, (x0 + x1) / 2, (y0 + y1) / 2)
        wait_until(lambda: scene.state()["pictures"][0]["selected"], 20, "the picture selected again")
        scene.keys("Delete")
        wait_until(lambda: not scene.state()["pictures"], 20, "Delete removing the picture")
        saved_once(scene, 2)
        extent = python_docx("import docx, sys\nfor path in sys.argv[1:]:\n"
                             "    s = docx.Document(path).inline_shapes\n"
                             "    print(len(s), *([s[0].width, s[0].height] if len(s) else []))", resized, saved)
        first, second = extent.splitlines()
        count, cx, cy = (int(v) for v in first.split())
        check(count == 1 and abs(cx / cy - width / height) < 0.01, "python-docx sees %s" % first)
        check(abs(cx / 12700 - new_width) < 1, "the saved width %s pt against %s" % (cx / 12700, new_width))
        check(second.split()[0] == "0", "the deleted picture is gone: %s" % second)


def hostile_case(program, outdir):
    """Three pictures whose bytes are swapped after python-docx wrote them: a PNG header claiming
    30000 x 30000 pixels, a JPEG cut short, and a 50 MB PNG of noise."""
    script = ("from PIL import Image\nd = docx.Document()\nd.add_paragraph('Rasmlar:')\n"
              "for i, kind in enumerate(['PNG', 'JPEG', 'PNG']):\n"
              "    path = '%s.%d.%s' % (sys.argv[1], i, kind.lower())\n"
              "    Image.new('RGB', (40 + i, 30), (200, 60, 60)).save(path, kind)\n"
              "    d.add_picture(path)\n"
              "d.add_paragraph('Oxiri.')\nd.save(sys.argv[1] + '.tmp')\n"
              "import io, os, struct, zipfile, zlib\n"
              "def chunk(kind, data):\n"
              "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
              "huge = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 30000, 30000, 8, 6, 0, 0, 0))\n"
              "jpeg = io.BytesIO()\nImage.new('RGB', (640, 480), (10, 120, 40)).save(jpeg, 'JPEG')\n"
              "noise = io.BytesIO()\n"
              "Image.frombytes('RGBA', (3700, 3400), os.urandom(3700 * 3400 * 4)).save(noise, 'PNG', compress_level=0)\n"
              "swap = [huge, jpeg.getvalue()[:len(jpeg.getvalue()) // 3], noise.getvalue()]\n"
              "src = zipfile.ZipFile(sys.argv[1] + '.tmp')\nout = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
              "media = sorted(n for n in src.namelist() if n.startswith('word/media/'))\n"
              "for name in src.namelist():\n"
              "    data = src.read(name)\n"
              "    out.writestr(name, swap[media.index(name)] if name in media else data)\n"
              "out.close()")
    with opened(program, outdir, "hostile", script, writes=True) as (scene, folder, saved):
        wait_until(lambda: len(scene.state().get("pictures", [])) == 3, 30, "three pictures on the page")
        wait_until(lambda: all(p["texture"] in ("ready", "failed") for p in scene.state()["pictures"]), 60,
                   "every picture decoded or refused: %s" % scene.state().get("pictures"))
        states = [p["texture"] for p in scene.state()["pictures"]]
        check(states[0] == "failed" and states[2] == "ready", "the picture states: %s" % states)
        # The window still takes typing.
        first = [l for l in lines(scene) if l[0] == "b"][0]
        click_at(scene, first[6] - 1, (first[5] + first[7]) / 2)
        scene.keys("End")
        scene.type("!")
        wait_until(lambda: scene.state().get("paragraph") == "Rasmlar:!", 20, "typing beside hostile pictures")
        scene.shot("editor-hostile-pictures.png")


CASES = {"find": find_case, "table": table_case, "picture": picture_case, "hostile": hostile_case}

if __name__ == "__main__":
    try:
        CASES[sys.argv[1]](sys.argv[2], sys.argv[3])
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)
    print("ok")
