#!/usr/bin/env python3
"""Ads in the real program under a private Xvfb, against a loopback service
speaking GetAd, TrackImpression and ReportAd: ads_test.py CASE PROGRAM OUTDIR.

side: free_mode "sidebar". The slot shows a 300×250 picture ad at 240×200 with
the "Ad" pill and chips; a click on it reaches the xdg-open stand-in; the
options menu hides it, the next GetAd carries the key in hideKeys and brings a
text ad whose javascript: link opens nothing; a report shows the thanks toast;
a file:// link opens nothing either.
interstitial: free_mode "interstitial", every start paced. A translation
started while the text field holds the keyboard opens nothing; the Translate
button's start opens the interstitial, "Closes in 10 s", then Close.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as xt  # noqa: E402

KEY_1 = "00000000000000a1"
KEY_2 = "00000000000000b2"
KEY_3 = "00000000000000c3"
GREEN = (22, 163, 74)


class AdService(xt.LoopbackService):
    """GetAd answers the next ad of its queue for the side, `interstitial_ad` for
    the interstitial; every call is kept with its body."""

    def __init__(self, pictures):
        self.pictures = pictures
        self.calls = []
        self.side_ads = []
        self.interstitial_ad = None
        super().__init__(self.post, self.get)

    def get(self, path):
        name = path.rsplit("/", 1)[-1]
        return (200, self.pictures[name], "image/png") if name in self.pictures else (404, b"")

    def post(self, path, body, headers):
        body = json.loads(body or b"{}")
        method = path.rsplit("/", 1)[-1]
        self.calls.append((method, body))
        if method == "GetAd":
            if body.get("placement") == "interstitial":
                ad = self.interstitial_ad or {"hasAd": False}
            else:
                ad = self.side_ads.pop(0) if self.side_ads else {"hasAd": False}
            return 200, json.dumps(ad).encode()
        if method == "TrackImpression":
            return 200, b"{}"
        if method == "ReportAd":
            return 200, b'{"status":"accepted"}'
        return 404, b'{"code":"unimplemented","message":"no"}'

    def url(self, path=""):
        return super().url() + path

    def bodies(self, method):
        return [body for name, body in self.calls if name == method]


def picture(work, name, size, colour):
    path = os.path.join(work, name)
    subprocess.run(["convert", "-size", size, "xc:" + colour, path], check=True)
    with open(path, "rb") as f:
        return f.read()


def image_ad(service, key, token, width=300, height=250, name="banner.png"):
    return {"hasAd": True, "type": "image", "imageUrl": service.url("/pic/" + name), "width": width,
            "height": height, "clickUrl": "https://shop.example/books?from=ad", "adKey": key, "impressionToken": token,
            "attribution": {"label": "Kitob", "url": "https://shop.example",
                            "infoUrl": "https://ads.example/about", "advertiseUrl": "https://ads.example/sell"}}


def text_ad(key, token, click):
    return {"hasAd": True, "type": "text", "title": "Kitoblar do‘koni", "text": "Har kuni yangi kitoblar.",
            "cta": "Ko‘rish", "clickUrl": click, "adKey": key, "impressionToken": token,
            "attribution": {"label": "Kitob", "infoUrl": "https://ads.example/about"}}


def layout(home, service, ads):
    config = os.path.join(home, "config", "ravilo-rovidiz")
    os.makedirs(config)
    with open(os.path.join(config, "ui_state.toml"), "w") as f:
        f.write("onboarded = true\n")
    with open(os.path.join(config, "settings.toml"), "w") as f:
        # The panel 292 wide leaves a slot of 240 inside its padding and the box's margins.
        f.write('ui_language = "en"\n\n[account]\napi_base_url = "%s"\ntimeout_secs = 5\n\n[ads]\n%s\n'
                '[panel]\nwidth = 292\n\n[translate]\nbase_url = "http://127.0.0.1:9"\n\n'
                '[offline]\nmodels_url = "http://127.0.0.1:9/models"\n' % (service.url(), ads))
    return xt.home_env(home, xt.recording_tools(home, ("xdg-open",)))


def opened(home):
    return xt.recorded(home, "xdg-open")


def size_of(rect):
    return (round(rect[2] - rect[0]), round(rect[3] - rect[1]))


def centre(rect):
    return (int((rect[0] + rect[2]) / 2), int((rect[1] + rect[3]) / 2))


class Run:
    def __init__(self, program, outdir, home, service, ads, case):
        self.outdir = outdir
        self.home = home
        self.display = xt.Display(window_manager=True)
        self.probes_file = os.path.join(outdir, "ads-%s-probes.json" % case)
        if os.path.exists(self.probes_file):
            os.remove(self.probes_file)
        env = dict(layout(home, service, ads), RAVILO_TEST_PROBES=self.probes_file)
        self.app = xt.Program(self.display, program, env)
        xt.wait_until(lambda: xt.find_probe(xt.read_probes(self.probes_file), "header.title"), 60, "the first frame")
        xt.wait_until(lambda: "Ravilo Rovidiz" in self.display.run(["wmctrl", "-l"]).stdout, 30, "the managed window")
        self.window = xt.ProbedWindow(self.display, self.probes_file, outdir)

    def wait(self, ident, timeout=30):
        return xt.wait_until(lambda: self.window.find(ident), timeout, ident)

    def gone(self, ident, timeout=30):
        xt.wait_until(lambda: self.window.find(ident) is None, timeout, ident + " to go")

    def shot(self, name):
        path = os.path.join(self.outdir, name)
        self.window.shot(name)
        return path

    def close(self):
        self.app.stop()
        self.display.close()


def side_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        pictures = {"banner.png": picture(home, "banner.png", "300x250", "#16A34A")}
        service = AdService(pictures)
        service.side_ads = [image_ad(service, KEY_1, "imp-1"),
                            text_ad(KEY_2, "imp-2", "javascript:alert(1)"),
                            text_ad(KEY_3, "imp-3", "file:///etc/passwd")]
        run = Run(program, outdir, home, service, 'free_mode = "sidebar"\n', "side")
        try:
            pic = run.wait("panel.ad.picture")
            xt.check(size_of(pic["rect"]) == (240, 200), "the picture is drawn %s" % (size_of(pic["rect"]),))
            first = service.bodies("GetAd")[0]
            xt.check(first["width"] == 240 and first["height"] == 720 and "prev" not in first,
                     "the first request %s" % first)
            for ident in ("panel.ad.pill", "panel.ad.chip", "panel.ad.options"):
                run.wait(ident)
            xt.check(run.window.label("panel.ad.pill") == "Ad", "the pill reads %r" % run.window.label("panel.ad.pill"))
            shot = os.path.join(outdir, "ad-card.png")

            def green():
                run.shot("ad-card.png")
                return xt.near(xt.pixel(shot, *centre(pic["rect"])), GREEN, 8)
            xt.wait_until(green, 20, "the loaded picture in the slot")
            xt.wait_until(lambda: service.bodies("TrackImpression"), 20, "the impression")
            xt.check(service.bodies("TrackImpression") == [{"impressionToken": "imp-1"}], "one impression")

            run.window.click_until("panel.ad.picture", lambda: opened(home), "the ad's link in the browser")
            xt.check(opened(home) == ["https://shop.example/books?from=ad"], "opened %s" % opened(home))

            run.window.click_until("panel.ad.options", lambda: run.window.find("ad_menu.hide"), "the options menu")
            for ident in ("ad_menu.about", "ad_menu.report", "ad_menu.advertise"):
                run.wait(ident)
            run.shot("ad-menu.png")
            run.window.click_until("ad_menu.hide", lambda: run.window.find("panel.ad.creative"), "the next ad")
            second = service.bodies("GetAd")[1]
            xt.check(second["hideKeys"] == [KEY_1], "the next request hides %s" % second["hideKeys"])
            run.shot("ad-card-text.png")

            run.window.click("panel.ad.creative")
            time.sleep(1.5)
            xt.check(opened(home) == ["https://shop.example/books?from=ad"], "a javascript: link opened something")

            run.window.click_until("panel.ad.options", lambda: run.window.find("ad_menu.report"), "the options menu")
            run.window.aim("ad_menu.report")
            run.wait("ad_menu.reason_misleading", 10)
            run.window.click_until("ad_menu.reason_misleading",
                                   lambda: xt.find_probe(xt.read_probes(run.probes_file), "toast.0"), "the thanks toast")
            xt.check(run.window.label("toast.0") == "Thanks, we received your report.",
                     "the toast reads %r" % run.window.label("toast.0"))
            xt.check(service.bodies("ReportAd") == [{"impressionToken": "imp-2", "reason": "misleading"}],
                     "the report %s" % service.bodies("ReportAd"))
            run.shot("ad-report-thanks.png")

            run.window.click_until("panel.ad.options", lambda: run.window.find("ad_menu.hide"), "the options menu")
            run.window.click_until("ad_menu.hide", lambda: run.window.label("panel.ad.title") == "Kitoblar do‘koni" and
                                   len(service.bodies("GetAd")) >= 3, "the third ad")
            run.window.click("panel.ad.creative")
            time.sleep(1.5)
            xt.check(opened(home) == ["https://shop.example/books?from=ad"], "a file:// link opened something")
            xt.check(set(service.bodies("GetAd")[2]["hideKeys"]) == {KEY_1, KEY_2}, "both keys hidden")
            with open(os.path.join(home, "config", "ravilo-rovidiz", "ui_state.toml")) as f:
                state = f.read()
            xt.check(KEY_1 in state and KEY_2 in state, "the hidden keys are kept in ui_state.toml")
        finally:
            run.close()
            service.close()


def interstitial_case(program, outdir):
    with tempfile.TemporaryDirectory() as home:
        pictures = {"wide.png": picture(home, "wide.png", "400x300", "#16A34A")}
        service = AdService(pictures)
        service.interstitial_ad = image_ad(service, KEY_1, "imp-i", 400, 300, "wide.png")
        ads = ('free_mode = "interstitial"\ninterstitial_free_translations = 0\ninterstitial_every = 1\n'
               'interstitial_min_interval_secs = 0\n')
        run = Run(program, outdir, home, service, ads, "interstitial")
        try:
            run.window.click_until("rail.translate", lambda: run.window.find("##input"), "the translate screen")
            run.window.click_until("##input", lambda: run.window.find("##input")["focused"], "the input's focus")
            xt.check(run.display.run(["xdotool", "type", "--delay", "20", "--window", run.window.window,
                                      "Salom dunyo"]).returncode == 0, "xdotool failed")
            # The screen translates on its own after a pause (and fails: no translation
            # service); the field still has the keyboard, so nothing opens.
            run.wait("text-translate.error", 30)
            xt.check(run.window.find("interstitial.countdown") is None, "an interstitial opened while typing")
            # With the field let go, Ctrl+Enter starts the next translation, and the due interstitial opens.
            run.window.click_until("text-translate.counter", lambda: not run.window.find("##input")["focused"],
                                   "the input to let go of the keyboard")

            def opened_now():
                if run.window.find("interstitial.countdown"):
                    return True
                run.display.run(["xdotool", "key", "--window", run.window.window, "ctrl+Return"])
                time.sleep(1)
                return run.window.find("interstitial.countdown")
            xt.wait_until(opened_now, 30, "the interstitial")
            opened_at = time.monotonic()
            run.wait("interstitial.ad.picture", 20)
            # Ten seconds from the opening; a slow machine may already show a second less.
            label = run.window.label("interstitial.countdown") or ""
            shown = re.fullmatch(r"Closes in (\d+) s", label)
            elapsed = time.monotonic() - opened_at
            xt.check(shown is not None and 10 - elapsed - 2 <= int(shown.group(1)) <= 10,
                     "the countdown reads %r %.1f s after it opened" % (label, elapsed))
            run.shot("ad-interstitial.png")
            xt.check(run.window.find("interstitial.close") is None, "Close before the countdown ran out")
            run.wait("interstitial.close", 20)
            xt.check(time.monotonic() - opened_at >= 9, "Close after %.1f s" % (time.monotonic() - opened_at))
            run.shot("ad-interstitial-close.png")
            run.window.click_until("interstitial.close", lambda: run.window.find("interstitial.close") is None,
                                   "the interstitial to close")
            placements = [b["placement"] for b in service.bodies("GetAd")]
            xt.check(placements.count("interstitial") == 1, "interstitial requests %s" % placements)
        finally:
            run.close()
            service.close()


def main():
    case, program, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    {"side": side_case, "interstitial": interstitial_case}[case](program, outdir)


if __name__ == "__main__":
    try:
        main()
    except (xt.Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
