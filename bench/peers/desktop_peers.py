#!/usr/bin/env python3
"""desktop_peers.py - measure desktop (X11) text editors side by side on the
same file, as peers.py does for terminal editors.

Needs (Debian): xvfb and xdotool (libX11 comes with them), the peers
themselves (gedit geany mousepad kate), and openbox only for --wm openbox.
The harness calls neither ImageMagick nor the x11-utils tools; they help to
look at its --shots PNGs and at windows by hand.

Every run (one per editor, file and rep) gets a fresh Xvfb server (screen
1280x800x24 on a free display number, which Xvfb picks itself through
-displayfd), a fresh $HOME (with XDG_RUNTIME_DIR and TMPDIR inside it), no
session bus and, unless --wm is given, no window manager: after the open the
harness gives the editor's window the input focus itself (xdotool
windowfocus; with --wm, xdotool windowactivate, and the manager's frame
adds a title bar).  The screen is read with XGetImage on the root window through
libX11 (ctypes): the same picture as `import -window root`, at about 4 ms a
grab, with no process started per grab.  Keys are sent with xdotool (XTest,
to the focused window): one `xdotool key --delay 20 k1 k2 ...` for a series,
so every key is its own press and release, 20 ms apart.

Per run:
  a. open   - wall time from exec until the screen shows the file (see
              "Shown" below); the editor's CPU time (utime+stime of
              /proc/PID/stat, all its threads) and VmRSS at that moment; the
              same once idle, and the time until idle.  Then the editor's
              main window is moved and sized to fill the screen (--geometry;
              each editor opens at its own default size) and focused.
  b. typing at the end: END keys, wait until idle, 200 single characters 20
              ms apart, wait until idle; CPU ms per key, RSS after, and the
              time from the last key press to the last change of screen or
              CPU ticks (polling starts when xdotool exits, so its floor is
              one key interval; a caret blink or a deferred job inside the
              quiet window lengthens it).
  c. the same at the start of the file (START keys).
  d. scrolling: TOP keys (default START), wait until idle, Page_Down x100
              20 ms apart, wait until idle; CPU ms per Page_Down.
  e. idle: CPU used over 2 s with no input, and how often the screen changed
              meanwhile (a blinking caret changes it a few times; an editor
              that redraws all the time shows here).
  Then the QUIT keys if any were given, and in any case the editor is ended
  by its pid (the peers would ask whether to save); any other process that
  carries this run's marker in its environment (helpers the editor started)
  is ended by its pid too, then Xvfb by its pid.  Files that appeared next to
  the input during the run and carry its name (swap files) are removed, and
  the input is checked to be unchanged.

"Idle" means: neither the screen nor the editor's CPU ticks changed for
--quiet ms (default 300).  A caret that blinks every 400 ms or more leaves
such gaps.

Shown: before the reps, each editor opens an empty file with the same name
(in a folder of its own) once per input; its settled screen E is the empty
window.  While the real file opens every distinct screen is kept (as the
pixel rows that changed), and S is the screen once idle.  The edges of a
pixel row are its pixels that differ from their left neighbour: glyphs give
many, whatever their colour; a plain strip (a gutter, a bar, a panel) gives
two, whatever its width.  The text edges of a row of a screen F are its
edges less those of the same row of E (not below 0).  F shows the file once
the text edges that S has and F lacks, and those that F has beyond S's, both
summed over the rows, are each at most --shown-tol (default 0.25) of all of
S's text edges: the file's text stands in the same rows as once settled, in
any colours (a first paint before highlighting counts) and wherever a gutter
pushes it sideways.  A window not yet mapped (black) or still empty (like E)
lacks them all.  "First paint" is the first screen that differs from the
bare root at all; "final look" the first screen that differs from S in at
most --shown-tol times as many pixels as E does (highlighting done).
Without a usable E (its run failed, or S adds few edges to it) the time of
the last screen change before idle is used and the run says so.

Text colours: among the pixels in which S differs from E (the file's text,
line numbers, scroll bar), the saturated ones are put into 12 hue bins and
the others (black, greys) into one more; a hue bin counts with at least 0.5%
of those pixels, the other one with 5%.  Two or more means the first screen
is syntax-highlighted (black text with one hue counts; two greys alone do
not).

Key strings (--end/--start/--top/--quit): whitespace-separated xdotool key
sequences (ctrl+End, Page_Down, Escape, ctrl+q), KEY_GAP ms apart; a token @N
waits N ms.

Examples:
  python3 desktop_peers.py                          # all table entries,
                                                    # inputs/big8m.c + big1m.c
  python3 desktop_peers.py --only gedit --reps 1 --files inputs/big1m.c \\
      --shots shots
  python3 desktop_peers.py --only tessary-gui --editor tessary-gui \\
      --cmd 'path/to/tessary-gui {file}' --end ctrl+End --start ctrl+Home
"""
import argparse
import array
import ctypes
import json
import os
import select
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))  # the repository: tessary-gui is build/tessary-gui
SCREEN_W, SCREEN_H = 1280, 800
CLK_TCK = os.sysconf("SC_CLK_TCK")
KEY_GAP = 0.08          # seconds between key tokens of a key string
POLL = 0.010            # seconds between screen grabs while waiting
TYPED = ("the quick brown fox jumps over the lazy dog " * 5)[:194] + "qwkzjx"
N_PAGEDOWN = 100
KEY_INTERVAL = 0.020
IDLE_SPAN = 2.0         # seconds of the idle measurement
IDLE_POLL = 0.050       # screen grabs during it (fewer, to disturb less)
FRAME_CAP = 512 << 20   # bytes of changed rows kept per open phase
RUN_MARK = "DESKTOP_PEERS_RUN"

