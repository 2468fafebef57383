#!/usr/bin/env python3
"""Drives ravilo-desktop in a private Xvfb: xvfb_test.py CASE PROGRAM OUTDIR."""
import atexit
import ctypes
import http.server
import json
import os
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import tomllib

TITLE = "Ravilo Rovidiz"


class Failure(Exception):
    pass


def temp_dir(prefix="ravilo-xvfb-"):
    """A folder of the system's temp that goes when the test ends, however it ends short of a kill."""
    path = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, path, True)
    return path


def die_with_parent():
    """Run in each child before exec: it ends when this script does, however this script ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def spawn(args, **kwargs):
    if os.path.basename(args[0]) == "ravilo-desktop" and kwargs.get("env"):
        close_endpoints(kwargs["env"])
    return subprocess.Popen(args, preexec_fn=die_with_parent, **kwargs)


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Display:
    """A private X server on a free display number, optionally with a window manager."""

    def __init__(self, window_manager):
        self.processes = []
        try:
            self.start(window_manager)
        except BaseException:
            self.close()
            raise

    def start(self, window_manager):
        for _ in range(5):
            number = self.start_server()
            if not number:
                continue
            self.env = dict(os.environ, DISPLAY=":" + number)
            # On a busy machine a fresh server has refused its first clients.
            wait_until(lambda: self.run(["xdotool", "getdisplaygeometry"]).returncode == 0, 30, "the X server")
            # A server started beside another on the same number may name it and then end:
            # the clients would reach the other test's server, or none.
            time.sleep(0.3)
            if self.processes[-1].poll() is None:
                break
            self.processes.pop()
        else:
            raise Failure("Xvfb did not start")
        if window_manager:
            self.start_window_manager()

    def start_server(self):
        """A display number, or None when this server could not start."""
        read_end, write_end = os.pipe()
        # What the server says goes into the report of a program that could not reach it.
        self.server_log = tempfile.TemporaryFile()
        # No reset when the last client leaves: a reset builds the listeners anew, and fails while
        # another test's server probes this number (it takes the socket file away), leaving a
        # server that lives on and that no client can reach.
        xvfb = spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=self.server_log)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 10)
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                xvfb.kill()
                xvfb.wait()
                self.processes.remove(xvfb)
                return None
            number += chunk
        os.close(read_end)
        return number.decode().strip()

    def start_window_manager(self):
        for _ in range(3):
            manager = spawn(["matchbox-window-manager", "-use_titlebar", "no"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            self.processes.append(manager)

            def running():
                return manager.poll() is not None or self.run(["wmctrl", "-m"]).returncode == 0
            wait_until(running, 30, "the window manager")
            if manager.poll() is None:
                return
            self.processes.remove(manager)
            error = manager.stderr.read()
            time.sleep(0.5)
        raise Failure("the window manager ended: " + error)

    def run(self, args):
        return subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


def close_window(display):
    """Asks the window manager to close the window, once it manages it."""
    wait_until(lambda: TITLE in display.run(["wmctrl", "-l"]).stdout, 30, "the window manager to list the window")
    check(display.run(["wmctrl", "-c", TITLE]).returncode == 0, "wmctrl -c failed")


# The service addresses a test's settings leave out: a closed loopback port,
# as in the unit tests' contexts, so no window test reaches the internet.
CLOSED_ENDPOINTS = (("account", "api_base_url", "http://127.0.0.1:9"),
                    ("offline", "models_url", "http://127.0.0.1:9/models"),
                    ("updates", "manifest_url", "http://127.0.0.1:9/rovidiz/latest.json"))


def close_endpoints(env):
    """Adds CLOSED_ENDPOINTS to the settings file of a program started with
    folders of its own (not this script's user's), where the test has not set
    them. A missing or unreadable file stays as it is: the program reads that
    as a first start or a broken file."""

    def config_home(variables):
        return variables.get("XDG_CONFIG_HOME") or os.path.join(variables.get("HOME", ""), ".config")
    home = config_home(env)
    if "RAVILO_TEST_SCENE" in env or not env.get("HOME") or home == config_home(os.environ):
        return
    path = os.path.join(home, "ravilo-rovidiz", "settings.toml")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        present = tomllib.loads(text)
    except (OSError, ValueError):
        return
    lines = text.splitlines()
    for table, key, url in CLOSED_ENDPOINTS:
        if key in present.get(table, {}):
            continue
        entry = '%s = "%s"' % (key, url)
        header = [n for n, line in enumerate(lines) if line.strip() == "[%s]" % table]
        if header:
            lines.insert(header[0] + 1, entry)
        elif table not in present:
            lines += ["", "[%s]" % table, entry]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


class Program:
    def __init__(self, display, program, env, args=()):
        self.display = display
        self.process = spawn([program, *args], env=dict(display.env, **env), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        display.program = self.process  # the one a ProbedWindow on this display waits for

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def read_probes(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def probe(state, ident):
    for p in state["probes"]:
        if p["id"] == ident:
            return p
    raise Failure("no probe " + ident)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def pixel(png, x, y):
    """The RGB of one pixel, read by ImageMagick."""
    out = subprocess.run(["convert", png, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    # "0,0: (157,185,246,255)  #9DB9F6  srgba(...)"
    values = out.splitlines()[-1].split("(", 1)[1].split(")", 1)[0].split(",")
    return tuple(int(float(v)) for v in values[:3])


def near(got, want, tolerance=3):
    return all(abs(g - w) <= tolerance for g, w in zip(got, want))


def screenshot_case(program, outdir, scene, name, extra_env=None, window_manager=False, after=None):
    display = Display(window_manager=window_manager)
    shot = os.path.join(outdir, name + ".png")
    probes_file = os.path.join(outdir, name + "-probes.json")
    for f in (shot, probes_file):
        if os.path.exists(f):
            os.remove(f)
    env = {"RAVILO_TEST_SCREENSHOT": "3:" + shot, "RAVILO_TEST_PROBES": probes_file}
    if scene:
        env["RAVILO_TEST_SCENE"] = scene
    env.update(extra_env or {})
    app = Program(display, program, env)
    try:
        wait_until(lambda: os.path.exists(shot) and os.path.getsize(shot) > 0, 20, "the screenshot")
        time.sleep(0.2)
        check(png_size(shot)[0] >= 1240 and png_size(shot)[1] >= 820, "screenshot size %s" % (png_size(shot),))
        if app.process.poll() is not None:
            raise Failure("the program ended: " + (app.process.stderr.read() or ""))
        if after:
            after(display, app, shot, read_probes(probes_file))
    finally:
        app.stop()
        display.close()
    print("screenshot:", shot)


def check_swatches(display, app, shot, state):
    """Straight and premultiplied colours and an uploaded texture, over white."""
    for ident, want in (("swatch.straight", (157, 185, 246)), ("swatch.premultiplied", (255, 255, 159)),
                        ("swatch.texture", (22, 163, 74))):
        r = probe(state, ident)["rect"]
        got = pixel(shot, int((r[0] + r[2]) / 2), int((r[1] + r[3]) / 2))
        check(near(got, want), "%s drew %s, expected %s" % (ident, got, want))


# A point of the central panel that no screen content covers: its fill shows.
PANEL_POINT = (99, 140)


def write_pdf(path, objects):
    """A PDF of these object bodies, numbered from 1 with the first as the catalog, its cross-reference table counted here."""
    out = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def find_probe(state, ident):
    for p in (state or {}).get("probes", []):
        if p["id"] == ident:
            return p
    return None


class LoopbackService:
    """A service on 127.0.0.1 for the program to call: `post(path, body,
    headers)` answers each POST with (status, bytes), `get(path)` each GET with
    (status, bytes, content type); without `get` a GET gets 404."""

    def __init__(self, post, get=None):
        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self, status, body, kind="application/json"):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                self.answer(*(get(self.path) if get else (404, b"")))

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                self.answer(*post(self.path, body, self.headers))

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()


def home_env(home, bin_dir):
    """A fresh user of the program: its folders under `home`, English, the
    memory secret store, and `bin_dir` (stand-ins of system tools) first on PATH."""
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8", "RAVILO_SECRET_STORE": "memory",
            "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}


class ProcedureService(LoopbackService):
    """A service whose procedures answer fixed JSON replies, `replies` mapping
    the procedure's name (the path's last part) to the reply; `calls` counts
    the requests of each. Other procedures get unimplemented."""

    def __init__(self, replies):
        self.replies = replies
        self.calls = {name: 0 for name in replies}
        super().__init__(self.post)

    def post(self, path, body, headers):
        name = path.rsplit("/", 1)[-1]
        if name not in self.replies:
            return 404, b'{"code":"unimplemented","message":"no"}'
        self.calls[name] += 1
        return 200, json.dumps(self.replies[name]).encode()


def recording_tools(home, tools):
    """A folder of stand-ins of `tools` for PATH: each appends its arguments as
    one line to HOME/TOOL.txt (read back with `recorded`)."""
    bin_dir = os.path.join(home, "bin")
    os.makedirs(bin_dir)
    for tool in tools:
        path = os.path.join(bin_dir, tool)
        with open(path, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % os.path.join(home, tool + ".txt"))
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    return bin_dir


def recorded(home, tool):
    """The words the stand-in of `tool` was called with, all calls together."""
    path = os.path.join(home, tool + ".txt")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().split()


def frame_of(state):
    """The number of the frame the probes come from, 0 before the first."""
    return (state or {}).get("frame", 0)


def start_report(process, probes_file, display=None):
    """What a start that stalls or fails needs said: whether the program and its X server run,
    the last frame its probes name and how long ago they were written, the machine's load, and
    each thread of the program with its state and stack, so the next such failure shows where
    it waits."""
    lines = []
    if display is not None and getattr(display, "processes", None):
        server = display.processes[0]
        lines.append("X server %s (pid %d) %s" % (display.env.get("DISPLAY"), server.pid,
                                                "runs" if server.poll() is None else
                                                "ended with %s" % server.returncode))
        log = getattr(display, "server_log", None)
        if log is not None:
            log.seek(0)
            lines.append("X server said: " + log.read().decode(errors="replace")[-1500:].strip())
    if process is None:
        lines.append("no program process known")
    elif process.poll() is not None:
        lines.append("the program ended with %s" % process.returncode)
    else:
        lines.append("the program (pid %d) still runs" % process.pid)
    try:
        age = time.time() - os.path.getmtime(probes_file)
        lines.append("probes: frame %d, written %.1f s ago" % (frame_of(read_probes(probes_file)), age))
    except (OSError, TypeError):
        lines.append("probes: none written")
    try:
        lines.append("load: " + " ".join("%.1f" % v for v in os.getloadavg()))
    except OSError:
        pass
    if process is not None and process.poll() is None:
        task = "/proc/%d/task" % process.pid
        try:
            for tid in sorted(os.listdir(task), key=int):
                def field(name):
                    try:
                        with open(os.path.join(task, tid, name)) as f:
                            return f.read().strip()
                    except OSError:
                        return "?"
                state = field("stat").rsplit(")", 1)[-1].split()[:1]
                lines.append("thread %s %s %s wchan=%s" % (tid, field("comm"), "".join(state), field("wchan")))
        except OSError:
            pass
        if shutil.which("gdb"):
            try:
                stacks = subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-nx",
                                         "-ex", "thread apply all bt 25"],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        timeout=45).stdout
                # The UI thread comes last, so the end is kept.
                lines.append("stacks:\n" + "\n".join(l[:160] for l in stacks.splitlines()
                                                       if l.startswith(("Thread ", "#")))[-12000:])
            except subprocess.TimeoutExpired:
                lines.append("stacks: gdb took longer than 45 s")
    return "\n".join(lines)


class ProbedWindow:
    """The program's window, driven by xdotool at the rectangles of its probes."""

    def __init__(self, display, probes_file, outdir, process=None):
        process = process or getattr(display, "program", None)
        self.process = process
        self.display = display
        self.probes_file = probes_file
        self.outdir = outdir
        self.pointer_at = None  # where aim last put the pointer

        # A parallel run of window tests and office conversions can hold a start back a long time;
        # a program that ended is not waited for.
        def window_or_end():
            found = display.run(["xdotool", "search", "--class", "ravilo-desktop"]).stdout.split()
            return found or (process is not None and process.poll() is not None and [None])
        try:
            self.window = wait_until(window_or_end, 150, "a window of class ravilo-desktop")[0]
        except Failure as failure:
            raise Failure("%s\n%s" % (failure, start_report(process, probes_file, display))) from None
        if self.window is None:
            said = process.stderr.read() if process.stderr else ""
            raise Failure("the program ended with %s before its window showed: %s\n%s" % (
                process.returncode, said[-800:], start_report(process, probes_file, display)))

    def find(self, ident):
        return find_probe(read_probes(self.probes_file), ident)

    def label(self, ident):
        p = self.find(ident)
        return p["label"] if p else None

    def rect(self, ident):
        return wait_until(lambda: self.find(ident), 30, ident)["rect"]

    def wait(self, ident, timeout=60):
        try:
            return wait_until(lambda: self.find(ident), timeout, ident)
        except Failure as failure:
            # A window that never drew a frame is a stalled start, not a missing widget.
            if self.frame() == 0:
                raise Failure("%s\n%s" % (failure, start_report(self.process, self.probes_file, self.display))) from None
            raise

    def frame(self):
        return frame_of(read_probes(self.probes_file))

    def aim(self, ident):
        """Puts the pointer on the probe, and again while a frame drawn after the move
        has it elsewhere: a window the window manager is still sizing, or a layout
        still settling on a busy machine, moves things after the probes were read."""
        for _ in range(10):
            r = self.rect(ident)
            # The number of a frame that drew it there: a dialog's first frame is hidden and puts
            # its widgets elsewhere, and the next one may come at any moment.
            state = read_probes(self.probes_file)
            drawn = find_probe(state, ident)
            if not drawn or drawn["rect"] != r:
                continue
            seen = frame_of(state)
            at = (int((r[0] + r[2]) / 2), int((r[1] + r[3]) / 2))
            check(self.display.run(["xdotool", "mousemove", "--window", self.window, str(at[0]),
                                    str(at[1])]).returncode == 0, "xdotool failed")
            # The move is input, so a frame follows, unless the pointer was there already; a loaded
            # machine can take seconds to draw it.
            if at != self.pointer_at:
                self.pointer_at = at
                try:
                    wait_until(lambda: self.frame() > seen, 10, "a frame after the pointer moved")
                except Failure:
                    return
            now = self.find(ident)
            if now and now["rect"] == r:
                return
        raise Failure(ident + " kept moving away from the pointer")

    def click(self, ident):
        """Clicks the probe; the number of the last frame drawn before the press."""
        self.aim(ident)
        before = self.frame()
        check(self.display.run(["xdotool", "click", "1"]).returncode == 0, "xdotool failed")
        time.sleep(0.3)
        return before

    def click_until(self, ident, done, what, timeout=30):
        """Clicks again while a busy machine loses the click, but only once the
        program has drawn the frames that follow a click and `done` is still
        false: a click not yet read must not become two, which would undo a
        toggle or hit what the first click opened."""
        end = time.monotonic() + timeout
        while True:
            before = self.click(ident)
            clicked = time.monotonic()
            while True:
                value = done()
                if value:
                    return value
                now = time.monotonic()
                if now > end:
                    raise Failure("timed out waiting for " + what)
                # A read click is input: the program draws it and the frames after it.
                drawn = self.frame() >= before + 3
                if (drawn and now - clicked > 3) or now - clicked > 15:
                    break
                time.sleep(0.05)

    def drawn_after(self, frame, timeout=30):
        """Waits until frame number `frame` is on the screen. A frame's probes are written
        before it is shown, so only a later frame's probes prove it there; an idle window
        draws only for input, so the pointer moves a pixel, and back, while none comes."""
        end = time.monotonic() + timeout
        step = 1
        while self.frame() <= frame:
            check(time.monotonic() < end, "no frame drawn after frame %d" % frame)
            self.display.run(["xdotool", "mousemove_relative", "--", str(step), "0"])
            step = -step
            moved = time.monotonic()
            while self.frame() <= frame and time.monotonic() - moved < 3:
                time.sleep(0.05)

    def shot(self, name):
        path = os.path.join(self.outdir, name)
        time.sleep(0.3)
        check(self.display.run(["import", "-window", "root", path]).returncode == 0, "import failed")
        print("screenshot:", path)


