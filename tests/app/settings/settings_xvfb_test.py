#!/usr/bin/env python3
"""The settings screen of the real program in a private Xvfb: settings_xvfb_test.py PROGRAM OUTDIR.

In Uzbek every card is shown (screenshots) and an unchecked box and an empty
field stand out from the white card; "Русский" saves ui_language = "ru"
and relabels at once; Detect finds a soffice stand-in put first on PATH; an
API key typed, saved, found and removed through the memory secret store is
in neither settings.toml nor app.log."""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xvfb"))
import xvfb_test as xt  # noqa: E402

KEY = "sk-xvfb-7c41e0d2"
CARDS = ["settings.interface", "settings.ocr", "settings.translation", "settings.ai", "settings.tools",
         "settings.default_apps", "settings.privacy", "settings.about"]


class Screen(xt.ProbedWindow):
    def height(self):
        out = self.display.run(["xdotool", "getwindowgeometry", "--shell", self.window]).stdout
        return int(dict(line.split("=") for line in out.split())["HEIGHT"])

    def rect(self, ident):
        """Scrolls the page until the probe lies inside it, below the tabs."""
        for _ in range(80):
            r = xt.wait_until(lambda: self.find(ident), 20, ident)["rect"]
            if r[1] >= 200 and r[3] <= self.height() - 20:
                return r
            button = "5" if r[3] > self.height() - 20 else "4"
            page = self.find("page.column")["rect"]
            self.display.run(["xdotool", "mousemove", "--window", self.window, str(int((page[0] + page[2]) / 2)),
                              "400", "click", button])
            time.sleep(0.15)
        raise xt.Failure("could not scroll to " + ident)

    def outlined(self, shot, ident):
        """Some pixel at the left edge of the control differs from the card's white."""
        r = self.find(ident)["rect"]
        y = int((r[1] + r[3]) / 2)
        path = os.path.join(self.outdir, shot)
        return any(not xt.near(xt.pixel(path, x, y), (255, 255, 255), 24) for x in range(int(r[0]), int(r[0]) + 4))

    def type(self, text):
        self.display.run(["xdotool", "type", "--window", self.window, "--delay", "30", text])
        time.sleep(0.3)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def main(program, outdir):
    os.makedirs(outdir, exist_ok=True)
    home = tempfile.mkdtemp(prefix="ravilo-settings-xvfb-")
    display = None
    app = None
    try:
        config = os.path.join(home, "config", "ravilo-rovidiz")
        os.makedirs(config)
        with open(os.path.join(config, "ui_state.toml"), "w") as f:
            f.write("onboarded = true\n")
        settings_file = os.path.join(config, "settings.toml")
        with open(settings_file, "w") as f:
            f.write('ui_language = "uz"\n')
        log_file = os.path.join(home, "data", "ravilo-rovidiz", "logs", "app.log")
        bin_dir = os.path.join(home, "bin")
        os.makedirs(bin_dir)
        fake = os.path.join(bin_dir, "soffice")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(fake, 0o755)
        probes_file = os.path.join(outdir, "settings-probes.json")
        if os.path.exists(probes_file):
            os.remove(probes_file)

        display = xt.Display(window_manager=True)
        app = xt.Program(display, program, {
            "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "LANG": "uz_UZ.UTF-8", "LC_ALL": "uz_UZ.UTF-8", "RAVILO_SECRET_STORE": "memory",
            "PATH": bin_dir + ":" + os.environ.get("PATH", ""), "RAVILO_TEST_PROBES": probes_file})
        screen = Screen(display, probes_file, outdir)
        screen.click_until("rail.settings", lambda: screen.find("settings.interface"), "the settings screen")

        # Every card, in Uzbek.
        xt.check(screen.label("settings.heading.title") == "Sozlamalar",
                 "the heading reads %r" % screen.label("settings.heading.title"))
        xt.check(screen.label("settings.privacy.title") == "Maxfiylik", "the page is not in Uzbek")
        # The unchecked box and the empty key field are white on the white card: only their outline shows them.
        outlined = {"settings.interface": "settings.dark_mode", "settings.ai": "settings.ai.key"}
        for number, card in enumerate(CARDS):
            screen.rect(card + ".title")
            if card in ("settings.interface", "settings.ai", "settings.privacy"):
                screen.shot("settings-uz-%d.png" % number)
            if card in outlined:
                control = outlined[card]
                screen.rect(control)
                screen.shot(control + ".png")
                xt.check(screen.outlined(control + ".png", control), control + " cannot be told from the card around it")

        # Detect finds the stand-in first on PATH.
        screen.click_until("settings.soffice.detect", lambda: screen.label("settings.soffice") == fake,
                           "the stand-in's path in the field")
        screen.shot("settings-uz-detected.png")

        # A key saved, found and removed through the memory store.
        screen.click("settings.ai.key")
        screen.type(KEY)
        xt.check(screen.find("settings.ai.save_key")["enabled"], "the typed key cannot be saved")
        screen.click_until("settings.ai.save_key", lambda: screen.find("settings.ai.remove_key"), "the stored key")
        xt.check(screen.label("settings.ai.key_status").endswith("Kalit saqlangan"),
                 "the status reads %r" % screen.label("settings.ai.key_status"))
        screen.shot("settings-uz-key-stored.png")
        screen.click_until("settings.save", lambda: "[ai]" in read(settings_file), "settings.toml to be written")
        screen.click_until("settings.ai.remove_key", lambda: not screen.find("settings.ai.remove_key"),
                           "the key to be removed")

        # Russian at once.
        screen.click_until("settings.language.ru", lambda: 'ui_language = "ru"' in read(settings_file),
                           'ui_language = "ru" in settings.toml')
        xt.wait_until(lambda: screen.label("settings.privacy.title") == "Конфиденциальность", 10,
                      "the page to turn Russian")
        screen.rect("settings.interface.title")
        screen.shot("settings-ru.png")

        app.stop()
        for name, text in (("settings.toml", read(settings_file)), ("app.log", read(log_file)),
                           ("the probes", read(probes_file))):
            xt.check(KEY not in text, "the key is in " + name)
        xt.check(fake in read(settings_file), "the detected program was not saved")
    finally:
        if app:
            app.stop()
        if display:
            display.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:3])
    except xt.Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
