#!/usr/bin/env python3
"""The text translation screen in a private Xvfb: translate_screen_test.py CASE PROGRAM OUTDIR.

text_translate_LANG: a handed-over text, translated at once, beside its input,
with the engine chip under the output. transliterate: the script-variant bar.
small_window: both language bars of the real shell at 640x480 stay inside the
panes' width, the swap button between the two boxes."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
import xvfb_test as x  # noqa: E402
from shell_test import label, layout, onboarded  # noqa: E402


def check_translated(display, app, shot, state):
    x.check(x.probe(state, "##output")["label"] == "SALOM, DUNYO! BUGUN HAVO AJOYIB.", "the output pane")
    x.probe(state, "text-translate.source-chip")
    x.probe(state, "text-translate-target")
    # The input pane lies left of the output pane, both on screen.
    left = x.probe(state, "text-translate.input-pane")["rect"]
    right = x.probe(state, "text-translate.output-pane")["rect"]
    x.check(left[2] <= right[0], "the panes side by side: %s %s" % (left, right))


def check_variants(display, app, shot, state):
    x.check(x.probe(state, "translit-source")["label"] == "O\u2018zbek \u2014 Lotin", "the source variant")
    x.check(x.probe(state, "translit-target")["label"] == "O\u2018zbek \u2014 Kirill", "the target variant")
    x.probe(state, "text-translate.drop-zone")


def check_bar(window, source, target, what):
    """The bar's boxes and swap button in order, apart, within the input pane's width."""
    pane = window.rect("text-translate.input-pane")
    left, swap, right = window.rect(source), window.rect("text-translate.swap"), window.rect(target)
    x.check(pane[0] <= left[0] and left[2] <= swap[0] and swap[2] <= right[0] and right[2] <= pane[2],
            "%s: %s %s %s beyond the pane %s" % (what, left, swap, right, pane))


def small_window_case(program, outdir):
    # No window manager: one would hold the window at the program's least size.
    display = x.Display(window_manager=False)
    with tempfile.TemporaryDirectory() as home:
        onboarded(home)
        probes_file = os.path.join(outdir, "translate-small-probes.json")
        if os.path.exists(probes_file):
            os.remove(probes_file)
        app = x.Program(display, program, dict(layout(home), LANG="en_US.UTF-8", RAVILO_TEST_PROBES=probes_file))
        try:
            x.wait_until(lambda: label(probes_file, "header.title"), 60, "the first frame")
            window = x.ProbedWindow(display, probes_file, outdir)
            window.click_until("rail.translate", lambda: window.find("text-translate-target"), "the translate screen")
            display.run(["xdotool", "windowsize", window.window, "640", "480"])
            x.wait_until(lambda: (window.find("central") or {}).get("rect", [0, 0, 0])[2] == 640, 20,
                         "a frame at 640x480")
            time.sleep(0.3)
            check_bar(window, "text-translate-source", "text-translate-target", "translate")
            window.shot("translate-small.png")
            window.click_until("rail.script", lambda: window.find("translit-target"), "the script screen")
            check_bar(window, "translit-source", "translit-target", "script")
            window.shot("transliterate-small.png")
        finally:
            app.stop()
            display.close()


def main():
    case, program, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    if case.startswith("text_translate_"):
        language = case.rsplit("_", 1)[1]
        x.screenshot_case(program, outdir, "text_translate", "text-translate-" + language,
                          {"RAVILO_TEST_LOCALE": language}, after=check_translated)
    elif case == "small_window":
        small_window_case(program, outdir)
    elif case == "transliterate":
        x.screenshot_case(program, outdir, "transliterate", "transliterate-uz", {"RAVILO_TEST_LOCALE": "uz"},
                          after=check_variants)
    else:
        raise x.Failure("unknown case " + case)


if __name__ == "__main__":
    try:
        main()
    except (x.Failure, OSError, x.subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