def switch_to_dark(display, shot, probes_file):
    """Past the first-run welcome, the rail's theme toggle turns the window dark, as the screen grab shows."""
    window = ProbedWindow(display, probes_file, None)
    window.click_until("welcome.start", lambda: find_probe(read_probes(probes_file), "welcome.start") is None,
                       "the welcome to close")
    window.click_until("rail.theme", lambda: probe(read_probes(probes_file), "rail.theme")["label"] == "\ue472",
                       "the toggle to show the light-mode glyph")
    time.sleep(0.5)
    grab = shot.replace(".png", "-dark.png")
    check(display.run(["import", "-window", "root", grab]).returncode == 0, "import failed")
    got = pixel(grab, *PANEL_POINT)
    check(near(got, (18, 20, 25)), "the page is %s after the toggle, expected the dark panel fill" % (got,))
    print("screenshot:", grab)


def close_and_keep_memory(home):
    def after(display, app, shot, state):
        switch_to_dark(display, shot, os.path.join(os.path.dirname(shot), "start-page-probes.json"))
        close_window(display)
        code = app.process.wait(10)
        check(code == 0, "exit status %d after a close" % code)
        found = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(home, "config")) for f in files
                 if f == "imgui.ini"]
        check(found, "the toolkit's memory was not kept in the configuration folder")
        state = os.path.join(os.path.dirname(found[0]), "ui_state.toml")
        with open(state, encoding="utf-8") as f:
            text = f.read()
            check("dark_mode = true" in text, "the dark mode was not kept in " + state)
            check("onboarded = true" in text, "the welcome's end was not kept in " + state)
    return after