# One entry per editor.  cmd: shell command, {file} is replaced by the quoted
# path.  end/start: keys that put the caret at the end/start of the file,
# ready to type (the files end with a newline: geany and kate show an empty
# last line after it and Ctrl+End lands there, gedit shows none and lands at
# the end of the last line).  top: keys to go to the start for paging (default:
# start).  quit: keys that quit without saving; empty = end the pid.
# home: files written into the fresh $HOME before the start.  notes: what is
# not the editor's plain default, and what the first screen shows.
EDITORS = {
    "gedit": dict(
        cmd="gedit {file}", end="ctrl+End", start="ctrl+Home", quit="",
        notes="defaults (C highlighting chosen by the .c name; no session "
              "bus, so settings are not saved and nothing else is reused)"),
    "geany": dict(
        cmd="geany {file}", end="ctrl+End", start="ctrl+Home", quit="",
        notes="defaults (symbol sidebar and message window shown, word "
              "autocompletion on while typing)"),
    "mousepad": dict(
        cmd="mousepad {file}", end="ctrl+End", start="ctrl+Home", quit="",
        notes="defaults (run as root it shows a warning bar)"),
    "kate": dict(
        cmd="kate {file}", end="ctrl+End", start="ctrl+Home", quit="",
        home={".local/share/kate/anonymous.katesession":
              "[Kate Plugins]\nlspclientplugin=false\n"},
        notes="defaults but the LSP client plugin off (in the anonymous "
              "session): with a language server installed it opens a dialog "
              "asking whether to start it, which takes the keys"),
    "tessary-gui": dict(
        cmd=shlex.quote(os.path.join(TOP, "build", "tessary-gui")) + " {file}",
        end="ctrl+End", start="ctrl+Home", quit="",
        notes="defaults (nothing is stored between runs)"),
}


# ---------------------------------------------------------------- X11 -----
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def load_xlib():
    x = ctypes.CDLL("libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = vp, [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [vp]
    x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = ul, [vp]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ul, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                             ctypes.POINTER(ctypes.POINTER(ul)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.POINTER(XWindowAttributes)]
    x.XInternAtom.restype, x.XInternAtom.argtypes = ul, [vp, ctypes.c_char_p, ctypes.c_int]
    x.XGetWindowProperty.argtypes = [
        vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul,
        ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul),
        ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [vp]
    x.XSync.argtypes = [vp, ctypes.c_int]
    return x


XLIB = None
# A window can vanish between listing it and asking about it; Xlib's default
# handler would end the harness for that BadWindow.
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                   ctypes.c_void_p)(lambda d, e: 0)


class XScreen:
    """One connection to the test display: screen grabs and window lists."""

    def __init__(self, name):
        global XLIB
        if XLIB is None:
            XLIB = load_xlib()
            XLIB.XSetErrorHandler(X_ERROR_HANDLER)
        self.x = XLIB
        self.dpy = self.x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {name}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.pid_atom = self.x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def grab(self):
        """The whole screen as BGRX bytes, SCREEN_W * 4 bytes a row."""
        im = self.x.XGetImage(self.dpy, self.root, 0, 0, SCREEN_W, SCREEN_H,
                              0xFFFFFFFF, 2)        # AllPlanes, ZPixmap
        if not im:
            raise RuntimeError("XGetImage failed")
        c = im.contents
        if c.bits_per_pixel != 32 or c.bytes_per_line != SCREEN_W * 4:
            self.x.XDestroyImage(im)
            raise RuntimeError(f"unexpected image layout {c.bits_per_pixel} bpp")
        data = ctypes.string_at(c.data, c.bytes_per_line * c.height)
        self.x.XDestroyImage(im)
        return data

    def _children(self, win):
        r, p = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, win, ctypes.byref(r), ctypes.byref(p),
                                 ctypes.byref(kids), ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.x.XFree(kids)
        return out

    def _pid(self, win):
        t, f = ctypes.c_ulong(), ctypes.c_int()
        n, after, prop = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        ok = self.x.XGetWindowProperty(
            self.dpy, win, self.pid_atom, 0, 1, 0, 6,   # XA_CARDINAL
            ctypes.byref(t), ctypes.byref(f), ctypes.byref(n),
            ctypes.byref(after), ctypes.byref(prop))
        pid = None
        if ok == 0 and prop.value and n.value == 1 and f.value == 32:
            pid = ctypes.cast(prop, ctypes.POINTER(ctypes.c_ulong))[0]
        if prop.value:
            self.x.XFree(prop)
        return pid

    def windows(self):
        """Viewable top-level windows: [(wid, x, y, w, h, pid, client)],
        client being the window that names the pid (_NET_WM_PID).  Without a
        window manager that is the top-level window itself; with one the
        top-level is the manager's frame and the client is below it."""
        self.x.XSync(self.dpy, 0)
        out = []
        for top in self._children(self.root):
            a = XWindowAttributes()
            if not self.x.XGetWindowAttributes(self.dpy, top, ctypes.byref(a)):
                continue
            if a.map_state != 2 or a.width < 2 or a.height < 2:   # IsViewable
                continue
            client, pid, todo = top, self._pid(top), [(top, 0)]
            while pid is None and todo:
                win, depth = todo.pop()
                for kid in self._children(win):
                    pid = self._pid(kid)
                    if pid is not None:
                        client = kid
                        break
                    if depth < 2:
                        todo.append((kid, depth + 1))
            out.append((top, a.x, a.y, a.width, a.height, pid, client))
        return out

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None


def start_xvfb(log):
    """Start Xvfb on a display number it chooses; returns (proc, ':N')."""
    r, w = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0",
         f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
        pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
        start_new_session=True)
    os.close(w)
    data, t_end = b"", time.monotonic() + 30
    try:
        while not data.endswith(b"\n") and time.monotonic() < t_end:
            ready, _, _ = select.select([r], [], [], 0.5)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                data += chunk
    finally:
        os.close(r)
    if not data.strip().isdigit():
        end_process(proc)
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + data.strip().decode()


def xdotool(display, *args, timeout=30):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=timeout)


def keysym(ch):
    return "space" if ch == " " else ch


