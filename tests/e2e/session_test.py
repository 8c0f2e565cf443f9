#!/usr/bin/env python3
"""Runs the real terminal program in a private tmux server at 80x24 and drives
it with keys, reading the screen back: a whole editing session, the quit guard,
and the terminal given back afterwards.

usage: session_test.py PATH_TO_TESSARY
"""
import itertools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TESSARY = None
WIDTH, HEIGHT = 80, 24
# The raw bytes of Shift+Enter as tmux 3.3a passes extended keys on (xterm's
# modifyOtherKeys form, CSI 27;2;13~). Its send-keys has no name for that key:
# "S-Enter" is typed as text, so the bytes are sent as they would come in.
SHIFT_ENTER = "1b 5b 32 37 3b 32 3b 31 33 7e"


class Tmux:
    """One tmux server of our own with one window running `command`."""

    # A fresh socket name each time: an object's id() may be reused while the
    # server of the earlier object is still shutting down.
    serial = itertools.count()

    def __init__(self, command, cwd):
        self.base = ["tmux", "-L", f"tessary-e2e-{os.getpid()}-{next(Tmux.serial)}", "-f", "/dev/null"]
        self.run("new-session", "-d", "-x", str(WIDTH), "-y", str(HEIGHT), "-c", cwd, command,
                 ";", "set", "-g", "extended-keys", "always",
                 ";", "set", "-s", "escape-time", "0",
                 ";", "set", "-g", "status", "off",
                 ";", "set", "-g", "remain-on-exit", "on")

    def run(self, *args):
        done = subprocess.run(self.base + list(args), capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args[:1])} failed ({done.returncode}): {done.stderr.strip()}")
        return done.stdout

    def keys(self, *keys):
        for k in keys:
            self.run("send-keys", k)

    def type(self, text):
        self.run("send-keys", "-l", text)

    def raw(self, hex_bytes):
        self.run("send-keys", "-H", *hex_bytes.split())

    def screen(self, colours=False):
        args = ["capture-pane", "-p", "-N"] + (["-e"] if colours else [])
        return self.run(*args).split("\n")[:HEIGHT]

    def display(self, fmt):
        return self.run("display", "-p", fmt).strip()

    def kill(self):
        subprocess.run(self.base + ["kill-server"], capture_output=True)


