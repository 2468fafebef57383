#!/usr/bin/env python3
"""The text translation screen in a private Xvfb: translate_screen_test.py CASE PROGRAM OUTDIR.

text_translate_LANG: a handed-over text, translated at once, beside its input,
with the engine chip under the output. transliterate: the script-variant bar."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "xvfb"))
import xvfb_test as x  # noqa: E402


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


def main():
    case, program, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    if case.startswith("text_translate_"):
        language = case.rsplit("_", 1)[1]
        x.screenshot_case(program, outdir, "text_translate", "text-translate-" + language,
                          {"RAVILO_TEST_LOCALE": language}, after=check_translated)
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
