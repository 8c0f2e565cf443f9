#!/usr/bin/env python3
"""peers.py - measure terminal text editors side by side on the same file.

Each editor runs in its own detached tmux server (own socket, -f /dev/null,
escape-time 0, status line off, window 120x40).  The harness talks to tmux
through one control-mode client (tmux -C), so polling the screen every 5 ms
and sending single keys costs no process start-up per call.

Per run (one fresh tmux server and a fresh $HOME per editor, file and rep):
  a. open   - wall time from pressing Enter on the command line in the pane's
              shell until the screen shows the file's first line (poll of
              capture-pane every 5 ms); the editor's CPU time (utime+stime of
              /proc/PID/stat) and VmRSS at that moment.  The editor's PID is
              the child of the pane's shell (#{pane_pid}).
  b. typing at the end: END keys, wait until idle, type 200 single
              characters 20 ms apart, wait until idle; CPU ms per key
              (delta / 200), RSS after, and wall ms from sending the last key
              until the screen showed it.
  c. the same at the start of the file (START keys).
  d. scrolling: TOP keys (default START), wait until idle, PageDown x100
              20 ms apart, wait until idle; CPU ms per PageDown.
  Then QUIT keys (quit without saving) and the tmux server is killed.
Syntax highlighting is checked on the first screen: capture-pane -e must
show at least two different foreground colours inside the file's text
(gutters and status lines are excluded by locating the file's own lines).

"Idle" means: neither the screen (capture-pane -e) nor the editor's CPU
ticks changed for --quiet ms (default 300).

Key strings (END/START/TOP/QUIT): whitespace-separated tokens, each given to
`tmux send-keys` on its own (a tmux key name such as Escape, Enter, C-End,
M-/, PageDown, or literal text such as :qa!), KEY_GAP ms apart; a token @N
waits N ms.  The gap keeps Escape from merging with the next key into an
Alt-key.

Examples:
  python3 peers.py                                  # all table entries,
                                                    # inputs/big8m.c + big1m.c
  python3 peers.py --only vim --reps 1 --files inputs/big1m.c
  python3 peers.py --only new --editor new --cmd '/path/to/new {file}' \\
      --end C-End --start C-Home --quit 'C-q @300 n'
"""
import argparse
import json
import os
import queue
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))  # the repository: tessary is build/tessary
WIDTH, HEIGHT = 120, 40
CLK_TCK = os.sysconf("SC_CLK_TCK")
KEY_GAP = 0.08          # seconds between key tokens of a key string
POLL = 0.005            # screen poll interval while waiting for a paint
TYPED = ("the quick brown fox jumps over the lazy dog " * 5)[:194] + "qwkzjx"
TAIL = TYPED[-6:]       # appears on screen only once the last key is shown
N_PAGEDOWN = 100
KEY_INTERVAL = 0.020

# One entry per editor.  cmd: shell command, {file} is replaced by the quoted
# path.  end/start: keys that put the cursor at the end/start of the file,
# ready to type text (end: on a new line after the last one, which is where
# micro's and nano's Ctrl-End land, since the file ends with a newline;
# start: before the first character of line 1).  top: keys to go to the start for paging (default:
# start).  quit: keys that quit without saving a modified buffer.
# highlight: how syntax highlighting is made sure to be on.
EDITORS = {
    "micro": dict(
        cmd="micro {file}",
        end="C-End", start="C-Home", quit="C-q @300 n",
        highlight="default: built-in C syntax chosen by the .c name, "
                  "default colorscheme; nothing passed"),
    "nano": dict(
        cmd="nano {file}",
        end="C-End", start="C-Home", quit="C-x @300 n",
        highlight="default: Debian's /etc/nanorc has "
                  "include of the packaged nanorc files (c.nanorc among "
                  "them); nothing passed"),
    "vim": dict(
        cmd="vim -u DEFAULTS -i NONE -c 'syntax on' {file}",
        end="Escape G o", start="Escape g g 0 i", top="Escape g g",
        quit="Escape :qa! Enter",
        highlight="-u DEFAULTS (defaults.vim: syntax on, filetype plugin "
                  "indent on) plus -c 'syntax on'; -i NONE: no viminfo"),
    "kakoune": dict(
        cmd="kak {file}",
        end="Escape g j o", start="Escape g k i", top="Escape g k",
        quit="Escape :q! Enter",
        highlight="default: the packaged kakrc autoloads rc/filetype/c.kak "
                  "which sets filetype=c for *.c and adds its highlighter"),
    "tessary": dict(
        cmd=shlex.quote(os.path.join(TOP, "build", "tessary")) + " {file}",
        end="C-End", start="C-Home", quit="C-q C-q",
        highlight="built in: the grammar chosen by the .c name; nothing passed"),
}


