#!/usr/bin/env bash
# The progress line in a real terminal, a tmux pane: a run of a few hundred
# constants, held stopped at its start for longer than the second before
# the line shows, must show the line while it runs and leave only its
# results once it has ended, with standard output on the same terminal or
# in a file. With standard error a pipe, nothing at all reaches it.
# Skipped (status 77) without tmux.
set -u
exe=$1
if ! command -v tmux >/dev/null; then
  echo "tmux is absent: skipped"
  exit 77
fi
unset TMUX  # a server of its own even when run inside tmux
work=$(mktemp -d)
# A server of its own, with room for every line, the pane kept when the
# program ends, and no status bar.
printf '%s\n' 'set -g history-limit 50000' 'set -g remain-on-exit on' \
  'set -g status off' >"$work/tmux.conf"
t() { tmux -S "$work/socket" -f "$work/tmux.conf" "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT
args=(--multiply 100000-100250 -f csv)
line_pattern='^shiftdiv: [0-9]+/251 constants \([0-9.]+%\) in [0-9]+:[0-9][0-9]'
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

# Once the process runs the program, stops it for longer than the delay
# before the line, so that the rest of the run is past it on any machine.
real_exe=$(readlink -f "$exe")
hold() {
  local pid=$1 deadline=$((SECONDS + 30))
  while [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$real_exe" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      fail "process $pid never ran $exe"
      return
    fi
    sleep 0.005
  done
  kill -STOP "$pid"
  sleep 1.1
  kill -CONT "$pid"
}

# Standard error a pipe: nothing on it, over a run longer than a second.
mkfifo "$work/err.fifo"
cat "$work/err.fifo" >"$work/err" &
reader=$!
"$exe" "${args[@]}" >"$work/expected" 2>"$work/err.fifo" &
program=$!
hold "$program"
wait "$program" || fail "the run with standard error a pipe: status $?"
wait "$reader"
if [ -s "$work/err" ]; then
  fail "with standard error a pipe, it was written to:"
  od -c "$work/err" | head -5
else
  echo "ok nothing on standard error when it is a pipe"
fi
lines=$(wc -l <"$work/expected")
[ "$lines" = 252 ] || fail "the reference run printed $lines lines, not 252"

# Lines of the pane, history and screen, wrapped ones joined, with no
# blanks at their ends, the "Pane is dead" notice and the last empty lines
# left out.
pane_lines() {
  t capture-pane -p -J -S - -E - -t "$1" | sed -e 's/[[:space:]]*$//' |
    grep -v '^Pane is dead' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# Runs the program in a new pane named `name`, with `redirect` after its
# arguments, held at its start, and sees the progress line on the pane's
# last line of text while it runs; returns once the program has ended. The
# pane's shell runs it as its child: tmux would start a stopped program of
# its own at once.
run_in_pane() {
  local name=$1 redirect=$2 pid= seen=0 deadline=$((SECONDS + 60))
  local pid_file="$work/$name.pid" status_file="$work/$name.status"
  if ! t new-session -d -s "$name" -x 250 -y 40 \
    "$quoted_exe $quoted_args $redirect & echo \$! >$(printf '%q' "$pid_file"); wait \$!; echo \$? >$(printf '%q' "$status_file")"; then
    fail "$name: tmux could not start a pane"
    return
  fi
  while [ -z "$pid" ]; do
    [ -s "$pid_file" ] && pid=$(cat "$pid_file")
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$name: the program did not start"
      return
    fi
    [ -n "$pid" ] || sleep 0.01
  done
  hold "$pid"
  # Until the program's status is known and the pane dead, all its output
  # read. (tmux may miss the status of a pane whose child was stopped.)
  while ! [ -s "$status_file" ] || [ "$(t display-message -p -t "$name" '#{pane_dead}')" != 1 ]; do
    # Read while the program is stopped, so that a fast machine's rest of
    # the run, however short, is seen line by line: the line it last drew
    # stays on the pane until it runs again.
    if [ "$seen" = 0 ] && kill -STOP "$pid" 2>/dev/null; then
      if t capture-pane -p -J -t "$name" | sed -e 's/[[:space:]]*$//' | grep -v '^$' |
        tail -n 1 | grep -Eq "$line_pattern"; then
        seen=1
      fi
      kill -CONT "$pid" 2>/dev/null
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "$name: still running after 60 s"
      return
    fi
    sleep 0.02
  done
  if [ "$seen" = 1 ]; then
    echo "ok $name: the progress line showed during the run"
  else
    fail "$name: no progress line seen during the run"
  fi
  [ "$(cat "$status_file")" = 0 ] || fail "$name: exit status $(cat "$status_file")"
}

quoted_exe=$(printf '%q' "$exe")
quoted_args=$(printf '%q ' "${args[@]}")

# Standard output on the same terminal: afterwards the pane holds the
# results exactly, and no trace of the line.
run_in_pane shared ""
sed -e 's/[[:space:]]*$//' "$work/expected" >"$work/expected.trimmed"
pane_lines shared >"$work/shared"
if cmp -s "$work/shared" "$work/expected.trimmed"; then
  echo "ok shared: the terminal holds the results alone"
else
  fail "shared: the terminal differs from the results"
  diff "$work/expected.trimmed" "$work/shared" | head -10
fi

# Standard output to a file: the file is the results, the pane empty.
run_in_pane apart ">$(printf '%q' "$work/apart.out")"
if cmp -s "$work/apart.out" "$work/expected"; then
  echo "ok apart: the file holds the results"
else
  fail "apart: the results differ"
fi
if [ -n "$(pane_lines apart)" ]; then
  fail "apart: the pane was left with:"
  pane_lines apart | head -5
else
  echo "ok apart: nothing left on the terminal"
fi
exit "$failed"