# ---------------------------------------------------------------- pixels ---
STRIDE = SCREEN_W * 4
NONZERO = bytes([0] + [1] * 255)


def rows_of(frame):
    return [frame[i:i + STRIDE] for i in range(0, len(frame), STRIDE)]


def pixel_diff(a, b):
    """Number of pixels (BGRX, X ignored) in which a and b differ."""
    if a == b:
        return 0
    x = (int.from_bytes(a, "little") ^ int.from_bytes(b, "little")).to_bytes(
        len(a), "little").translate(NONZERO)
    return (int.from_bytes(x[0::4], "little") | int.from_bytes(x[1::4], "little")
            | int.from_bytes(x[2::4], "little")).bit_count()


class Frames:
    """The distinct screens of a phase, kept as the rows that changed."""

    def __init__(self, first):
        self.base = rows_of(first)
        self.prev = self.base
        self.log = []            # (time, index into the samples, {row: bytes})
        self.timeline = []       # (time, missing, extra, pixel distance)
        self.size = 0
        self.truncated = None

    def add(self, t, frame, sample):
        rows = rows_of(frame)
        changed = {y: r for y, (r, p) in enumerate(zip(rows, self.prev)) if r != p}
        self.prev = rows
        if self.truncated is not None:
            return
        self.size += len(changed) * STRIDE
        if self.size > FRAME_CAP:
            self.truncated = t
            return
        self.log.append((t, sample, changed))

    def screen(self, entry):
        """The whole screen as it was at a log entry."""
        rows = list(self.base)
        for e in self.log:
            for y, r in e[2].items():
                rows[y] = r
            if e is entry:
                break
        return b"".join(rows)


def edges(row):
    """Pixels of a row that differ from their left neighbour: glyphs make
    many, a plain strip (gutter, bar, panel) two, whatever its width."""
    return pixel_diff(row[4:], row[:-4])


def find_shown(frames, empty, settled, tol):
    """(first paint, shown, final look) as log entries, see the module doc.
    shown and final look are None when E is of no use here."""
    first = frames.log[0] if frames.log else None
    if empty is None:
        return first, None, None
    e_rows, s_rows = rows_of(empty), rows_of(settled)
    e_edges = [edges(r) for r in e_rows]
    text = [max(0, edges(r) - e) for r, e in zip(s_rows, e_edges)]
    total = sum(text)
    far = sum(pixel_diff(a, b) for a, b in zip(s_rows, e_rows))
    if total < 1000:
        return first, None, None
    rows = list(frames.base)
    f = [max(0, edges(r) - e) for r, e in zip(rows, e_edges)]
    x = [pixel_diff(r, s) for r, s in zip(rows, s_rows)]
    xs = sum(x)
    shown = final = None
    frames.timeline = []
    for entry in frames.log:
        for y, r in entry[2].items():
            f[y] = max(0, edges(r) - e_edges[y])
            nx = pixel_diff(r, s_rows[y])
            xs += nx - x[y]
            x[y] = nx
        missing = sum(max(0, b - a) for a, b in zip(f, text)) / total
        extra = sum(max(0, a - b) for a, b in zip(f, text)) / total
        frames.timeline.append((entry[0], round(missing, 3), round(extra, 3),
                                round(xs / far, 3)))
        if shown is None and missing <= tol and extra <= tol:
            shown = entry
        if final is None and xs <= tol * far:
            final = entry
    return first, shown, final


def text_colours(empty, settled):
    """Colours of the pixels in which settled differs from empty: saturated
    ones in 12 hue bins, the rest (black, greys) as one more class.  A hue
    bin counts with >= 0.5% of those pixels, the rest with >= 5%."""
    bins, plain, n = [0] * 12, 0, 0
    for e, s in zip(rows_of(empty), rows_of(settled)):
        if e == s:
            continue
        for pe, ps in zip(array.array("I", e), array.array("I", s)):
            if (pe ^ ps) & 0xFFFFFF == 0:
                continue
            n += 1
            b, g, r = ps & 255, (ps >> 8) & 255, (ps >> 16) & 255
            hi, lo = max(r, g, b), min(r, g, b)
            if hi - lo < 48:
                plain += 1
                continue
            if hi == r:
                h = ((g - b) / (hi - lo)) % 6
            elif hi == g:
                h = (b - r) / (hi - lo) + 2
            else:
                h = (r - g) / (hi - lo) + 4
            bins[int(h * 2) % 12] += 1
    hues = sum(1 for c in bins if n and c >= 0.005 * n)
    return {"colours": hues + (1 if n and plain >= 0.05 * n else 0),
            "hues": hues, "diff_pixels": n, "unsaturated": plain, "bins": bins}


def write_png(path, frame):
    raw = bytearray()
    for row in rows_of(frame):
        rgb = bytearray(SCREEN_W * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        raw += b"\0" + rgb

    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data
                + zlib.crc32(kind + data).to_bytes(4, "big"))
    ihdr = (SCREEN_W.to_bytes(4, "big") + SCREEN_H.to_bytes(4, "big")
            + bytes([8, 2, 0, 0, 0]))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- /proc ---