def opens_dark(display, app, shot, state):
    check(find_probe(state, "welcome.start") is None, "the welcome came back after it was closed")
    got = pixel(shot, *PANEL_POINT)
    check(near(got, (18, 20, 25)), "the page starts as %s, expected the dark panel fill kept from the last run" % (got,))


def input_case(program, outdir):
    display = Display(window_manager=True)
    probes_file = os.path.join(outdir, "input-probes.json")
    shot = os.path.join(outdir, "input.png")
    for f in (probes_file, shot):
        if os.path.exists(f):
            os.remove(f)
    app = Program(display, program, {"RAVILO_TEST_SCENE": "input", "RAVILO_TEST_PROBES": probes_file,
                                     "RAVILO_TEST_SCREENSHOT": "3:" + shot})
    try:
        wait_until(lambda: read_probes(probes_file), 20, "the first frame")
        window = wait_until(lambda: display.run(["xdotool", "search", "--class", "ravilo-desktop"]).stdout.split(),
                            10, "a window of class ravilo-desktop")[0]

        def label(ident):
            state = read_probes(probes_file)
            return probe(state, ident)["label"] if state else None

        def click(ident):
            r = probe(read_probes(probes_file), ident)["rect"]
            x, y = int((r[0] + r[2]) / 2), int((r[1] + r[3]) / 2)
            check(display.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"]).returncode == 0,
                  "xdotool failed")

        click("press")
        wait_until(lambda: label("clicks") == "clicks: 1", 10, "the click to register")
        time.sleep(0.5)
        check(label("clicks") == "clicks: 1", "one xdotool click counted as " + label("clicks"))

        close_window(display)
        wait_until(lambda: label("closes") == "close requests: 1", 10, "the close request to reach the hook")
        time.sleep(0.5)
        check(app.process.poll() is None, "the hook refused the close, yet the program ended")

        click("later")
        wait_until(lambda: label("background") == "background: done", 10,
                   "a repaint requested from another thread to draw a frame")

        time.sleep(0.5)
        frame = read_probes(probes_file)["frame"]
        time.sleep(5)
        check(read_probes(probes_file)["frame"] == frame,
              "frames were drawn with no input and no request: %d -> %d" % (frame, read_probes(probes_file)["frame"]))

        close_window(display)
        code = app.process.wait(10)
        check(code == 0, "exit status %d after an allowed close" % code)
    finally:
        app.stop()
        display.close()