# ---------------------------------------------------------------- tmux ----
def tmux_quote(s):
    """Quote one argument without quotes or $ for tmux's command parser."""
    if re.fullmatch(r"[A-Za-z0-9_./:=@+%,!-]+", s):
        return s
    assert "'" not in s
    return "'" + s + "'"


class Tmux:
    """A private tmux server with one session, driven by a control client."""

    def __init__(self, sock, shell_cmd):
        self.sock = sock
        self.base = ["tmux", "-L", sock, "-f", "/dev/null"]
        subprocess.run(self.base + [
            "new-session", "-d", "-s", "peers", "-x", str(WIDTH),
            "-y", str(HEIGHT), shell_cmd,
            ";", "set", "-s", "escape-time", "0",
            ";", "set", "-g", "status", "off",
            ";", "set", "-g", "window-size", "manual",
            ";", "resize-window", "-t", "peers", "-x", str(WIDTH),
            "-y", str(HEIGHT)], check=True)
        self.proc = subprocess.Popen(
            self.base + ["-C", "attach-session", "-t", "peers",
                         "-f", "no-output,ignore-size"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, bufsize=0)
        self.blocks = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()
        if self.cmd("display -p __sync__") != ["__sync__"]:
            raise RuntimeError("tmux control client out of step")

    def _reader(self):
        # %begin TIME NUMBER FLAGS: FLAGS 1 = a command this client sent;
        # others (such as the attach itself) are not answers to cmd().
        block, mine = None, False
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if block is None:
                if line.startswith("%begin "):
                    block, mine = [], line.split()[-1] == "1"
                elif line.startswith("%exit"):
                    self.blocks.put((False, ["%exit"]))
            elif line.startswith("%end ") or line.startswith("%error "):
                if mine:
                    self.blocks.put((line.startswith("%end "), block))
                block = None
            else:
                block.append(line)
        self.blocks.put((False, ["%eof"]))

    def cmd(self, command, timeout=10):
        self.proc.stdin.write(command.encode() + b"\n")
        ok, lines = self.blocks.get(timeout=timeout)
        if not ok:
            raise RuntimeError(f"tmux {command!r}: {lines}")
        return lines

    def screen(self, escapes=False):
        return self.cmd("capture-pane -p -t peers" + (" -e" if escapes else ""))

    def send(self, key, literal=False):
        """One tmux key name, or (literal=True, or any text with a quote or
        $ in it) text sent byte for byte as hex, so nothing needs quoting."""
        if literal or "'" in key or "$" in key:
            self.cmd("send-keys -t peers -H "
                     + " ".join(f"{b:02x}" for b in key.encode()))
        else:
            self.cmd("send-keys -t peers " + tmux_quote(key))

    def send_keys_string(self, keys_text):
        for tok in keys_text.split():
            if re.fullmatch(r"@\d+", tok):
                time.sleep(int(tok[1:]) / 1000)
            else:
                self.send(tok)
                time.sleep(KEY_GAP)

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        subprocess.run(self.base + ["kill-server"], stderr=subprocess.DEVNULL)
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.proc.stdout.close()
        path = os.path.join(os.environ.get("TMUX_TMPDIR", tempfile.gettempdir()),
                            f"tmux-{os.getuid()}", self.sock)
        if os.path.exists(path):
            os.unlink(path)


# ---------------------------------------------------------------- /proc ---
def cpu_ticks(pid):
    """(utime+stime, cutime+cstime) in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        rest = f.read().rsplit(")", 1)[1].split()
    return int(rest[11]) + int(rest[12]), int(rest[13]) + int(rest[14])


def cpu_ms(pid):
    own, children = cpu_ticks(pid)
    return own * 1000 / CLK_TCK, children * 1000 / CLK_TCK


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


def children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(x) for x in f.read().split()]
    except OSError:
        return []


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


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


# ------------------------------------------------------------ screen ------
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
ESC_OTHER = re.compile(r"\x1b(\[[0-9;:?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\)|.)")


def parse_row(row):
    """Split a capture-pane -e row into [(char, fg)]; fg None = default."""
    cells, fg, i = [], None, 0
    while i < len(row):
        if row[i] == "\x1b":
            m = SGR.match(row, i)
            if m:
                params = [p for p in re.split("[;:]", m.group(1))] or ["0"]
                j = 0
                while j < len(params):
                    p = int(params[j] or 0)
                    if p == 0 or p == 39:
                        fg = None
                    elif 30 <= p <= 37 or 90 <= p <= 97:
                        fg = str(p)
                    elif p == 38 and j + 1 < len(params):
                        if params[j + 1] == "5" and j + 2 < len(params):
                            fg = "5;" + params[j + 2]
                            j += 2
                        elif params[j + 1] == "2" and j + 4 < len(params):
                            fg = "2;" + ";".join(params[j + 2:j + 5])
                            j += 4
                    elif p in (48, 58) and j + 1 < len(params):
                        j += 2 if params[j + 1] == "5" else 4
                    j += 1
                i = m.end()
                continue
            m = ESC_OTHER.match(row, i)
            i = m.end() if m else i + 1
            continue
        cells.append((row[i], fg))
        i += 1
    return cells


def longest_segment(line):
    return max(line.split("\t"), key=len).strip()


def highlight_check(rows_e, file_lines):
    """Foreground colours found in the cells that show the file's own text.

    Only rows that contain a known line of the file (its longest tab-free
    piece, >= 8 chars) count, and only the cells of that piece, so line
    numbers, gutters and status bars are left out."""
    pieces = [s for s in (longest_segment(l) for l in file_lines) if len(s) >= 8]
    colours, rows_used = {}, 0
    for row in rows_e:
        cells = parse_row(row)
        plain = "".join(c for c, _ in cells)
        for piece in pieces:
            k = plain.find(piece)
            if k >= 0:
                rows_used += 1
                for ch, fg in cells[k:k + len(piece)]:
                    if not ch.isspace():
                        colours[fg or "default"] = colours.get(fg or "default", 0) + 1
                break
    return {"on": len(colours) >= 2, "rows": rows_used, "fg_colours": colours}


def first_line_probe(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            seg = longest_segment(line.rstrip("\n"))
            if len(seg) >= 8:
                return seg[:60]
    raise SystemExit(f"{path}: no line with 8+ visible characters")


# ------------------------------------------------------------ measuring ---
class Run:
    serial = 0

    def __init__(self, name, ed, path, args):
        self.name, self.ed, self.path, self.args = name, ed, path, args
        self.quiet = args.quiet / 1000

    def wait_idle(self, timeout):
        """Wait until screen and CPU ticks are unchanged for self.quiet s.
        Returns (perf_counter time of the last change seen, reached idle?)."""
        t0 = time.perf_counter()
        last = (self.tmux.screen(escapes=True), cpu_ticks(self.pid))
        t_change = t0
        while True:
            time.sleep(0.010)
            now = time.perf_counter()
            cur = (self.tmux.screen(escapes=True), cpu_ticks(self.pid))
            if cur != last:
                last, t_change = cur, now
            elif now - t_change >= self.quiet:
                return t_change, True
            if now - t0 > timeout:
                return t_change, False

    def wait_screen(self, pred, timeout, interval=POLL):
        t_end = time.perf_counter() + timeout
        while True:
            rows = self.tmux.screen()
            if pred(rows):
                return time.perf_counter(), rows
            if time.perf_counter() > t_end:
                return None, rows
            time.sleep(interval)

    def measure_typing(self, keys, label):
        t = self.tmux
        t.send_keys_string(keys)
        _, idle0 = self.wait_idle(self.args.timeout)
        cpu0 = cpu_ms(self.pid)
        t_first = time.perf_counter()
        for i, ch in enumerate(TYPED):
            target = t_first + i * KEY_INTERVAL
            delay = target - time.perf_counter()
            if delay > 0:
                time.sleep(delay)
            if i == len(TYPED) - 1:
                t_last = time.perf_counter()
            t.send(ch, literal=True)
        shown, rows = self.wait_screen(
            lambda rows: TAIL in "\n".join(rows) or TAIL in "".join(rows),
            self.args.timeout, interval=self.args.key_poll / 1000)
        t_settled, idle1 = self.wait_idle(self.args.timeout)
        cpu1 = cpu_ms(self.pid)
        return {
            f"{label}_screen": self.tmux.screen(),
            f"{label}_last_key_to_idle_ms": (t_settled - t_last) * 1000,
            f"{label}_cpu_ms_per_key": (cpu1[0] - cpu0[0]) / len(TYPED),
            f"{label}_child_cpu_ms": cpu1[1] - cpu0[1],
            f"{label}_last_key_to_screen_ms":
                None if shown is None else (shown - t_last) * 1000,
            f"{label}_first_key_to_last_shown_ms":
                None if shown is None else (shown - t_first) * 1000,
            f"{label}_rss_mib": rss_mib(self.pid),
            f"{label}_idle_before": idle0, f"{label}_idle_after": idle1,
        }

    def measure_scroll(self, keys):
        t = self.tmux
        t.send_keys_string(keys)
        self.wait_idle(self.args.timeout)
        before = self.tmux.screen()
        cpu0 = cpu_ms(self.pid)
        t_first = time.perf_counter()
        for i in range(N_PAGEDOWN):
            delay = t_first + i * KEY_INTERVAL - time.perf_counter()
            if delay > 0:
                time.sleep(delay)
            t.send(self.ed.get("pagedown", "PageDown"))
        t_last = time.perf_counter()
        t_settled, idle = self.wait_idle(self.args.timeout)
        cpu1 = cpu_ms(self.pid)
        after = self.tmux.screen()
        return {
            "pgdn_screen": after,
            "pgdn_cpu_ms_per_key": (cpu1[0] - cpu0[0]) / N_PAGEDOWN,
            "pgdn_child_cpu_ms": cpu1[1] - cpu0[1],
            "pgdn_last_key_to_idle_ms": (t_settled - t_last) * 1000,
            "pgdn_moved": before != after,
            "pgdn_top_row_after": after[0][:80] if after else "",
            "pgdn_idle_after": idle,
        }

    def run(self):
        args, ed = self.args, self.ed
        home = tempfile.mkdtemp(prefix="peers-home-")
        for sw in ("swp", "swo", "swn"):        # stale vim swap files
            p = os.path.join(os.path.dirname(self.path),
                             "." + os.path.basename(self.path) + "." + sw)
            if os.path.exists(p):
                os.unlink(p)
        env = {"HOME": home, "PATH": os.environ.get("PATH", ""),
               "LANG": "C.UTF-8", "TERM": "tmux-256color", "PS1": "$ ",
               "SHELL": "/bin/sh"}
        shell = "env -i " + " ".join(shlex.quote(f"{k}={v}")
                                     for k, v in env.items()) + " /bin/sh"
        Run.serial += 1
        sock = f"peers-{os.getpid()}-{Run.serial}"
        res = {"editor": self.name, "file": self.path,
               "size": os.path.getsize(self.path), "load_before": loadavg()}
        busy0 = cpu_busy_sample()
        self.tmux = t = Tmux(sock, shell)
        try:
            pane_pid = int(t.cmd("display -p -t peers '#{pane_pid}'")[0])
            ok, _ = self.wait_screen(lambda r: any(x.startswith("$") for x in r), 10)
            if not ok:
                raise RuntimeError("no shell prompt")
            cmdline = ed["cmd"].format(file=shlex.quote(self.path))
            t.send(cmdline, literal=True)
            ok, _ = self.wait_screen(lambda r: cmdline[-30:] in "".join(r), 10)
            if not ok:
                raise RuntimeError("command line not echoed")
            probe = first_line_probe(self.path)
            with open(self.path, encoding="utf-8", errors="replace") as f:
                head = [next(f).rstrip("\n") for _ in range(HEIGHT)]
            self.pid = None

            def shown(rows):
                if self.pid is None:
                    kids = children_of(pane_pid)
                    if kids:
                        self.pid = kids[0]
                return any(probe in r for r in rows[:4])

            t0 = time.perf_counter()
            t.send("Enter")
            t_shown, rows = self.wait_screen(shown, args.timeout)
            if t_shown is None:
                raise RuntimeError("first line never shown: "
                                   + " | ".join(rows[:5]))
            cpu = cpu_ms(self.pid)
            res.update(open_wall_ms=(t_shown - t0) * 1000,
                       open_cpu_ms=cpu[0], open_child_cpu_ms=cpu[1],
                       open_rss_mib=rss_mib(self.pid), pid=self.pid)
            with open(f"/proc/{self.pid}/comm") as f:
                res["comm"] = f.read().strip()
            t_settled, idle = self.wait_idle(args.timeout)
            cpu = cpu_ms(self.pid)
            res.update(open_idle_wall_ms=(max(t_settled, t_shown) - t0) * 1000,
                       open_idle_ok=idle, open_screen=t.screen(),
                       open_idle_cpu_ms=cpu[0], open_idle_rss_mib=rss_mib(self.pid))
            res["highlight"] = highlight_check(t.screen(escapes=True), head)
            res.update(self.measure_typing(ed["end"], "end"))
            res.update(self.measure_typing(ed["start"], "start"))
            res.update(self.measure_scroll(ed.get("top") or ed["start"]))
            res["rss_final_mib"] = rss_mib(self.pid)
            t.send_keys_string(ed["quit"])
            t_end = time.perf_counter() + 15
            while alive(self.pid) and time.perf_counter() < t_end:
                time.sleep(0.05)
            res["quit_ok"] = not alive(self.pid)
        except Exception as e:          # keep going with the other runs
            res["error"] = f"{type(e).__name__}: {e}"
            try:
                res["screen_at_error"] = t.screen()
            except Exception:
                pass
        finally:
            t.close()
            shutil.rmtree(home, ignore_errors=True)
        res["load_after"] = loadavg()
        busy1 = cpu_busy_sample()
        # whole machine, all cores, this run's own editor and tmux included
        res["machine_busy_pct"] = 100 * (busy1[0] - busy0[0]) / max(1, busy1[1] - busy0[1])
        return res


# ------------------------------------------------------------ report ------
COLUMNS = [  # (key, header, format)
    ("open_wall_ms", "open wall ms", "{:.0f}"),
    ("open_cpu_ms", "open CPU ms", "{:.0f}"),
    ("open_rss_mib", "RSS MiB after open", "{:.1f}"),
    ("end_cpu_ms_per_key", "CPU ms/key at end", "{:.2f}"),
    ("start_cpu_ms_per_key", "CPU ms/key at start", "{:.2f}"),
    ("end_last_key_to_screen_ms", "last key to screen ms (end)", "{:.0f}"),
    ("start_last_key_to_screen_ms", "last key to screen ms (start)", "{:.0f}"),
    ("pgdn_cpu_ms_per_key", "CPU ms per PageDown", "{:.2f}"),
    ("start_rss_mib", "RSS MiB after typing", "{:.1f}"),
]
EXTRA = [
    ("open_idle_wall_ms", "open until idle ms", "{:.0f}"),
    ("open_idle_cpu_ms", "CPU ms until idle after open", "{:.0f}"),
    ("open_idle_rss_mib", "RSS MiB once idle after open", "{:.1f}"),
    ("end_rss_mib", "RSS MiB after typing at end", "{:.1f}"),
    ("end_first_key_to_last_shown_ms", "first key to last shown ms (end)", "{:.0f}"),
    ("start_first_key_to_last_shown_ms", "first key to last shown ms (start)", "{:.0f}"),
    ("pgdn_last_key_to_idle_ms", "last PageDown to idle ms", "{:.0f}"),
    ("open_child_cpu_ms", "child CPU ms at open", "{:.0f}"),
]


def human_size(n):
    return f"{n / 1048576:g} MiB" if n % 1048576 == 0 else f"{n} B"


def median_of(runs, key):
    vals = [r[key] for r in runs if isinstance(r.get(key), (int, float))
            and not isinstance(r.get(key), bool)]
    return (statistics.median(vals), len(vals)) if vals else (None, 0)


def table(results, columns, reps):
    groups = {}
    for r in results:
        groups.setdefault((r["editor"], r["size"]), []).append(r)
    head = "| editor | file | " + " | ".join(h for _, h, _ in columns) + " |"
    lines = [head, "|" + "---|" * (len(columns) + 2)]
    for (name, size), runs in sorted(groups.items(), key=lambda kv: (-kv[0][1], kv[0][0])):
        cells = []
        for key, _, fmt in columns:
            m, n = median_of(runs, key)
            cell = "-" if m is None else fmt.format(m)
            if m is not None and n < reps:
                cell += f" (n={n})"
            cells.append(cell)
        lines.append(f"| {name} | {human_size(size)} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def report(results, editors, reps, meta):
    out = ["# Editors side by side", "",
           f"Medians of {reps} runs each. Window {WIDTH}x{HEIGHT}, "
           f"{len(TYPED)} typed keys and {N_PAGEDOWN} PageDowns, "
           f"{KEY_INTERVAL * 1000:.0f} ms apart; idle = no change of screen "
           f"and CPU ticks for {meta['quiet_ms']} ms. CPU = utime+stime of the "
           f"editor process (/proc/PID/stat, {1000 // CLK_TCK} ms ticks).", "",
           table(results, COLUMNS, reps), "",
           "More figures:", "", table(results, EXTRA, reps), "",
           "Syntax highlighting (distinct foreground colours in the file's "
           "text on the first screen, per run):", ""]
    for name in editors:
        runs = [r for r in results if r["editor"] == name]
        checks = [r.get("highlight", {}) for r in runs]
        on = sum(1 for c in checks if c.get("on"))
        ncol = sorted({len(c.get("fg_colours", {})) for c in checks})
        out.append(f"- {name}: on in {on}/{len(runs)} runs (colours per run: "
                   f"{ncol}); {editors[name].get('highlight', '')}; "
                   f"command `{editors[name]['cmd']}`")
    errs = [r for r in results if r.get("error") or not r.get("quit_ok", True)
            or any(r.get(k) is False for k in
                   ("open_idle_ok", "end_idle_after", "start_idle_after",
                    "pgdn_idle_after", "pgdn_moved"))]
    out += ["", "Problems:", ""]
    if not errs:
        out.append("- none")
    for r in errs:
        flags = [k for k in ("open_idle_ok", "end_idle_after", "start_idle_after",
                             "pgdn_idle_after", "pgdn_moved", "quit_ok")
                 if r.get(k) is False]
        out.append(f"- {r['editor']} {human_size(r['size'])}: "
                   f"{r.get('error', '')} {' '.join(flags)}")
    busy = [r["machine_busy_pct"] for r in results if "machine_busy_pct" in r]
    load = [r["load_after"][0] for r in results]
    out += ["", f"Load average (1, 5, 15 min): {meta['load_start']} at start, "
            f"{meta['load_end']} at end; 1-min load after each run "
            f"{min(load):.2f}..{max(load):.2f}. Whole-machine CPU busy during a "
            f"run (2 cores = 100%, the measured editor and tmux included): "
            f"median {statistics.median(busy):.0f}%, {min(busy):.0f}..{max(busy):.0f}%.",
            "", f"Command: `{meta['command']}`", ""]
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
    ap.add_argument("--timeout", type=float, default=120,
                    help="seconds to wait for a paint or for idle")
    ap.add_argument("--key-poll", type=float, default=5,
                    help="ms between screen polls after the last typed key")
    ap.add_argument("--max-busy", type=float, default=30,
                    help="before each run wait until the machine is at most "
                    "this %% busy over 2 s (other jobs) ...")
    ap.add_argument("--max-wait", type=float, default=300,
                    help="... but at most this many seconds")
    ap.add_argument("--out", default=os.path.join(HERE, "results"),
                    help="writes OUT.json and OUT.md")
    g = ap.add_argument_group("an extra editor (one table entry)")
    g.add_argument("--editor", help="name")
    g.add_argument("--cmd", help="shell command; {file} = the file")
    g.add_argument("--end", help="keys: to the end of the file, ready to type")
    g.add_argument("--start", help="keys: to the start, ready to type")
    g.add_argument("--top", help="keys: to the start before paging "
                   "(default: --start)")
    g.add_argument("--quit", help="keys: quit without saving")
    g.add_argument("--pagedown", default="PageDown", help="key for a page down")
    g.add_argument("--highlight", default="", help="how highlighting is on")
    args = ap.parse_args()

    editors = dict(EDITORS)
    if args.editor:
        missing = [o for o in ("cmd", "end", "start", "quit")
                   if not getattr(args, o)]
        if missing:
            ap.error("--editor needs " + ", ".join("--" + m for m in missing))
        editors[args.editor] = dict(cmd=args.cmd, end=args.end, start=args.start,
                                    top=args.top, quit=args.quit,
                                    pagedown=args.pagedown,
                                    highlight=args.highlight)
    if args.only:
        names = args.only.split(",")
        unknown = [n for n in names if n not in editors]
        if unknown:
            ap.error(f"unknown editor(s) {unknown}; known: {list(editors)}")
        editors = {n: editors[n] for n in names}
    files = [os.path.abspath(f) for f in args.files]

    meta = {"command": " ".join(shlex.quote(a) for a in sys.argv),
            "load_start": loadavg(), "quiet_ms": args.quiet,
            "editors": editors, "files": files, "reps": args.reps}
    results = []
    for rep in range(args.reps):               # interleave to spread drift
        for path in files:
            for name, ed in editors.items():
                busy, waited = wait_for_quiet(args.max_busy, args.max_wait)
                t0 = time.time()
                r = Run(name, ed, path, args).run()
                r.update(rep=rep, busy_before_pct=busy, waited_s=waited)
                results.append(r)
                print(f"[{rep}] {name:8s} {human_size(r['size']):8s} "
                      f"open {r.get('open_wall_ms', float('nan')):7.0f} ms  "
                      f"end {r.get('end_cpu_ms_per_key', float('nan')):6.2f}  "
                      f"start {r.get('start_cpu_ms_per_key', float('nan')):6.2f}  "
                      f"pgdn {r.get('pgdn_cpu_ms_per_key', float('nan')):6.2f} "
                      f"ms/key  hl={r.get('highlight', {}).get('on')}  "
                      f"{time.time() - t0:.0f}s  machine busy "
                      f"{r.get('machine_busy_pct', 0):.0f}% (before {busy:.0f}%, "
                      f"waited {waited:.0f}s)  load "
                      f"{r['load_after'][0]:.2f} {r.get('error', '')}",
                      flush=True)
    meta["load_end"] = loadavg()
    with open(args.out + ".json", "w") as f:
        json.dump({"meta": meta, "results": results}, f, indent=1)
    md = report(results, editors, args.reps, meta)
    with open(args.out + ".md", "w") as f:
        f.write(md)
    print(md)


if __name__ == "__main__":
    main()
