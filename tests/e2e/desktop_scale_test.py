#!/usr/bin/env python3
"""The desktop program on an X server that reports 144 DPI (Xft.dpi, as a
desktop's settings write it) beside one at 96 DPI: the same session on both,
whose pictures must agree at 1.5 times the size. Saves the screenshots of
both (scale-1.0-*.png, scale-1.5-*.png).

usage: desktop_scale_test.py PATH_TO_TESSARY_GUI SCREENSHOT_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import desktop_test
from desktop_test import BAR, BUTTON, CODE, SELECTED, Image

TESSARY_GUI = None
SHOTS = None
SCALE = 1.5
GUTTER = (30, 34, 43)
PARKED = (1090, 600)  # in points: a place where the mouse hovers nothing


class Display(desktop_test.Display):
    """An Xvfb server of our own, large enough for 1650 × 1080, whose
    resources say `dpi`; a connection is held so the server keeps them."""

    def __init__(self, dpi):
        super().__init__("1920x1200x24")
        self.x = x = desktop_test.xlib()
        self.dpy = desktop_test.open_display(x, self.name)
        if dpi is not None:
            # What `xrdb -merge` leaves on the root window.
            text = f"Xft.dpi:\t{dpi}\n".encode()
            x.XChangeProperty(self.dpy, x.XDefaultRootWindow(self.dpy), 23, 31, 8, 0, text, len(text))  # RESOURCE_MANAGER, STRING
            x.XSync(self.dpy, 0)

    def close(self):
        self.x.XCloseDisplay(self.dpy)
        super().close()


class Session:
    """One run of the program on its display, driven in points."""

    def __init__(self, test, display, scale, work):
        self.test, self.display, self.scale = test, display, scale
        self.env = dict(os.environ, DISPLAY=display.name, LIBGL_ALWAYS_SOFTWARE="1")
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.proc = subprocess.Popen([TESSARY_GUI, "proj"], cwd=work, env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^tessary$"],
                               env=self.env, capture_output=True, text=True, timeout=30)
        test.assertEqual(found.returncode, 0, "no window: " + found.stderr)
        self.window = found.stdout.split()[0]
        self.xdo("mousemove", *self.px(*PARKED))
        self.xdo("windowfocus", "--sync", self.window)
        time.sleep(0.4)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

    def px(self, x, y):
        return str(int(x * self.scale)), str(int(y * self.scale))

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20)

    def geometry(self):
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.env, capture_output=True, text=True,
                             check=True).stdout
        return int(re.search(r"Width: (\d+)", out).group(1)), int(re.search(r"Height: (\d+)", out).group(1))

    def minimum_size(self):
        out = subprocess.run(["xprop", "-id", self.window, "WM_NORMAL_HINTS"], env=self.env, capture_output=True,
                             text=True, check=True).stdout
        m = re.search(r"minimum size: (\d+) by (\d+)", out)
        return (int(m.group(1)), int(m.group(2))) if m else None

    def click(self, x, y):
        self.xdo("mousemove", *self.px(x, y))
        time.sleep(0.1)
        self.xdo("click", "1")
        time.sleep(0.1)
        self.xdo("mousemove", *self.px(*PARKED))
        time.sleep(0.4)

    def chord(self, *keys):
        self.xdo("key", "+".join(keys))
        time.sleep(0.4)

    def shot_until(self, name, ready, what, timeout=15):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, f"scale-{self.scale:.1f}-{name}.png")
        deadline = time.monotonic() + timeout
        while True:
            subprocess.run(["import", "-window", self.window, path], env=self.env, check=True, timeout=30)
            image = Image(path)
            if ready(image):
                return image
            if time.monotonic() > deadline:
                self.test.fail(f"scale {self.scale}, {name}: {what}")
            time.sleep(0.2)


def explorer_edge(image, y):
    """The first column right of the explorer's fill along row y."""
    x = 0
    while x < image.width and image.at(x, y) == BAR:
        x += 1
    return x


