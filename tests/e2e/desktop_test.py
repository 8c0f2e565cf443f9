#!/usr/bin/env python3
"""Runs the real desktop program on a private Xvfb display (Mesa's software
OpenGL, no window manager) and drives it with xdotool as a person would:
a whole editing session, the close-tab dialog, and the window's close with
unsaved changes. Saves a screenshot of each main state.

usage: desktop_test.py PATH_TO_TESSARY_GUI SCREENSHOT_DIR
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TESSARY_GUI = None
SHOTS = None

# Colours the window is made of (opaque RGB).
BAR = (35, 40, 50)            # bars, explorer, floating windows
CODE = (43, 48, 59)           # the central area
SELECTED = (64, 84, 122)      # a selected tab or row
BUTTON = (47, 84, 130)        # ImGui's button over the floating window's fill

# Where things are, in window points (the window sits at 0,0 without a
# window manager): the explorer's rows start at y 62, 18 apart.
ROW_Y0, ROW_H = 62, 18
PARKED = (1090, 600)          # a place for the mouse where it hovers nothing


class Display:
    """An Xvfb server of our own on a free display number."""

    def __init__(self, screen="1280x800x24"):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Image:
    """A screenshot's pixels, read back through ImageMagick as PPM."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "ppm:-"], capture_output=True, check=True).stdout
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def count(self, colour, x0, y0, x1, y1):
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.at(x, y) == colour)

    def runs(self, colour, y, x0, x1):
        """Spans [start, end) of `colour` along row y."""
        spans, start = [], None
        for x in range(x0, x1):
            if self.at(x, y) == colour:
                if start is None:
                    start = x
            elif start is not None:
                spans.append((start, x))
                start = None
        if start is not None:
            spans.append((start, x1))
        return spans


