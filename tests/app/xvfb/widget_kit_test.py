#!/usr/bin/env python3
"""The widget kit's gallery in a private Xvfb: widget_kit_test.py CASE PROGRAM OUTDIR.

gallery_uz, gallery_ru: screenshots of forms, tiles, file rows and a file picker.
zenity: the picker's button opens a real zenity dialog; the path typed into it
reaches the gallery's file list."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as x  # noqa: E402


def check_gallery(display, app, shot, state):
    for ident in ("gallery.sign_in", "gallery.password.reveal", "gallery.mode.segment.2", "gallery.tiles.5",
                  "gallery.row.1", "gallery.files.choose"):
        x.probe(state, ident)
    # The sign-in button is filled with #2563EB in the screenshot.
    r = x.probe(state, "gallery.sign_in")["rect"]
    got = x.pixel(shot, int(r[0]) + 6, int((r[1] + r[3]) / 2))
    x.check(x.near(got, (0x25, 0x63, 0xEB)), "the sign-in button drew %s" % (got,))


def zenity_case(program, outdir):
    x.check(x.shutil.which("zenity"), "zenity is missing: run scripts/setup.sh")
    with tempfile.TemporaryDirectory() as folder:
        picked = os.path.join(folder, "Hisobot 2026.pdf")
        with open(picked, "wb") as f:
            f.write(b"%PDF-1.4\n")
        display = x.Display(window_manager=True)
        probes_file = os.path.join(outdir, "zenity-probes.json")
        if os.path.exists(probes_file):
            os.remove(probes_file)
        env = {"RAVILO_TEST_SCENE": "kit", "RAVILO_TEST_LOCALE": "uz", "RAVILO_TEST_PROBES": probes_file, "HOME": folder,
               "XDG_CONFIG_HOME": os.path.join(folder, "config"), "GTK_A11Y": "none", "NO_AT_BRIDGE": "1"}
        app = x.Program(display, program, env)
        try:
            x.wait_until(lambda: x.read_probes(probes_file), 20, "the first frame")
            window = x.wait_until(
                lambda: display.run(["xdotool", "search", "--class", "ravilo-desktop"]).stdout.split(), 10,
                "the gallery window")[0]
            r = x.probe(x.read_probes(probes_file), "gallery.files.choose")["rect"]
            display.run(["xdotool", "mousemove", "--window", window, str(int((r[0] + r[2]) / 2)),
                         str(int((r[1] + r[3]) / 2)), "click", "1"])
            def dialogs():
                return display.run(["xdotool", "search", "--onlyvisible", "--class", "zenity"]).stdout.split()

            def shown():
                state = x.read_probes(probes_file)
                for p in (state or {}).get("probes", []):
                    if p["id"] == "gallery.files.rows.0.name":
                        return p["label"]
                return None
            x.wait_until(dialogs, 20, "the zenity dialog")
            # On a loaded machine the chooser may take keys before its
            # location entry is up: while the dialog stays open, type again.
            label = None
            for attempt in range(3):
                open_dialogs = dialogs()
                if not open_dialogs:
                    break
                time.sleep(1.0 + attempt)
                display.run(["xdotool", "windowactivate", "--sync", open_dialogs[-1]])
                display.run(["xdotool", "key", "--clearmodifiers", "ctrl+l"])
                time.sleep(0.5 * (attempt + 1))
                display.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"])
                display.run(["xdotool", "type", "--delay", "20", picked])
                time.sleep(0.5 * (attempt + 1))
                display.run(["xdotool", "key", "Return"])
                try:
                    label = x.wait_until(shown, 10, "the picked file to reach the gallery")
                    break
                except x.Failure:
                    continue
            if label is None:
                label = x.wait_until(shown, 20, "the picked file to reach the gallery")
            x.check(label == "Hisobot 2026.pdf", "the gallery lists " + label)
            time.sleep(0.5)  # the atlas bakes the new glyphs for the next frame
            shot = os.path.join(outdir, "zenity-picked.png")
            display.run(["import", "-window", "root", shot])
            print("screenshot:", shot)
        finally:
            app.stop()
            display.close()


def main():
    case, program, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    if case in ("gallery_uz", "gallery_ru"):
        language = case.split("_")[1]
        x.screenshot_case(program, outdir, "kit", "kit-" + language, {"RAVILO_TEST_LOCALE": language},
                          after=check_gallery)
    elif case == "zenity":
        zenity_case(program, outdir)
    else:
        raise x.Failure("unknown case " + case)


if __name__ == "__main__":
    try:
        main()
    except (x.Failure, OSError, x.subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
