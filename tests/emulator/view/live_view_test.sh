#!/usr/bin/env bash
# The live view in a real terminal (tmux, on a socket of its own in a
# mkdtemp folder): the whole panel at 80 x 24 (Braille) and 120 x 50 (half
# blocks), a resize followed on the next frame, one line saying what size
# is needed in a terminal too small, and the terminal given back on every
# way the program can end: Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, its output
# pipe closed, and its own exit.
#   live_view_test.sh PROGRAM     (the emulated backend's test program)
set -euo pipefail
program=$1
if ! command -v tmux >/dev/null; then
  echo "SKIP: tmux is not installed (Debian: apt-get install tmux)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/pcd8544-view.XXXXXX")
export LC_ALL=C.UTF-8
tm() { tmux -u -S "$work/socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# A session that outlives every test pane keeps the server up: a server that
# exits with its last session can race the next new-session ("server exited
# unexpectedly").
tm new-session -d -s keep "exec sleep 600"
failures=0
fail() { echo "FAIL: $*" >&2; echo "--- pane:" >&2; pane >&2; failures=$((failures + 1)); }

pane() { tm capture-pane -p -t view; }
# until_true COMMAND...: polls COMMAND for up to 30 s (a loaded machine
# draws slowly; a pass comes as soon as it holds).
until_true() {
  local start=$SECONDS
  until "$@"; do
    [ $((SECONDS - start)) -lt 30 ] || return 1
    sleep 0.1
  done
}
# Waits for the pane to match an extended regular expression.
matches() { pane | grep -Eq -- "$1"; }
wait_for() { until_true matches "$1"; }

# The program in a pane of the given size; its pid goes to $work/pid. The
# pane's shell carries on after it (40 numbered lines), so what the
# program left of the terminal shows; it outlives Ctrl-C with a trap (not
# by ignoring the signal, which the program would inherit).
start() {
  local cols=$1 rows=$2 how=${3:-plain}
  rm -f "$work/pid"
  local run="sh -c 'echo \$\$ > $work/pid; exec env EMU_TEST_DELAY_MS=150 $program'"
  [ "$how" = pipe ] && run="$run | head -3"
  tm new-session -d -s view -x "$cols" -y "$rows" \
    "ulimit -c 0; trap : INT QUIT; $run; echo ended; seq 1 40 | sed 's/^/after /'; exec sleep 600"
  until_true test -s "$work/pid" || true
}
stop() { tm kill-session -t view 2>/dev/null || true; }

# Frames: Braille is 42 cells of picture in a 44-wide frame, half blocks
# 84 in 86.
braille_top="┌$(printf '─%.0s' $(seq 42))┐"
half_top="┌$(printf '─%.0s' $(seq 84))┐"
count() { pane | grep -c -- "$1" || true; }

# The frame number on the status line.
frame_no() { pane | sed -n 's/^ normal .* frame \([0-9]*\) .*/\1/p' | tail -n1; }
# One whole picture, of a frame drawn after frame $4.
only_whole() {
  local now
  now=$(frame_no)
  [ -n "$now" ] && [ "$now" -gt "$4" ] && whole "$1" "$2" "$3" && [ "$(count '┌')" -eq 1 ]
}
no_picture() { [ "$(count '[┌│└]')" -eq 0 ]; }

# A whole picture: its top, the rows of the picture, its bottom, the status.
whole() {
  local top=$1 rows=$2 width=$3
  local text
  text=$(pane)
  echo "$text" | grep -qxF -- "$top" || return 1
  local inside
  inside=$(echo "$text" | grep -cE "^│.{$width}│$" || true)
  [ "$inside" -eq "$rows" ] || return 1
  echo "$text" | grep -qE "^└─+┘$" || return 1
  echo "$text" | grep -qE "^ normal  Vop 45  frame [0-9]+  faults 0" || return 1
}

# -- 80 x 24: Braille, with the program's lines above it.
start 80 24
if ! wait_for "frame 3$" || ! whole "$braille_top" 12 42; then fail "80 x 24: no whole Braille picture"; fi
[ "$(count '^frame [0-9]')" -ge 2 ] || fail "80 x 24: the program's lines do not show"
stop

# -- 120 x 50: half blocks.
start 120 50
if ! wait_for "frame 3$" || ! whole "$half_top" 24 84; then fail "120 x 50: no whole half-block picture"; fi
stop

# -- Resizes, each followed on the next frame, nothing left of the last.
start 120 50
wait_for "frame 2$" || fail "resize: no frame before the resize"
before=$(frame_no)
tm resize-window -t view -x 80 -y 24
until_true only_whole "$braille_top" 12 42 "${before:-0}" ||
  fail "resize to 80 x 24: not one whole Braille picture after frame $before"
tm resize-window -t view -x 40 -y 12
if ! wait_for "view needs 44x18"; then fail "resize to 40 x 12: no line saying the size needed"; fi
until_true no_picture || fail "resize to 40 x 12: a broken picture is left"
tm resize-window -t view -x 100 -y 40
before=$(frame_no)
until_true only_whole "$half_top" 24 84 "${before:-0}" ||
  fail "resize to 100 x 40: not one whole half-block picture"
stop

# -- Every way out leaves the terminal whole: the shell's 40 lines scroll
# the full height, so the last one is on the bottom row and no picture is
# left pinned there.
clean_after() {
  local what=$1
  if ! wait_for "^after 40$"; then fail "$what: the shell did not carry on"; return; fi
  local last
  last=$(pane | sed '/^$/d' | tail -n1)
  [ "$last" = "after 40" ] || fail "$what: the last line is '$last', not 'after 40'"
  [ "$(count '[┌└]')" -eq 0 ] || fail "$what: a picture is still pinned"
}
for way in C-c 'C-\' TERM HUP; do
  start 80 24
  wait_for "frame 2$" || fail "$way: no frame"
  case $way in
    C-*) tm send-keys -t view "$way" ;;
    *) kill -s "$way" "$(cat "$work/pid")" ;;
  esac
  clean_after "$way"
  stop
done

# Its own exit (after the frames asked for).
tm new-session -d -s view -x 80 -y 24 \
  "env PCD8544_EMU_EXIT_AFTER=3 EMU_TEST_DELAY_MS=100 $program; seq 1 40 | sed 's/^/after /'; exec sleep 600"
clean_after "exit"
stop

# Standard output into a pipe that closes: the view is redrawn in place on
# the terminal, and the program dies of SIGPIPE with the terminal whole.
start 80 24 pipe
clean_after "pipe closed"
stop

[ "$failures" -eq 0 ] || exit 1
echo "live view: ok"