def xlib():
    """libX11 with the prototypes the tests call; a display opened with it
    by `open_display`."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    v, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype = v
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ul
    x.XDefaultRootWindow.argtypes = [v]
    x.XInternAtom.restype = ul
    x.XInternAtom.argtypes = [v, ctypes.c_char_p, ctypes.c_int]
    x.XCreateSimpleWindow.restype = ul
    x.XCreateSimpleWindow.argtypes = [v, ul] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ul] * 2
    x.XSetSelectionOwner.argtypes = [v, ul, ul, ul]
    x.XChangeProperty.argtypes = [v, ul, ul, ul, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [v, ul, ctypes.c_int, ctypes.c_long, v]
    x.XClearArea.argtypes = [v, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_int]
    x.XFlush.argtypes = [v]
    x.XSync.argtypes = [v, ctypes.c_int]
    x.XCloseDisplay.argtypes = [v]
    return x


def open_display(x, name):
    dpy = x.XOpenDisplay(name.encode())
    if not dpy:
        raise RuntimeError("cannot open " + name)
    return dpy


def send_wm_delete(display, window):
    """What a window manager sends when the user closes a window."""
    x = xlib()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    dpy = open_display(x, display)
    ev = Event()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    x.XFlush(dpy)
    x.XCloseDisplay(dpy)


def expose(display, window):
    """Tells the window its pixels were lost, as uncovering it would."""
    x = xlib()
    dpy = open_display(x, display)
    x.XClearArea(dpy, window, 0, 0, 0, 0, 1)
    x.XFlush(dpy)
    x.XCloseDisplay(dpy)


class DesktopSession(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessary-gui-e2e-")
        self.proj = os.path.join(self.dir, "proj")
        self.write("src/main.c", "int alpha;\nint beta = alpha;\n")
        self.write("notes.md", "# Notas\n")
        self.write("zeta.txt", "z\r\n")
        self.display = Display()
        self.env = dict(os.environ, DISPLAY=self.display.name, LIBGL_ALWAYS_SOFTWARE="1")
        # Under the sanitizer build the OpenGL driver, unloaded at exit, leaves
        # allocations that LeakSanitizer can pin on no module, so no suppression
        # can name them; leaks of our own are checked by the frame tests.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.proc = None

    def tearDown(self):
        if self.proc:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.proc.stdout.close()
            self.proc.stderr.close()
        self.display.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, rel, text):
        path = os.path.join(self.proj, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode())

    def read(self, rel):
        with open(os.path.join(self.proj, rel), "rb") as f:
            return f.read().decode()

    # --- driving the window -------------------------------------------------

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20)

    def settle(self):
        time.sleep(0.4)

    def start(self, *args):
        self.proc = subprocess.Popen([TESSARY_GUI, *args], cwd=self.dir, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^tessary$"],
                               env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(found.returncode, 0, "no window: " + found.stderr)
        self.window = int(found.stdout.split()[0])
        # Without a window manager the keyboard goes where the pointer is.
        self.xdo("mousemove", *map(str, PARKED))
        self.xdo("windowfocus", "--sync", str(self.window))
        self.settle()

    def chord(self, mod, key):
        self.xdo("keydown", mod, "keydown", key, "keyup", key, "keyup", mod)
        self.settle()

    def key(self, key):
        self.xdo("keydown", key, "keyup", key)
        self.settle()

    def type(self, text):
        self.xdo("type", "--delay", "40", text)
        self.settle()

    def click(self, x, y):
        self.xdo("mousemove", str(x), str(y))
        time.sleep(0.1)
        self.xdo("click", "1")
        time.sleep(0.1)
        self.xdo("mousemove", *map(str, PARKED))
        self.settle()

    def shot(self, name):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name + ".png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)
        return Image(path)

    def shot_until(self, name, ready, what, timeout=15):
        """Screenshots until `ready(image)` holds: the window draws when it
        gets to it, and the machine may be busy."""
        deadline = time.monotonic() + timeout
        while True:
            image = self.shot(name)
            if ready(image):
                return image
            if time.monotonic() > deadline:
                self.fail(f"{name}: {what}")
            time.sleep(0.2)

    def assert_whole(self, image, name):
        """The window redraws only what changed between frames: its picture
        must equal a whole redraw of the same frame, which losing its pixels
        brings about."""
        expose(self.display.name, self.window)
        deadline = time.monotonic() + 5
        while True:
            time.sleep(0.3)
            whole = self.shot(name + "-whole")
            if whole.pixels == image.pixels:
                return
            if time.monotonic() > deadline:
                differ = sum(1 for a, b in zip(whole.pixels[0::3], image.pixels[0::3]) if a != b)
                self.fail(f"{name}: about {differ} pixels differ from a whole redraw")

    def buttons(self, image):
        """Centres of the buttons of the floating dialog in the middle of the window, left to right."""
        for y in range(460, 260, -1):
            spans = [s for s in image.runs(BUTTON, y, 300, 800) if s[1] - s[0] > 20]
            if spans:
                return [((a + b) // 2, y - 8) for a, b in spans]
        return []

    def wait_file(self, rel, expected, timeout=10):
        deadline = time.monotonic() + timeout
        while self.read(rel) != expected and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.read(rel), expected)

    def wait_exit(self):
        try:
            return self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")

    # --- the session --------------------------------------------------------

    def test_session(self):
        self.start("proj")
        self.shot_until("01-welcome-folder-open",
                        lambda im: im.at(100, 400) == BAR and im.at(700, 400) == CODE, "explorer and welcome screen")

        # Rows: src, main.c, notes.md, zeta.txt.
        self.click(50, ROW_Y0 + ROW_H)
        self.shot_until("02-file-open",
                        lambda im: im.count(SELECTED, 0, 0, 200, 26) > 50 and im.count(SELECTED, 0, 50, 240, 100) > 50,
                        "the active tab and its explorer row")

        self.chord("ctrl", "End")
        self.type("// fim")
        self.chord("ctrl", "s")
        self.wait_file("src/main.c", "int alpha;\nint beta = alpha;\n// fim")

        self.chord("ctrl", "p")
        self.type("zeta")
        quick_open = self.shot_until("03-quick-open", lambda im: im.count(BAR, 300, 300, 800, 420) > 40000,
                                     "the quick-open window over the code")
        self.assert_whole(quick_open, "03-quick-open")
        self.key("Return")
        self.type("ab")
        # The second tab, "● zeta.txt", is the selected one; its "✕" follows it.
        modified = self.shot_until("04-file-modified",
                                   lambda im: len(im.runs(SELECTED, 6, 0, 600)) == 1 and im.runs(SELECTED, 6, 0, 600)[0][0] > 40,
                                   "the second tab selected")
        self.assert_whole(modified, "04-file-modified")
        self.click(modified.runs(SELECTED, 6, 0, 600)[0][1] + 12, 13)  # row 6 lies above the glyphs
        dialog = self.shot_until("05-close-tab-dialog", lambda im: len(self.buttons(im)) == 3,
                                 "Salvar e fechar, Descartar, Cancelar")
        self.click(*self.buttons(dialog)[2])  # Cancelar
        self.assert_whole(self.shot_until("06-dialog-cancelled", lambda im: self.buttons(im) == [], "the dialog gone"),
                          "06-dialog-cancelled")

        send_wm_delete(self.display.name, self.window)
        quit_dialog = self.shot_until("07-quit-dialog", lambda im: len(self.buttons(im)) == 2,
                                      "Sair sem salvar, Cancelar")
        self.assertIsNone(self.proc.poll(), "the window closed over unsaved changes")
        self.click(*self.buttons(quit_dialog)[0])  # Sair sem salvar
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.read("zeta.txt"), "z\r\n")
        self.assertEqual(self.read("src/main.c"), "int alpha;\nint beta = alpha;\n// fim")
        self.assertEqual(self.proc.stdout.read(), b"")
        self.assertEqual(self.proc.stderr.read(), b"")

    def test_saving_over_a_file_changed_outside_asks(self):
        self.start("proj/notes.md")
        self.shot_until("08-file-open", lambda im: im.at(700, 400) == CODE, "the code view")
        self.type("x")
        self.write("notes.md", "deles\n")
        self.chord("ctrl", "s")
        dialog = self.shot_until("08-changed-file-dialog", lambda im: len(self.buttons(im)) == 2,
                                 "Sobrescrever, Cancelar")
        self.assertEqual(self.read("notes.md"), "deles\n")
        self.click(*self.buttons(dialog)[0])  # Sobrescrever
        self.wait_file("notes.md", "x# Notas\n")
        self.chord("ctrl", "q")
        self.assertEqual(self.wait_exit(), 0)

    def test_close_without_changes_ends_at_once(self):
        self.start("proj/notes.md")
        send_wm_delete(self.display.name, self.window)
        self.assertEqual(self.wait_exit(), 0)

class OwnerThatNeverAnswers:
    """Takes the clipboard and then reads no request: a program that hung."""

    def __init__(self, display):
        self.x = x = xlib()
        self.dpy = open_display(x, display)
        window = x.XCreateSimpleWindow(self.dpy, x.XDefaultRootWindow(self.dpy), 0, 0, 1, 1, 0, 0, 0)
        x.XSetSelectionOwner(self.dpy, x.XInternAtom(self.dpy, b"CLIPBOARD", 0), window, 0)
        x.XSync(self.dpy, 0)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


class ClipboardSession(DesktopSession):
    """Pasting what another program, or the editor itself, put on the
    clipboard: all of its bytes, NULs too, and never a hang."""

    for _name in [n for n in dir(DesktopSession) if n.startswith("test")]:
        locals()[_name] = None
    del _name

    def setUp(self):
        super().setUp()
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.kill()
            server.wait()
        super().tearDown()

    def raw(self, rel):
        with open(os.path.join(self.proj, rel), "rb") as f:
            return f.read()

    def wait_raw(self, rel, expected, timeout=15):
        deadline = time.monotonic() + timeout
        while self.raw(rel) != expected and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.raw(rel), expected)

    def serve(self, data):
        """Another program (xclip) owns the clipboard with `data`."""
        server = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.servers.append(server)
        server.stdin.write(data)
        server.stdin.close()
        deadline = time.monotonic() + 10
        while True:
            out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env, capture_output=True, timeout=10)
            if out.returncode == 0 and out.stdout == data:
                return
            if time.monotonic() > deadline:
                self.fail("xclip did not take the clipboard")
            time.sleep(0.1)

    def paste_into_new_file(self, data):
        self.write("colado.txt", "")
        self.serve(data)
        self.start("proj/colado.txt")
        self.chord("ctrl", "v")
        self.chord("ctrl", "s")

    def test_another_programs_text_with_a_nul_is_pasted_whole(self):
        self.paste_into_new_file(b"ok\0zz")
        self.wait_raw("colado.txt", b"ok\0zz")
        self.shot("30-pasted-nul")

    def test_a_large_text_comes_whole(self):
        # Over 1 MiB, more than xclip puts in one request: it sends pieces (INCR).
        data = ("linha çã 漢\n" * 40000).encode() + b"\0" + b"fim" * 500000
        self.paste_into_new_file(data)
        self.wait_raw("colado.txt", data)

    def test_our_own_copy_keeps_its_nul(self):
        with open(os.path.join(self.proj, "nul.txt"), "wb") as f:
            f.write(b"ok\0zz")
        self.start("proj/nul.txt")
        self.chord("ctrl", "a")
        self.chord("ctrl", "c")
        self.chord("ctrl", "End")
        self.chord("ctrl", "v")
        self.chord("ctrl", "s")
        self.wait_raw("nul.txt", b"ok\0zzok\0zz")

    def test_an_owner_that_never_answers_does_not_freeze_the_window(self):
        self.write("colado.txt", "")
        self.start("proj/colado.txt")
        hung = OwnerThatNeverAnswers(self.display.name)
        try:
            self.chord("ctrl", "v")
            self.type("x")
            self.chord("ctrl", "s")
            self.wait_file("colado.txt", "x")
        finally:
            hung.close()


class EverydaySession(DesktopSession):
    """Forty tabs, a long quick-open list, every script's letters and a long
    status text, in a workspace whose path is over 110 characters long."""

    # The session's own tests run once, in their own class.
    for _name in [n for n in dir(DesktopSession) if n.startswith("test")]:
        locals()[_name] = None
    del _name

    def setUp(self):
        super().setUp()
        # The project folder deep enough that its path passes 110 characters.
        deep = "cliente-exemplo/repositorio-principal/servicos/autenticacao/modulos/compartilhados/utilitarios/internos/versao-atual/fontes"
        self.proj = os.path.join(self.dir, deep[: max(0, 112 - len(self.dir) - 1)].rstrip("/"))
        for i in range(40):
            self.write(f"arquivo_{i:02d}.txt", f"arquivo {i}\n")
        self.write("escritas.txt", "漢字 かな 한글 ✓ 😀 🦀 e\u0301 (e + U+0301)\n")
        os.symlink("laco.txt", os.path.join(self.proj, "laco.txt"))
        self.write("longo.txt", "".join(f"linha {i}\n" for i in range(3000)))

    def quick_open(self, query):
        self.xdo("keydown", "ctrl", "keydown", "p", "keyup", "p", "keyup", "ctrl")
        time.sleep(0.15)
        self.xdo("type", "--delay", "15", query)
        time.sleep(0.15)
        self.xdo("keydown", "Return", "keyup", "Return")
        time.sleep(0.15)

    def test_everyday(self):
        self.assertGreaterEqual(len(self.proj), 110)
        self.start(self.proj)
        for i in range(40):
            self.quick_open(f"arquivo_{i:02d}")
        # The active tab (the last opened) is the one selected label on the
        # strip's row, whole, left of the arrows at the strip's end.
        tabs = self.shot_until("20-forty-tabs", lambda im: len(im.runs(SELECTED, 6, 0, 1100)) == 1,
                               "the active tab in view")
        start, end = tabs.runs(SELECTED, 6, 0, 1100)[0]
        self.assertGreater(start, 0)
        self.assertGreater(tabs.count(BUTTON, 1000, 0, 1100, 26), 40, "the strip's arrows")
        self.assertLess(end, 1100 - 2 * 20)

        self.chord("ctrl", "p")
        self.type("arquivo")
        for _ in range(25):
            self.xdo("keydown", "Down", "keyup", "Down")
        # The highlighted row (the 26th result) is inside the list.
        self.shot_until("21-quick-open-25-downs", lambda im: im.count(SELECTED, 250, 110, 850, 430) > 500,
                        "the highlighted row in view")
        self.key("Return")
        self.assertIsNone(self.proc.poll())

        self.quick_open("escritas")
        line = self.shot_until("22-every-script", lambda im: im.count(CODE, 300, 28, 700, 46) < 400 * 18 - 300,
                               "the line drawn")
        if os.path.exists("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"):
            # The crab is drawn in its colours: red-orange pixels on its row.
            reds = sum(1 for y in range(28, 46) for x in range(300, 800)
                       if line.at(x, y)[0] > 180 and line.at(x, y)[1] < 120 and line.at(x, y)[2] < 100)
            self.assertGreater(reds, 10, "colour emoji")

        self.quick_open("laco")
        def apart(im):
            left, right = [], []
            for x in range(0, 1100):
                for y in range(702, 718):
                    r, g, b = im.at(x, y)
                    if g - r > 40:
                        right.append(x)
                    elif max(r, g, b) > 90 and abs(g - r) < 20:
                        left.append(x)
            return left and right and max(left) < min(right)
        self.shot_until("23-long-status", apart, "the status texts apart")

        # A drag from line 1 held still below the window keeps scrolling.
        self.quick_open("longo")
        self.xdo("mousemove", "500", "40", "mousedown", "1")
        time.sleep(0.2)
        self.xdo("mousemove", "500", "760")
        time.sleep(0.5)
        gutter = lambda im: bytes(im.pixels[(y * im.width + x) * 3] for y in range(30, 690) for x in range(240, 300))
        first = gutter(self.shot("24-drag-held-a"))
        time.sleep(0.6)
        second = gutter(self.shot("24-drag-held-b"))
        self.xdo("mouseup", "1")
        self.assertNotEqual(first, second, "the view stopped scrolling while the drag was held")
        time.sleep(0.3)
        released = gutter(self.shot("24-drag-released-a"))
        time.sleep(0.5)
        self.assertEqual(released, gutter(self.shot("24-drag-released-b")), "scrolling went on after the release")
        self.assertIsNone(self.proc.poll())


if __name__ == "__main__":
    TESSARY_GUI = os.path.abspath(sys.argv.pop(1))
    SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