GALLERY_PROGRESS = {"uz": "8 dan 3 (37%)", "kaa": "3 / 8 (37%)", "ru": "3 из 8 (37%)", "en": "3 of 8 (37%)"}


def gallery_case(program, outdir):
    """The shared widgets in each interface language, light and dark."""
    display = Display(window_manager=False)
    try:
        for locale in ("uz", "kaa", "ru", "en"):
            for theme in ("light", "dark"):
                name = "gallery-%s-%s" % (locale, theme)
                shot = os.path.join(outdir, name + ".png")
                probes_file = os.path.join(outdir, name + "-probes.json")
                for f in (shot, probes_file):
                    if os.path.exists(f):
                        os.remove(f)
                # Frame 3: the atlas has every glyph the first frames asked for.
                app = Program(display, program, {
                    "RAVILO_TEST_SCENE": "gallery", "RAVILO_TEST_LOCALE": locale,
                    "RAVILO_TEST_DARK": "1" if theme == "dark" else "0",
                    "RAVILO_TEST_SCREENSHOT": "3:" + shot, "RAVILO_TEST_PROBES": probes_file})
                try:
                    wait_until(lambda: os.path.exists(shot) and os.path.getsize(shot) > 0, 20, "the screenshot")
                    time.sleep(0.2)
                    state = read_probes(probes_file)
                    check(state is not None, "no probes")
                    got = probe(state, "steps.text")["label"]
                    check(got == GALLERY_PROGRESS[locale], "%s: progress reads %r" % (name, got))
                    for ident in ("toast.2", "written.file.1.reveal", "failed.retry", "tabs.2", "usage"):
                        probe(state, ident)
                    page = probe(state, "basic")["rect"]
                    background = pixel(shot, int(page[0]) + 4, int(page[3]) - 4)
                    want = (18, 20, 25) if theme == "dark" else (245, 246, 248)
                    check(near(background, want), "%s: page background %s, expected %s" % (name, background, want))
                finally:
                    app.stop()
                print("screenshot:", shot)
    finally:
        display.close()


def main():
    case, program, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    for tool in ("Xvfb", "xdotool", "wmctrl", "matchbox-window-manager"):
        check(shutil.which(tool), tool + " is missing: run scripts/setup.sh")
    if case == "specimen":
        screenshot_case(program, outdir, "specimen", "specimen", after=check_swatches)
    elif case == "start_page":
        # The README's run command: no scene, the shell; the toolkit's memory goes to the config folder.
        with tempfile.TemporaryDirectory() as home:
            env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                   "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache")}
            screenshot_case(program, outdir, None, "start-page", env,
                            window_manager=True, after=close_and_keep_memory(home))
            screenshot_case(program, outdir, None, "start-page-again", env, after=opens_dark)
    elif case == "input":
        input_case(program, outdir)
    elif case == "gallery":
        gallery_case(program, outdir)
    else:
        raise Failure("unknown case " + case)


if __name__ == "__main__":
    try:
        main()
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