class Session(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessary-e2e-")
        self.proj = os.path.join(self.dir, "proj")
        self.write("src/main.c", "int alpha;\nint beta = alpha;\n/* alpha */\n")
        self.write("notes.md", "# Notas\n")
        self.write("zeta.txt", "z\n")
        self.status_file = os.path.join(self.dir, "exit-status")
        self.tmux = None

    def tearDown(self):
        if self.tmux:
            self.tmux.kill()
        for mount in getattr(self, "mounts", []):
            subprocess.run(["umount", "-l", mount], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, rel, text):
        path = os.path.join(self.proj, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, rel):
        with open(os.path.join(self.proj, rel), encoding="utf-8") as f:
            return f.read()

    def start(self, arg, env=""):
        # A shell prints a marker first, so the test can tell the program's
        # screen from the one it gives back, and keeps the exit status.
        command = (f"printf 'shell-before\\n'; {env} {TESSARY} {arg}; echo $? > {self.status_file}; "
                   f"printf 'shell-after\\n'; sleep 60")
        self.tmux = Tmux(command, self.dir)

    def wait_for(self, what, row=None, colours=False, timeout=10.0):
        """Polls the screen until `what` (text, or a predicate on the rows)
        shows, on row `row` if given; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.tmux.screen(colours)
            if callable(what):
                ok = what(rows)
            else:
                ok = any(what in r for r in (rows if row is None else [rows[row]]))
            if ok:
                return rows
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {what!r}; screen:\n" + "\n".join(rows))
            time.sleep(0.02)

    def wait_exit(self):
        deadline = time.monotonic() + 10
        while True:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            if time.monotonic() > deadline:
                self.fail("the program did not quit; screen:\n" + "\n".join(self.tmux.screen()))
            time.sleep(0.02)

    def test_whole_session(self):
        t = self.tmux_start_in_folder()
        # The first frame: empty tab bar, explorer, welcome, status.
        rows = self.wait_for("Pasta aberta: proj", row=23)
        self.assertTrue(rows[0].startswith(" tessary "))
        self.assertTrue(rows[1].startswith(" PROJ "))
        self.assertIn("│tessary — editor de código no terminal", rows[1])
        self.assertTrue(rows[23].endswith("Ctrl+P para abrir um arquivo"))

        # Quick open narrows to one file; Enter opens it.
        t.keys("C-p")
        self.wait_for("Quick Open")
        t.type("mai")
        # One result: the popup is 4 rows high, a third of the free rows down.
        self.wait_for(lambda r: "│ › mai " in r[7] and "│src/main.c " in r[8])
        t.keys("Enter")
        rows = self.wait_for(" main.c ", row=0)
        self.assertIn("proj/src/main.c   —   src/main.c", rows[23])
        self.assertTrue(rows[23].endswith("Ln 1, Col 1   C   UTF-8"))
        self.assertIn(" 1 int alpha;", rows[1])

        # Edit, undo, redo, undo: the tab's marker follows the saved state.
        t.type("X")
        self.wait_for(" ● main.c ", row=0)
        self.assertIn(" 1 Xint alpha;", self.tmux.screen()[1])
        t.keys("C-z")
        rows = self.wait_for("—   Desfazer", row=23)
        self.assertIn(" main.c ", rows[0])
        self.assertNotIn("●", rows[0])
        t.keys("C-y")
        self.wait_for("—   Refazer", row=23)
        self.wait_for(" ● main.c ", row=0)
        t.keys("C-z")
        self.wait_for("—   Desfazer", row=23)

        # Find: typing keeps the first match from the cursor on (a match at
        # the cursor counts), Enter goes on, Shift+Enter goes back; matches
        # are painted in the match colours.
        t.keys("C-f")
        self.wait_for(" Buscar: ", row=21)
        t.type("alpha")
        rows = self.wait_for("Ln 1, Col 5", row=23)
        self.assertIn(" Buscar: alpha", rows[21])
        coloured = "\n".join(self.tmux.screen(colours=True))
        self.assertIn("48;2;250;214;92", coloured)
        t.keys("Enter")
        self.wait_for("Ln 2, Col 12", row=23)
        t.keys("Enter")
        self.wait_for("Ln 3, Col 4", row=23)
        t.raw(SHIFT_ENTER)
        self.wait_for("Ln 2, Col 12", row=23)
        t.keys("Escape")
        self.wait_for(lambda r: "Buscar" not in r[21])

        # Type at the found place and save: the file on disk has the edit.
        t.type("_v2")
        self.wait_for(" ● main.c ", row=0)
        t.keys("C-s")
        self.wait_for("—   Salvo: main.c", row=23)
        self.assertEqual(self.read("src/main.c"), "int alpha;\nint beta = _v2alpha;\n/* alpha */\n")
        self.assertNotIn("●", self.tmux.screen()[0])

        # The explorer: focus it, walk down to notes.md and open it.
        t.keys("C-e")
        t.keys("Down", "Down")
        t.keys("Enter")
        rows = self.wait_for(" notes.md ", row=0)
        self.assertTrue(rows[0].startswith(" main.c  notes.md "))
        self.wait_for("proj/notes.md   —   notes.md", row=23)

        # Ctrl+PageDown cycles the tabs and wraps around.
        t.keys("C-PageDown")
        self.wait_for(lambda r: r[23].startswith("proj/src/main.c"))
        t.keys("C-PageDown")
        self.wait_for(lambda r: r[23].startswith("proj/notes.md"))

        # Close the unmodified tab, then leave with no unsaved change.
        t.keys("C-w")
        rows = self.wait_for("—   Fechado: notes.md", row=23)
        self.assertTrue(rows[0].startswith(" main.c "))
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)
        self.assert_terminal_given_back()

    def test_quit_guard_with_unsaved_changes(self):
        t = self.tmux_start_in_folder("proj/zeta.txt")
        self.wait_for(" zeta.txt ", row=0)
        t.type("q")
        self.wait_for(" ● zeta.txt ", row=0)
        t.keys("C-q")
        # The path gives way to the warning, which does not fit whole.
        self.wait_for(lambda r: r[23].startswith("…/zeta.txt   —   Há arquivos não salvos —"))
        # Any key in between disarms the guard.
        t.keys("Down")
        t.keys("C-q")
        time.sleep(0.2)
        self.assertFalse(os.path.exists(self.status_file))
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.read("zeta.txt"), "z\n")
        self.assert_terminal_given_back()

    def test_pipe_paste_and_a_long_path(self):
        # A pipe in the workspace is refused at once instead of blocking the program.
        os.mkfifo(os.path.join(self.proj, "fifo"))
        deep = "uma-pasta-com-nome-bem-comprido/e-mais-outra-pasta-longa/codigo.py"
        self.write(deep, "x = 1\n")
        t = self.tmux_start_in_folder()
        self.wait_for("Pasta aberta: proj", row=23)
        t.keys("C-p")
        self.wait_for("Quick Open")
        t.type("fifo")
        t.keys("Enter")
        # The hint on the right gives way to the message, with no tab open.
        rows = self.wait_for("tessary   —   Erro ao abrir: não é um arquivo comum", row=23)
        self.assertNotIn("Ctrl+P", rows[23])
        t.keys("C-p")
        self.wait_for("Quick Open")
        t.type("codigo")
        t.keys("Enter")
        self.wait_for(" codigo.py ", row=0)

        # A paste of indented code with tabs and CRLF goes in exactly: no
        # added indentation, tabs kept (drawn four cells wide), one undo step.
        t.keys("C-End")
        t.run("set-buffer", "\ndef f():\r\n\tif x:\r\n\t\treturn 1")
        t.run("paste-buffer", "-p", "-r")
        rows = self.wait_for(" 4         return 1", row=4)
        # The long path opened is the message, which leaves no room for the
        # position; the next message is short.
        t.keys("C-s")
        self.wait_for("Ln 4, Col 11", row=23)
        self.assertIn(" 2 def f():", rows[2])
        self.assertIn(" 3     if x:", rows[3])
        self.assertIn(" 4         return 1", rows[4])
        t.keys("C-z")
        rows = self.wait_for("—   Desfazer", row=23)
        self.assertNotIn("def f()", "\n".join(rows))
        t.keys("C-y")
        self.wait_for(" 4         return 1", row=4)
        t.keys("C-s")
        self.wait_for("—   Salvo: codigo.py", row=23)
        self.assertEqual(self.read(deep), "x = 1\ndef f():\n\tif x:\n\t\treturn 1\n")

        # At 80 columns the long path and the right-hand side give way so
        # that the quit warning is seen as far as its second choice.
        t.type("!")
        t.keys("C-q")
        rows = self.wait_for("Há arquivos não salvos", row=23)
        self.assertTrue(rows[23].startswith("…/codigo.py   —   Há arquivos não salvos — Ctrl+S para salvar ou "
                                            "Ctrl+Q de novo"), rows[23])
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)
        self.assert_terminal_given_back()
        # Bracketed paste is off again: a paste into the shell's terminal
        # echoes without the paste marks.
        t.run("set-buffer", "pasted-after")
        t.run("paste-buffer", "-p")
        rows = self.wait_for("pasted-after")
        self.assertNotIn("200~", "\n".join(rows))

    def test_a_burst_of_keys_ends_as_the_same_keys_one_by_one(self):
        # Typing, Enter after a brace, the quit guard armed and disarmed, an
        # undo: all sent in one write, then the same bytes one at a time.
        keys = "61 7b 0d 62 11 63 11 1a 1a 79 0d 64 13".split()
        original = self.read("src/main.c")
        results = []
        for together in (True, False):
            self.write("src/main.c", original)
            t = self.tmux_start_in_folder("proj/src/main.c")
            self.wait_for(" main.c ", row=0)
            if together:
                t.raw(" ".join(keys))
            else:
                for k in keys:
                    t.raw(k)
                    time.sleep(0.05)
            rows = self.wait_for("Salvo: main.c", row=23)
            results.append((rows, self.read("src/main.c")))
            t.kill()
        self.assertEqual(results[0], results[1])
        self.assertNotEqual(results[0][1], original)

    def test_stop_and_continue(self):
        # A shell with job control, as a user has it; the program is its job.
        self.tmux = Tmux("bash --norc --noprofile -i", self.dir)
        t = self.tmux
        t.type("PS1='shell$ '; cd proj; printf 'shell-before\\n'; " + TESSARY + " zeta.txt")
        t.keys("Enter")
        self.wait_for(" zeta.txt ", row=0)
        t.type("a")
        self.wait_for(" ● zeta.txt ", row=0)
        shell = int(t.display("#{pane_pid}"))
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            editor = int(f.read().split()[0])

        # Stopped, the shell has its screen back: the normal screen, cooked mode.
        os.kill(editor, signal.SIGTSTP)
        rows = self.wait_for("Stopped")
        self.assertIn("shell-before", "\n".join(rows))
        self.assertEqual(t.display("#{alternate_on}"), "0")
        t.type("echo cooked-$((6*7))")
        t.keys("Enter")
        self.wait_for("cooked-42")

        # Continued, the editor is drawn again whole and takes keys as before:
        # Ctrl+S saves instead of stopping the terminal's output.
        t.type("fg")
        t.keys("Enter")
        rows = self.wait_for(" ● zeta.txt ", row=0)
        self.assertEqual(t.display("#{alternate_on}"), "1")
        self.assertIn(" 1 az", rows[1])
        self.assertTrue(rows[23].endswith("Ln 1, Col 2   Plain Text   UTF-8"), rows[23])
        t.keys("C-s")
        self.wait_for("Salvo: zeta.txt", row=23)
        self.assertEqual(self.read("zeta.txt"), "az\n")
        # Bracketed paste is on again: a paste arrives as one edit.
        t.run("set-buffer", "b\nc")
        t.run("paste-buffer", "-p")
        self.wait_for(" 2 cz", row=2)
        t.keys("C-z")
        self.wait_for(lambda r: " 1 az" in r[1] and " 2 " not in r[2])
        t.keys("C-q")
        self.wait_for("shell$")
        self.assertEqual(t.display("#{alternate_on}"), "0")

    def test_a_hard_linked_file_on_a_full_disk(self):
        # A second hard link rules out the rename: the file is rewritten in
        # place, and a disk without room must leave both names with the old text.
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk],
                          capture_output=True).returncode != 0:
            self.skipTest("mounting a tmpfs is not permitted here")
        self.mounts = [disk]
        old = "".join(f"linha antiga {i}\n" for i in range(1100))[:16000]
        big, link = os.path.join(disk, "big.txt"), os.path.join(disk, "big-link.txt")
        with open(big, "w") as f:
            f.write(old)
        os.link(big, link)
        filler = os.path.join(disk, "filler")
        with open(filler, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"z" * 4096)
            except OSError:
                pass
        t = self.tmux_start_in_folder(big)
        self.wait_for(" big.txt ", row=0)
        pasted = os.path.join(self.dir, "pasted")
        with open(pasted, "w") as f:
            f.write("texto novo " * 2500)
        t.run("load-buffer", pasted)
        t.run("paste-buffer", "-p")
        self.wait_for(" ● big.txt ", row=0)
        t.keys("C-s")
        # (At 80 columns the status bar may cut a long message.)
        self.wait_for("Erro ao salvar: No space l", row=23)
        for name in (big, link):
            with open(name) as f:
                self.assertTrue(f.read() == old, name)
        self.assertIn("●", self.tmux.screen()[0])
        # With room again the same save goes through, to both names.
        os.remove(filler)
        t.keys("C-s")
        self.wait_for("Salvo: big.txt", row=23)
        with open(big) as f, open(link) as g:
            text = f.read()
            self.assertTrue(text.startswith("texto novo texto novo") and text.endswith(old + "\n"))
            self.assertEqual(g.read(), text)
        self.assertEqual(sorted(os.listdir(disk)), ["big-link.txt", "big.txt"])
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)

    def test_a_torn_write_in_place_keeps_the_old_text(self):
        # The first write into the workspace stores half its bytes and fails,
        # as on a filling disk; the file has a second hard link, so it is
        # rewritten in place. Both names keep the old text; the next save works.
        shim = os.environ.get("FAULT_SHIM")
        if not shim:
            self.skipTest("FAULT_SHIM names no fault injector")
        zeta, link = os.path.join(self.proj, "zeta.txt"), os.path.join(self.proj, "zeta-link.txt")
        os.link(zeta, link)
        env = (f"LD_PRELOAD={shim} ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 FAULT_DIR={self.proj} "
               "FAULT_CALL=write FAULT_AT=1 FAULT_HOW=half")
        self.start("proj/zeta.txt", env)
        t = self.tmux
        self.wait_for(" zeta.txt ", row=0)
        t.type("abc" * 40)
        self.wait_for(" ● zeta.txt ", row=0)
        t.keys("C-s")
        self.wait_for("Erro ao salvar: No space l", row=23)
        self.assertEqual(self.read("zeta.txt"), "z\n")
        self.assertEqual(self.read("zeta-link.txt"), "z\n")
        t.keys("C-s")
        self.wait_for("Salvo: zeta.txt", row=23)
        self.assertEqual(self.read("zeta.txt"), "abc" * 40 + "z\n")
        self.assertEqual(self.read("zeta-link.txt"), "abc" * 40 + "z\n")
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)

    def test_a_save_into_a_replaced_device_and_a_changed_file(self):
        t = self.tmux_start_in_folder("proj/zeta.txt")
        self.wait_for(" zeta.txt ", row=0)
        t.type("q")
        self.wait_for(" ● zeta.txt ", row=0)
        zeta = os.path.join(self.proj, "zeta.txt")
        os.remove(zeta)
        os.symlink("/dev/null", zeta)
        t.keys("C-s")
        self.wait_for("Erro ao salvar: não é um arquivo comum", row=23)
        self.assertIn("●", self.tmux.screen()[0])
        self.assertTrue(os.path.islink(zeta))
        # Another program puts a file there: the first Ctrl+S only warns,
        # a second one right after overwrites it.
        os.remove(zeta)
        self.write("zeta.txt", "deles\n")
        t.keys("C-s")
        # At 80 columns the path gives way first; the message reads through the key.
        self.wait_for("O arquivo foi alterado fora do editor — Ctrl+S de novo", row=23)
        self.assertEqual(self.read("zeta.txt"), "deles\n")
        t.keys("C-s")
        self.wait_for("Salvo: zeta.txt", row=23)
        self.assertEqual(self.read("zeta.txt"), "qz\n")
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)

    def test_a_250_byte_name(self):
        name = "n" * 246 + ".txt"
        self.write(name, "velho\n")
        t = self.tmux_start_in_folder("proj/" + name)
        self.wait_for("velho", row=1)
        t.type("novo ")
        self.wait_for(lambda r: "●" in r[0])
        t.keys("C-s")
        self.wait_for(lambda r: "●" not in r[0])
        self.assertEqual(self.read(name), "novo velho\n")
        self.assertEqual(sorted(os.listdir(self.proj)), sorted([name, "notes.md", "src", "zeta.txt"]))
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)

    def test_joiners_keep_tmux_in_step_with_the_screen(self):
        # A joiner between letters is not drawn (tmux would join the next
        # character written, wherever, to the cell before it); between emoji
        # it joins them into one picture, as tmux does.
        zwj = "\u200d"
        family = "\U0001F468" + zwj + "\U0001F469" + zwj + "\U0001F467"
        self.write(f"a{zwj}b.txt", f"a{zwj}b fim\nfamília {family} fim\n\U0001F468{zwj}x fim\n")
        t = self.tmux_start_in_folder()
        self.wait_for("Pasta aberta: proj", row=23)
        t.keys("C-p")
        t.type(f"a{zwj}b")
        self.wait_for("› ab")
        t.keys("Enter")
        shown = self.wait_for("Ln 1, Col 1", row=23)
        self.assertEqual(shown[1][27:].rstrip(), "│ 1 ab fim")
        self.assertEqual(shown[2][27:].rstrip(), f"│ 2 família {family} fim")
        self.assertEqual(shown[3][27:].rstrip(), "│ 3 \U0001F468x fim")
        name_row = next(r for r in shown if "· ab.txt" in r)
        self.assertEqual(name_row[:28], "· ab.txt".ljust(27) + "│")
        t.keys("C-p")
        t.type("zz")
        self.wait_for("› zz")
        t.keys("Escape")
        self.assertEqual(self.wait_for(lambda r: not any("› zz" in row for row in r)), shown)
        t.keys("C-q")
        self.assertEqual(self.wait_exit(), 0)

    def test_keys_about_a_line_of_emphasis_that_never_closes(self):
        # 900 KB of emphasis marks that never close, each looking on to the
        # line's end, and short lines below it that need the state after it:
        # keys in it and below it show at once (they took seconds each), and
        # once its colours are given up the program waits without work.
        line = "*a _b " * 150000
        self.write("long.md", line + "\n" + "".join(f"linha {i} com *ênfase*\n" for i in range(50)))
        t = self.tmux_start_in_folder("proj/long.md")
        self.wait_for("linha 0 com", row=2)
        t.type("Q")
        self.wait_for("1 Q*a _b", row=1, timeout=3.0)
        t.keys("Down", "Down", "End")
        t.type("W")
        self.wait_for("linha 1 com *ênfase*W", row=3, timeout=3.0)
        pid = int(subprocess.run(["pgrep", "-P", t.display("#{pane_pid}"), "-f", "long.md"],
                                 capture_output=True, text=True).stdout.split()[0])

        def cpu_ticks():
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])

        deadline = time.monotonic() + 20
        while True:
            before = cpu_ticks()
            time.sleep(1.0)
            if cpu_ticks() == before:
                break
            if time.monotonic() > deadline:
                self.fail("the program kept working on the line's colours")
        t.keys("C-q")

    def test_help_and_version_do_not_touch_the_terminal(self):
        for args, check in ((["-V", "-h"], lambda o: o.startswith("tessary — editor de código") and o.endswith(".\n\n")),
                            (["a.txt", "--version"], lambda o: o == "tessary 0.1.0\n")):
            out = subprocess.run([TESSARY] + args, capture_output=True, text=True, stdin=subprocess.DEVNULL)
            self.assertEqual(out.returncode, 0)
            self.assertTrue(check(out.stdout), out.stdout)

    def test_no_terminal_is_an_error(self):
        out = subprocess.run([TESSARY, self.proj], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        self.assertEqual(out.returncode, 1)
        self.assertTrue(out.stderr.startswith("Error: "), out.stderr)

    # -- helpers --------------------------------------------------------------

    def tmux_start_in_folder(self, arg="proj"):
        self.start(arg)
        return self.tmux

    def assert_terminal_given_back(self):
        rows = self.wait_for("shell-after")
        self.assertIn("shell-before", "\n".join(rows))
        self.assertEqual(self.tmux.display("#{alternate_on}"), "0")
        self.assertEqual(self.tmux.display("#{cursor_flag}"), "1")


if __name__ == "__main__":
    if len(sys.argv) < 2 or shutil.which("tmux") is None:
        sys.exit("usage: session_test.py PATH_TO_TESSARY (and tmux on the PATH)")
    TESSARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