def cpu_ticks(pid):
    """utime+stime of the whole process (all threads), in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12])


def ticks_ms(ticks):
    return ticks * 1000 / CLK_TCK


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


def threads(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return None


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def marked_pids(mark):
    """Processes whose environment holds this NAME=VALUE entry."""
    want, out = mark.encode(), []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/environ", "rb") as f:
                if want in f.read().split(b"\0"):
                    out.append(int(d))
        except OSError:
            pass
    return out


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def end_process(proc_or_pid, grace=5.0):
    """SIGTERM, then SIGKILL after `grace` s; one pid only."""
    proc = proc_or_pid if isinstance(proc_or_pid, subprocess.Popen) else None
    pid = proc.pid if proc else proc_or_pid
    if proc and proc.poll() is not None:
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    t_end = time.monotonic() + grace
    while time.monotonic() < t_end:
        if (proc.poll() is not None) if proc else not alive(pid):
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if proc:
        proc.wait()


def cpu_busy_sample():
    """(busy, total) jiffies of the whole machine from /proc/stat."""
    with open("/proc/stat") as f:
        v = [int(x) for x in f.readline().split()[1:]]
    idle = v[3] + v[4]
    return sum(v) - idle, sum(v)


def wait_for_quiet(max_busy, max_wait, window=2.0):
    """Wait until the whole machine was at most max_busy % busy over the
    last `window` s (other jobs), or max_wait s passed.  Returns
    (busy % of the last window, seconds waited)."""
    t0 = time.time()
    while True:
        a = cpu_busy_sample()
        time.sleep(window)
        b = cpu_busy_sample()
        busy = 100 * (b[0] - a[0]) / max(1, b[1] - a[1])
        if busy <= max_busy or time.time() - t0 >= max_wait:
            return busy, time.time() - t0


def loadavg():
    with open("/proc/loadavg") as f:
        return [float(x) for x in f.read().split()[:3]]


def tail(path, n=15):
    try:
        with open(path, errors="replace") as f:
            return f.read().splitlines()[-n:]
    except OSError:
        return []


# ------------------------------------------------------------ measuring ---
class Run:
    serial = 0

    def __init__(self, name, ed, path, args, empty=None, shots=None):
        self.name, self.ed, self.path, self.args = name, ed, path, args
        self.empty = empty          # settled screen of the empty-file run
        self.shots = shots          # file name prefix for PNGs, or None
        self.quiet = args.quiet / 1000
        self.pid = self.proc = None
        self.settled = None         # the screen once idle after the open

    # -- screen and CPU ----------------------------------------------------
    def sample(self):
        self.check_alive()
        return cpu_ticks(self.pid), rss_mib(self.pid)

    def check_alive(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"the editor exited ({self.proc.returncode}): "
                               + " | ".join(tail(self.log_path, 5)))

    def wait_idle(self, timeout):
        """Wait until screen and CPU ticks are unchanged for self.quiet s.
        Returns (perf_counter time of the last change seen, idle reached?,
        the screen then)."""
        t0 = t_change = time.perf_counter()
        frame, (ticks, _) = self.scr.grab(), self.sample()
        while True:
            time.sleep(POLL)
            now = time.perf_counter()
            f, (tk, _) = self.scr.grab(), self.sample()
            if f != frame or tk != ticks:
                frame, ticks, t_change = f, tk, now
            elif now - t_change >= self.quiet:
                return t_change, True, frame
            if now - t0 > timeout:
                return t_change, False, frame

    def keys(self, keys_text):
        """A key string: xdotool key sequences KEY_GAP apart, @N waits."""
        for tok in keys_text.split():
            if tok.startswith("@") and tok[1:].isdigit():
                time.sleep(int(tok[1:]) / 1000)
            else:
                r = xdotool(self.display, "key", "--delay", "0", tok)
                if r.returncode:
                    raise RuntimeError(f"xdotool key {tok}: {r.stderr.strip()}")
                time.sleep(KEY_GAP)

    def series(self, keysyms):
        """Send keysyms KEY_INTERVAL apart in one xdotool; returns (time
        just before the start, time of the last key press).  xdotool sleeps
        half the delay after each press and after each release, so the last
        press is one interval before it exits."""
        t_first = time.perf_counter()
        r = xdotool(self.display, "key", "--delay", str(round(KEY_INTERVAL * 1000)),
                    *keysyms, timeout=60 + len(keysyms) * KEY_INTERVAL * 5)
        t_exit = time.perf_counter()
        if r.returncode:
            raise RuntimeError(f"xdotool key series: {r.stderr.strip()}")
        return t_first, t_exit - KEY_INTERVAL

    def shot(self, label, frame):
        if self.shots:
            write_png(f"{self.shots}-{label}.png", frame)

    # -- phases ------------------------------------------------------------
    def measure_open(self, res, t0, root):
        """Poll from exec until idle; keep every distinct screen."""
        args = self.args
        frames, samples = Frames(root), []
        last, ticks, t_change, mapped = root, None, t0, False
        while True:
            f = self.scr.grab()
            now = time.perf_counter()
            tk, rss = self.sample()
            samples.append((now, tk, rss))
            if f != last:
                frames.add(now, f, len(samples) - 1)
                last, t_change, mapped = f, now, True
            if tk != ticks:
                ticks, t_change = tk, now
            if mapped and now - t_change >= self.quiet:
                idle = True
                break
            if now - t0 > args.timeout:
                idle = False
                break
            time.sleep(POLL)
        settled = last
        if not mapped:
            raise RuntimeError("nothing was drawn within the timeout")
        first, shown, final = find_shown(frames, self.empty, settled, args.shown_tol)
        if shown is None:
            # the time the settled screen first appeared
            shown = frames.log[-1] if frames.log else first
            res["shown_by"] = "last screen change"
        else:
            res["shown_by"] = "empty-window reference"
        t_s, i_s = shown[0], shown[1]
        res.update(
            open_wall_ms=(t_s - t0) * 1000,
            open_cpu_ms=ticks_ms(samples[i_s][1]), open_rss_mib=samples[i_s][2],
            open_first_paint_ms=(first[0] - t0) * 1000,
            open_final_look_ms=None if final is None else (final[0] - t0) * 1000,
            open_idle_wall_ms=(t_change - t0) * 1000, open_idle_ok=idle,
            open_idle_cpu_ms=ticks_ms(ticks), open_idle_rss_mib=rss_mib(self.pid),
            open_threads=threads(self.pid), open_distinct_screens=len(frames.log),
            open_frames_truncated_at_ms=None if frames.truncated is None
            else (frames.truncated - t0) * 1000)
        # per distinct screen: ms, missing and extra text edges, pixels
        # differing from S relative to those in which E differs from S
        res["open_timeline"] = [(round((t - t0) * 1000), *v)
                                for t, *v in frames.timeline]
        if self.empty is not None:
            res["text_colours"] = text_colours(self.empty, settled)
        self.shot("open", settled)
        if self.shots:
            for label, entry in (("first", first), ("shown", shown),
                                 ("final", final)):
                if entry is not None:
                    self.shot(f"open-{label}", frames.screen(entry))
        return settled

    def find_window(self, res):
        """The editor's main window: the largest viewable one that names its
        pid (_NET_WM_PID), else the largest viewable one."""
        wins = self.scr.windows()
        pool = [w for w in wins if w[5] == self.pid] or wins
        if not pool:
            raise RuntimeError("no window is mapped")
        top, x, y, w, h, _, client = max(pool, key=lambda v: v[3] * v[4])
        res["windows_at_open"] = len(wins)
        res["window_at_open"] = f"{w}x{h}+{x}+{y}"
        return top, client, x, y, w, h

    def place_window(self, res, top, client, x, y, w, h):
        """Fill the screen with the window (--geometry) and focus it.  With
        a window manager the requests go to the client window and the
        manager decides (its frame adds a title bar)."""
        geo = self.args.geometry
        if geo != "none":
            size, gx, gy = geo.split("+")
            gw, gh = size.split("x")
            if (w, h) != (int(gw), int(gh)):
                xdotool(self.display, "windowsize", str(client), gw, gh)
            if (x, y) != (int(gx), int(gy)):
                xdotool(self.display, "windowmove", str(client), gx, gy)
        how = "windowactivate" if self.args.wm else "windowfocus"
        r = xdotool(self.display, how, "--sync", str(client), timeout=10)
        if r.returncode:
            raise RuntimeError(f"xdotool {how}: {r.stderr.strip()}")
        _, idle, _ = self.wait_idle(self.args.timeout)
        for v in self.scr.windows():
            if v[0] == top:
                res["window"] = f"{v[3]}x{v[4]}+{v[1]}+{v[2]}"
        res["placed_idle_ok"] = idle
        res["placed_cpu_ms"] = ticks_ms(cpu_ticks(self.pid))

    def measure_typing(self, keys, label):
        self.keys(keys)
        _, idle0, before = self.wait_idle(self.args.timeout)
        cpu0 = cpu_ticks(self.pid)
        t_first, t_last = self.series([keysym(c) for c in TYPED])
        t_settled, idle1, after = self.wait_idle(self.args.timeout)
        cpu1 = cpu_ticks(self.pid)
        self.shot(label, after)
        return {
            f"{label}_cpu_ms_per_key": ticks_ms(cpu1 - cpu0) / len(TYPED),
            f"{label}_last_key_to_idle_ms": max(0.0, t_settled - t_last) * 1000,
            f"{label}_send_ms": (t_last - t_first) * 1000,
            f"{label}_rss_mib": rss_mib(self.pid),
            f"{label}_changed": before != after,
            f"{label}_idle_before": idle0, f"{label}_idle_after": idle1,
        }

    def measure_scroll(self, keys):
        self.keys(keys)
        _, idle0, before = self.wait_idle(self.args.timeout)
        cpu0 = cpu_ticks(self.pid)
        t_first, t_last = self.series([self.ed.get("pagedown") or "Page_Down"]
                                      * N_PAGEDOWN)
        t_settled, idle1, after = self.wait_idle(self.args.timeout)
        cpu1 = cpu_ticks(self.pid)
        self.shot("pgdn", after)
        return {
            "pgdn_cpu_ms_per_key": ticks_ms(cpu1 - cpu0) / N_PAGEDOWN,
            "pgdn_last_key_to_idle_ms": max(0.0, t_settled - t_last) * 1000,
            "pgdn_rss_mib": rss_mib(self.pid),
            "pgdn_moved": before != after,
            "pgdn_idle_before": idle0, "pgdn_idle_after": idle1,
        }

    def measure_idle(self):
        frame, cpu0, changes = self.scr.grab(), cpu_ticks(self.pid), 0
        t_end = time.perf_counter() + IDLE_SPAN
        while time.perf_counter() < t_end:
            time.sleep(IDLE_POLL)
            f = self.scr.grab()
            if f != frame:
                frame, changes = f, changes + 1
        cpu1 = cpu_ticks(self.pid)
        return {"idle_cpu_ms": ticks_ms(cpu1 - cpu0), "idle_screen_changes": changes}

    # -- one run -----------------------------------------------------------
    def run(self, phases=True):
        args, ed = self.args, self.ed
        Run.serial += 1
        mark = f"{os.getpid()}-{Run.serial}"
        folder = os.path.dirname(self.path)
        base = os.path.basename(self.path)
        st0 = os.stat(self.path)
        before = set(os.listdir(folder))
        home = tempfile.mkdtemp(prefix="desktop-peers-home-")
        for d in (".run", ".tmp"):
            os.mkdir(os.path.join(home, d), 0o700)
        for rel, text in (ed.get("home") or {}).items():
            p = os.path.join(home, rel)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "w") as f:
                f.write(text)
        self.log_path = os.path.join(home, ".editor.log")
        res = {"editor": self.name, "file": self.path, "size": st0.st_size,
               "load_before": loadavg()}
        busy0 = cpu_busy_sample()
        xlog = open(os.path.join(home, ".xvfb.log"), "w")
        xvfb = wm = proc = None
        self.scr = None
        try:
            xvfb, self.display = start_xvfb(xlog)
            res["display"] = self.display
            env = {"HOME": home, "PATH": os.environ.get("PATH", ""),
                   "LANG": "C.UTF-8", "DISPLAY": self.display,
                   "XDG_RUNTIME_DIR": os.path.join(home, ".run"),
                   "TMPDIR": os.path.join(home, ".tmp")}
            self.scr = XScreen(self.display)
            if args.wm:
                wm = subprocess.Popen(shlex.split(args.wm), env=env, cwd=home,
                                      stdout=xlog, stderr=xlog,
                                      start_new_session=True)
                time.sleep(1.0)
            root = self.scr.grab()
            env[RUN_MARK] = mark
            cmdline = ed["cmd"].format(file=shlex.quote(self.path))
            with open(self.log_path, "w") as log:
                t0 = time.perf_counter()
                proc = subprocess.Popen(["sh", "-c", "exec " + cmdline], env=env,
                                        cwd=home, stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=log,
                                        start_new_session=True)
            self.proc, self.pid = proc, proc.pid
            res["pid"] = self.pid
            self.settled = self.measure_open(res, t0, root)
            res["comm"] = comm(self.pid)
            win = self.find_window(res)
            if phases:
                self.place_window(res, *win)
                res.update(self.measure_typing(ed["end"], "end"))
                res.update(self.measure_typing(ed["start"], "start"))
                res.update(self.measure_scroll(ed.get("top") or ed["start"]))
                res.update(self.measure_idle())
                res["rss_final_mib"] = rss_mib(self.pid)
                res["cpu_final_ms"] = ticks_ms(cpu_ticks(self.pid))
            if phases and ed.get("quit"):
                self.keys(ed["quit"])
                t_end = time.perf_counter() + 10
                while proc.poll() is None and time.perf_counter() < t_end:
                    time.sleep(0.05)
                res["quit_ok"] = proc.poll() is not None
        except Exception as e:          # keep going with the other runs
            res["error"] = f"{type(e).__name__}: {e}"
            res["editor_log"] = tail(self.log_path)
            if self.scr is not None and self.shots:
                try:
                    self.shot("error", self.scr.grab())
                except Exception:
                    pass
        finally:
            if proc is not None:
                end_process(proc)
            res["strays"], res["stray_cpu_ms"] = [], 0.0
            for p in marked_pids(f"{RUN_MARK}={mark}"):
                if alive(p):
                    res["strays"].append(comm(p))
                    try:
                        res["stray_cpu_ms"] += ticks_ms(cpu_ticks(p))
                    except OSError:
                        pass
                    end_process(p)
            if self.scr is not None:
                self.scr.close()
            if wm is not None:
                end_process(wm)
            if xvfb is not None:
                end_process(xvfb)
            xlog.close()
            shutil.rmtree(home, ignore_errors=True)
            for n in sorted(set(os.listdir(folder)) - before):
                if base in n:
                    res.setdefault("removed_next_to_input", []).append(n)
                    p = os.path.join(folder, n)
                    if os.path.isdir(p) and not os.path.islink(p):
                        shutil.rmtree(p, ignore_errors=True)
                    else:
                        os.unlink(p)
            st1 = os.stat(self.path)
            res["input_unchanged"] = (st1.st_size, st1.st_mtime_ns) == \
                (st0.st_size, st0.st_mtime_ns)
        res["load_after"] = loadavg()
        busy1 = cpu_busy_sample()
        # whole machine, all cores, this run's editor, Xvfb and harness included
        res["machine_busy_pct"] = 100 * (busy1[0] - busy0[0]) / max(1, busy1[1] - busy0[1])
        return res


def empty_reference(name, ed, path, args):
    """Settled screen of the editor on an empty file with the same name."""
    folder = tempfile.mkdtemp(prefix="desktop-peers-empty-")
    try:
        empty = os.path.join(folder, os.path.basename(path))
        open(empty, "w").close()
        run = Run(name, ed, empty, args)
        r = run.run(phases=False)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if r.get("error") or not r.get("open_idle_ok"):
        return None, r
    return run.settled, r


# ------------------------------------------------------------ report ------
COLUMNS = [  # (key, header, format)
    ("open_wall_ms", "open wall ms", "{:.0f}"),
    ("open_cpu_ms", "open CPU ms", "{:.0f}"),
    ("open_rss_mib", "RSS MiB after open", "{:.0f}"),
    ("open_idle_wall_ms", "open until idle ms", "{:.0f}"),
    ("open_idle_cpu_ms", "CPU ms until idle", "{:.0f}"),
    ("open_idle_rss_mib", "RSS MiB once idle", "{:.0f}"),
    ("end_cpu_ms_per_key", "CPU ms/key at end", "{:.2f}"),
    ("start_cpu_ms_per_key", "CPU ms/key at start", "{:.2f}"),
    ("pgdn_cpu_ms_per_key", "CPU ms per Page_Down", "{:.2f}"),
    ("start_rss_mib", "RSS MiB after typing", "{:.0f}"),
    ("idle_cpu_ms", "idle CPU ms in 2 s", "{:.0f}"),
]
EXTRA = [
    ("open_first_paint_ms", "first paint ms", "{:.0f}"),
    ("open_final_look_ms", "final look ms", "{:.0f}"),
    ("end_last_key_to_idle_ms", "last key to idle ms (end)", "{:.0f}"),
    ("start_last_key_to_idle_ms", "last key to idle ms (start)", "{:.0f}"),
    ("pgdn_last_key_to_idle_ms", "last Page_Down to idle ms", "{:.0f}"),
    ("end_rss_mib", "RSS MiB after typing at end", "{:.0f}"),
    ("idle_screen_changes", "screen changes in idle 2 s", "{:.0f}"),
    ("open_threads", "threads after open", "{:.0f}"),
]
EMPTY_COLUMNS = [
    ("open_first_paint_ms", "first paint ms", "{:.0f}"),
    ("open_idle_wall_ms", "until idle ms", "{:.0f}"),
    ("open_idle_cpu_ms", "CPU ms until idle", "{:.0f}"),
    ("open_idle_rss_mib", "RSS MiB once idle", "{:.0f}"),
]


def human_size(n):
    return f"{n / 1048576:g} MiB" if n % 1048576 == 0 else f"{n} B"


def values_of(runs, key):
    return [r[key] for r in runs if isinstance(r.get(key), (int, float))
            and not isinstance(r.get(key), bool)]


def table(results, columns, reps, ranges=True):
    groups = {}
    for r in results:
        groups.setdefault((r["editor"], r["size"]), []).append(r)
    head = "| editor | file | " + " | ".join(h for _, h, _ in columns) + " |"
    lines = [head, "|" + "---|" * (len(columns) + 2)]
    for (name, size), runs in sorted(groups.items(), key=lambda kv: (-kv[0][1], kv[0][0])):
        cells = []
        for key, _, fmt in columns:
            vals = values_of(runs, key)
            if not vals:
                cells.append("-")
                continue
            cell = fmt.format(statistics.median(vals))
            if ranges and len(vals) > 1:
                cell += f" ({fmt.format(min(vals))}–{fmt.format(max(vals))})"
            if len(vals) < reps:
                cell += f" (n={len(vals)})"
            cells.append(cell)
        lines.append(f"| {name} | {human_size(size)} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


FLAGS = {  # result key that should be True: what it means when False
    "open_idle_ok": "no idle within the timeout after the open",
    "placed_idle_ok": "no idle after placing the window",
    "end_idle_before": "no idle before typing at the end",
    "end_idle_after": "no idle after typing at the end",
    "end_changed": "typing at the end left the screen unchanged",
    "start_idle_before": "no idle before typing at the start",
    "start_idle_after": "no idle after typing at the start",
    "start_changed": "typing at the start left the screen unchanged",
    "pgdn_idle_before": "no idle before paging",
    "pgdn_idle_after": "no idle after paging",
    "pgdn_moved": "Page_Down left the screen unchanged",
    "quit_ok": "the quit keys did not end it (ended by its pid)",
    "input_unchanged": "THE INPUT FILE CHANGED",
}


def problems(r):
    out = [text for k, text in FLAGS.items() if r.get(k) is False]
    if r.get("error"):
        out.insert(0, r["error"])
    if r.get("shown_by") == "last screen change" and not r.get("empty_run"):
        out.append("shown by the last screen change (no usable empty-window reference)")
    if (r.get("windows_at_open") or 0) > 1:
        out.append(f"{r['windows_at_open']} windows at open (a dialog?)")
    if r.get("empty_window") and r.get("window_at_open") and \
            r["empty_window"] != r["window_at_open"]:
        out.append(f"window {r['window_at_open']} differs from the empty-file "
                   f"one {r['empty_window']}")
    if r.get("open_frames_truncated_at_ms") is not None:
        out.append("open screens truncated")
    return out


def cleanup(r):
    out = []
    if r.get("strays"):
        out.append("ended other processes of the run: " + ", ".join(r["strays"]))
    if r.get("removed_next_to_input"):
        out.append("removed " + ", ".join(r["removed_next_to_input"]))
    return out


def report(results, empties, editors, reps, meta):
    out = ["# Desktop editors side by side", "",
           f"Medians of {reps} runs each, (min–max) after the median. Xvfb "
           f"{SCREEN_W}x{SCREEN_H}x24, a fresh server and $HOME per run, "
           f"{'window manager ' + repr(meta['wm']) if meta['wm'] else 'no window manager'}; "
           f"the window is placed at {meta['geometry']} after the open. "
           f"{len(TYPED)} typed keys and {N_PAGEDOWN} Page_Downs, "
           f"{KEY_INTERVAL * 1000:.0f} ms apart (xdotool); idle = no change of "
           f"screen and CPU ticks for {meta['quiet_ms']} ms. CPU = utime+stime "
           f"of the editor process, all threads (/proc/PID/stat, "
           f"{1000 // CLK_TCK} ms ticks). Open = until the screen shows the "
           f"file's text (any colours), judged against the empty-window "
           f"screen with tolerance {meta['shown_tol']}.", "",
           table(results, COLUMNS, reps), "",
           "More figures:", "", table(results, EXTRA, reps), "",
           "The same editors on an empty file of the same name (one run each, "
           "the reference screen for 'shown'):", "",
           table(empties, EMPTY_COLUMNS, 1, ranges=False), "",
           "Window at open (WxH+X+Y), colours in the file's text on the "
           "first screen (>= 2 = highlighted), per editor:", ""]
    for name in editors:
        runs = [r for r in results if r["editor"] == name]
        wins = sorted({r.get("window_at_open", "?") for r in runs})
        cols = [r["text_colours"]["colours"] for r in runs if r.get("text_colours")]
        out.append(f"- {name}: window {', '.join(wins)}; text colours per run "
                   f"{cols}; {editors[name].get('notes', '')}; command "
                   f"`{editors[name]['cmd']}`")
    out += ["", "Problems:", ""]
    bad = [(r, problems(r)) for r in results + empties]
    bad = [(r, p) for r, p in bad if p]
    if not bad:
        out.append("- none")
    for r, p in bad:
        out.append(f"- {r['editor']} {human_size(r['size'])}"
                   f"{' (empty-file run)' if r.get('empty_run') else ''}: "
                   + "; ".join(p))
    out += ["", "Left behind by the editors and cleaned up by the harness:", ""]
    done = {}
    for r in results + empties:
        for c in cleanup(r):
            key = (r["editor"], c)
            done[key] = done.get(key, 0) + 1
    if not done:
        out.append("- nothing")
    for (name, c), k in done.items():
        out.append(f"- {name}: {c} ({k} runs)")
    busy = [r["machine_busy_pct"] for r in results if "machine_busy_pct" in r]
    load = [r["load_after"][0] for r in results]
    if busy:
        out += ["", f"Load average (1, 5, 15 min): {meta['load_start']} at start, "
                f"{meta['load_end']} at end; 1-min load after each run "
                f"{min(load):.2f}..{max(load):.2f}. Whole-machine CPU busy during a "
                f"run (2 cores = 100%; editor, Xvfb and the harness's screen "
                f"grabs included): median {statistics.median(busy):.0f}%, "
                f"{min(busy):.0f}..{max(busy):.0f}%."]
    out += ["", f"Command: `{meta['command']}`", ""]
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--files", nargs="+",
                    default=[os.path.join(HERE, "inputs", "big8m.c"),
                             os.path.join(HERE, "inputs", "big1m.c")])
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--only", help="comma-separated editor names to run")
    ap.add_argument("--quiet", type=int, default=300,
                    help="ms without change that count as idle")
    ap.add_argument("--timeout", type=float, default=90,
                    help="seconds to wait for the open or for idle")
    ap.add_argument("--shown-tol", type=float, default=0.25,
                    help="tolerance of the 'shown' test (see above)")
    ap.add_argument("--geometry", default=f"{SCREEN_W}x{SCREEN_H}+0+0",
                    help="WxH+X+Y for the window after the open, or 'none'")
    ap.add_argument("--wm", default="",
                    help="window manager command to start first, e.g. openbox "
                    "(default: none)")
    ap.add_argument("--shots", help="folder for PNG screenshots of each run "
                    "(after open, typing, paging)")
    ap.add_argument("--max-busy", type=float, default=30,
                    help="before each run wait until the machine is at most "
                    "this %% busy over 2 s (other jobs) ...")
    ap.add_argument("--max-wait", type=float, default=300,
                    help="... but at most this many seconds")
    ap.add_argument("--out", default=os.path.join(HERE, "desktop-results"),
                    help="writes OUT.json and OUT.md")
    g = ap.add_argument_group("an extra editor (one table entry)")
    g.add_argument("--editor", help="name")
    g.add_argument("--cmd", help="shell command; {file} = the file")
    g.add_argument("--end", default="ctrl+End",
                   help="keys: to the end of the file, ready to type")
    g.add_argument("--start", default="ctrl+Home",
                   help="keys: to the start, ready to type")
    g.add_argument("--top", help="keys: to the start before paging "
                   "(default: --start)")
    g.add_argument("--quit", default="",
                   help="keys: quit without saving (default: none, the "
                   "harness ends the pid)")
    g.add_argument("--pagedown", default="Page_Down", help="key for a page down")
    g.add_argument("--notes", default="", help="how the editor is set up")
    args = ap.parse_args()

    editors = dict(EDITORS)
    if args.editor:
        if not args.cmd:
            ap.error("--editor needs --cmd")
        editors[args.editor] = dict(cmd=args.cmd, end=args.end, start=args.start,
                                    top=args.top, quit=args.quit,
                                    pagedown=args.pagedown, notes=args.notes)
    if args.only:
        names = args.only.split(",")
        unknown = [n for n in names if n not in editors]
        if unknown:
            ap.error(f"unknown editor(s) {unknown}; known: {list(editors)}")
        editors = {n: editors[n] for n in names}
    files = [os.path.abspath(f) for f in args.files]
    for path in files:
        if not os.path.isfile(path):
            ap.error(f"no such file: {path}")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    meta = {"command": " ".join(shlex.quote(a) for a in sys.argv),
            "load_start": loadavg(), "quiet_ms": args.quiet,
            "shown_tol": args.shown_tol, "geometry": args.geometry,
            "wm": args.wm, "editors": editors, "files": files, "reps": args.reps}
    # the empty-window screens, one per editor and file name
    refs, empties = {}, []
    for path in files:
        for name, ed in editors.items():
            settled, r = empty_reference(name, ed, path, args)
            r.update(empty_run=True, size=os.path.getsize(path))
            refs[(name, path)] = (settled, r.get("window_at_open"))
            empties.append(r)
            print(f"[empty] {name:10s} {human_size(r['size']):8s} idle after "
                  f"{r.get('open_idle_wall_ms', float('nan')):6.0f} ms "
                  f"{'' if settled else 'NO REFERENCE '}{r.get('error', '')}",
                  flush=True)
    results = []
    for rep in range(args.reps):               # interleave to spread drift
        for path in files:
            for name, ed in editors.items():
                busy, waited = wait_for_quiet(args.max_busy, args.max_wait)
                t0 = time.time()
                shots = None
                if args.shots:
                    shots = os.path.join(args.shots, f"{name}-{human_size(os.path.getsize(path)).replace(' ', '')}-{rep}")
                r = Run(name, ed, path, args, empty=refs[(name, path)][0],
                        shots=shots).run()
                r["empty_window"] = refs[(name, path)][1]
                r.update(rep=rep, busy_before_pct=busy, waited_s=waited)
                results.append(r)
                print(f"[{rep}] {name:10s} {human_size(r['size']):8s} "
                      f"open {r.get('open_wall_ms', float('nan')):6.0f} ms "
                      f"(idle {r.get('open_idle_wall_ms', float('nan')):6.0f})  "
                      f"end {r.get('end_cpu_ms_per_key', float('nan')):6.2f}  "
                      f"start {r.get('start_cpu_ms_per_key', float('nan')):6.2f}  "
                      f"pgdn {r.get('pgdn_cpu_ms_per_key', float('nan')):6.2f} "
                      f"ms/key  idle {r.get('idle_cpu_ms', float('nan')):4.0f} ms  "
                      f"{time.time() - t0:.0f}s  machine busy "
                      f"{r.get('machine_busy_pct', 0):.0f}% (before {busy:.0f}%, "
                      f"waited {waited:.0f}s) {'; '.join(problems(r) + cleanup(r))}",
                      flush=True)
    meta["load_end"] = loadavg()
    with open(args.out + ".json", "w") as f:
        json.dump({"meta": meta, "empty_runs": empties, "results": results},
                  f, indent=1)
    md = report(results, empties, editors, args.reps, meta)
    with open(args.out + ".md", "w") as f:
        f.write(md)
    print(md)


if __name__ == "__main__":
    main()
