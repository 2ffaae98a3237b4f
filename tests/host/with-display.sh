#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own (a display number Xvfb picks itself, so
# parallel runs never collide), with the window-manager atoms that JUCE looks for created by
# orvo_close_window. Usage: with-display.sh CLOSE-WINDOW COMMAND ARGS...
set -euo pipefail

close_window="$1"
shift

dir="$(mktemp -d "${TMPDIR:-/tmp}/orvo-display.XXXXXX")"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 2560x1600x24 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done

[ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
"$close_window" intern
"$@"
