#!/usr/bin/env bash
# Runs the demo program inside a detached tmux session, as a person would in
# a terminal: it must use the alternate screen and raw mode, and on q give
# back the shell's screen, cooked mode and the cursor, with exit status 0.
set -euo pipefail
demo=$1
export TERM=xterm-256color
sock="term-test-$$"
t() { tmux -L "$sock" "$@"; }
trap 't kill-server 2>/dev/null || true' EXIT

# Waits until the pane shows a line matching the pattern.
wait_for() {
  for _ in $(seq 100); do
    if t capture-pane -p | grep -q -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1"; t capture-pane -p; exit 1
}

t new-session -d -x 80 -y 24 "env -i TERM=$TERM PATH=$PATH bash --norc --noprofile"
t send-keys "PS1='prompt> '" Enter
wait_for '^prompt>'
t send-keys "echo before-demo; $demo; echo exit=\$?" Enter
wait_for 'tessary demo'
[ "$(t display -p '#{alternate_on}')" = 1 ] || { echo "alternate screen not used"; exit 1; }
if t capture-pane -p | grep -q before-demo; then echo "shell text visible on the demo's screen"; exit 1; fi

t send-keys C-a
wait_for 'key: Ctrl+a'
t send-keys x
wait_for 'key: x'
[ "$(t display -p '#{cursor_flag}')" = 1 ] || { echo "cursor hidden while the demo placed it"; exit 1; }
t send-keys q
wait_for '^exit=0$'
[ "$(t display -p '#{alternate_on}')" = 0 ] || { echo "still on the alternate screen"; exit 1; }
[ "$(t display -p '#{cursor_flag}')" = 1 ] || { echo "cursor left hidden"; exit 1; }
screen=$(t capture-pane -p)
grep -q before-demo <<<"$screen" || { echo "shell screen not restored"; echo "$screen"; exit 1; }
if grep -q 'tessary demo' <<<"$screen"; then echo "demo left on the normal screen"; exit 1; fi

# Cooked mode again: the line discipline echoes and edits lines.
t send-keys "stty -a | tr ' ' '\n' | grep -x -e icanon -e echo | tr '\n' ' '; echo" Enter
wait_for '^icanon echo'
echo "tmux run passed"