def ink(image, background, x0, y0, x1, y1):
    """Width and height of what is drawn over `background` in the rectangle."""
    xs, ys = [], []
    for y in range(y0, y1):
        for x in range(x0, x1):
            if image.at(x, y) != background:
                xs.append(x)
                ys.append(y)
    return (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if xs else (0, 0)


def blobs(image, background, x0, y0, x1, y1):
    """Top and height of each band of rows with something drawn over
    `background` in the rectangle (a line of text each, one under another)."""
    bands, top = [], None
    for y in range(y0, y1 + 1):
        drawn = y < y1 and any(image.at(x, y) != background for x in range(x0, x1))
        if drawn and top is None:
            top = y
        elif not drawn and top is not None:
            bands.append((top, y - top))
            top = None
    return bands


class ScaledDesktop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessary-gui-scale-")
        for rel, text in [("proj/src/main.c", "int alpha;\nint beta = alpha;\n"), ("proj/notes.md", "# Notas\n")]:
            path = os.path.join(self.dir, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        self.displays = [Display(None), Display(144)]
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        for d in self.displays:
            d.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def pictures(self, scale, display):
        """The session's pictures and what was measured in them, in pixels."""
        s = Session(self, display, scale, self.dir)
        self.sessions.append(s)
        k = scale
        got = {"size": s.geometry(), "minimum": s.minimum_size()}
        welcome = s.shot_until("01-welcome", lambda im: im.at(int(100 * k), int(400 * k)) == BAR
                               and im.at(int(700 * k), int(400 * k)) == CODE, "explorer and welcome screen")
        got["explorer"] = explorer_edge(welcome, int(400 * k))
        # The welcome texts, right of the explorer and above the status bar.
        got["welcome text"] = ink(welcome, CODE, int(250 * k), int(30 * k), int(1090 * k), int(690 * k))

        s.click(50, 62 + 18)  # the explorer's second row: src/main.c
        code = s.shot_until("02-file-open", lambda im: im.count(SELECTED, 0, 0, int(200 * k), int(26 * k)) > 50 * k * k,
                            "the file's tab")
        # The code and its line numbers, below the tab strip.
        got["code"] = ink(code, CODE, int(300 * k), int(30 * k), int(1090 * k), int(300 * k))
        # Line numbers 1, 2 and 3: one row apart, each as tall as its digit.
        numbers = blobs(code, GUTTER, int(242 * k), int(30 * k), int(296 * k), int(300 * k))
        self.assertEqual(len(numbers), 3, f"line numbers at scale {scale}: {numbers}")
        got["line numbers"] = (numbers[1][0] - numbers[0][0], numbers[0][1])

        s.chord("ctrl", "p")
        s.xdo("type", "--delay", "40", "not")
        quick = s.shot_until("03-quick-open", lambda im: im.count(BAR, int(300 * k), int(300 * k), int(800 * k),
                                                                  int(420 * k)) > 40000 * k * k,
                             "the quick-open window")
        got["quick open"] = max((b - a for a, b in quick.runs(BAR, int(300 * k), 0, quick.width)), default=0)

        s.chord("Escape")
        s.xdo("type", "--delay", "40", "x")
        s.chord("ctrl", "w")
        s.shot_until("04-close-tab-dialog", lambda im: im.count(BUTTON, int(300 * k), int(250 * k), int(800 * k),
                                                               int(470 * k)) > 1500 * k * k,
                     "the close-tab dialog's buttons")
        print(f"scale {scale}: {got}", file=sys.stderr)
        return got

    def test_at_144_dpi_everything_is_one_and_a_half_times_as_large(self):
        one = self.pictures(1.0, self.displays[0])
        big = self.pictures(SCALE, self.displays[1])
        self.assertEqual(one["size"], (1100, 720))
        self.assertEqual(big["size"], (1650, 1080))
        self.assertEqual(one["minimum"], (640, 400))
        self.assertEqual(big["minimum"], (960, 600))
        self.assertEqual(one["explorer"], 239)  # its edge line in its last column
        self.assertEqual(big["explorer"], 359)
        for what, sides in [("welcome text", ["width", "height"]), ("code", ["width"]),
                            ("line numbers", ["spacing", "height"])]:
            for i, side in enumerate(sides):
                self.assertGreater(one[what][i], 0, what)
                self.assertAlmostEqual(big[what][i] / one[what][i], SCALE, delta=0.08,
                                       msg=f"{what} {side}: {one[what][i]} at 96 DPI, {big[what][i]} at 144")
        self.assertAlmostEqual(big["quick open"] / one["quick open"], SCALE, delta=0.02,
                               msg=f"quick open: {one['quick open']} and {big['quick open']} wide")


if __name__ == "__main__":
    TESSARY_GUI = os.path.abspath(sys.argv.pop(1))
    SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
