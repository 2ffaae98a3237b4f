#!/usr/bin/env bash
# The plug-in in a real DAW: headless Ardour 7 (ardour7-lua on its dummy back end) records a few
# seconds of the plug-in's MIDI output at 120 BPM onto a second track, saves the session with a
# parameter changed through Ardour, and reopens it in a new process. The recording must be preset 0
# on the 1/16 grid; every Ardour control must show the plug-in's own value after the track is
# created and after the session is reopened; the changed parameter and the plug-in's state must
# come back. Nothing lands outside a temporary folder.
# Usage: ardour-records-and-recalls.sh VST3-BUNDLE CHECK-ARDOUR-SESSION
set -euo pipefail

bundle="$1"
check="$2"
scripts="$(cd "$(dirname "$0")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "Ardour 7 is not installed (tools/setup.sh installs it)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/orvo-ardour.XXXXXX")"

finish()
{
    local status=$?

    if [ $status -ne 0 ]; then
        for log in "$work"/*.log; do
            [ -f "$log" ] && { echo "---- $(basename "$log")" >&2; tail -n 30 "$log" >&2; }
        done
    fi

    rm -rf "$work"
    exit $status
}
trap finish EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# No X server: the plug-in's framework must not reach for display :0.
export DISPLAY=:none

# Ardour loads only bundles that its own scanner has indexed, from folders on VST3_PATH.
export VST3_PATH="$(dirname "$bundle")"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$bundle" >"$work/scan.log" 2>&1

export ORVO_SESSION_DIR="$work/session"
session="$ORVO_SESSION_DIR/session.ardour"

ardour7-lua "$scripts/record-session.lua" >"$work/record.log" 2>&1 || true
[ -f "$ORVO_SESSION_DIR/record.done" ] || { echo "recording the session failed" >&2; exit 1; }

"$check" notes "$session" Capture
"$check" controls "$ORVO_SESSION_DIR/created.ardour"
"$check" controls "$session"
"$check" value "$session" transpose 7

ardour7-lua "$scripts/reopen-session.lua" >"$work/reopen.log" 2>&1 || true
[ -f "$ORVO_SESSION_DIR/reopen.done" ] || { echo "reopening the session failed" >&2; exit 1; }

"$check" controls "$ORVO_SESSION_DIR/reopened.ardour"
"$check" same-state "$session" "$ORVO_SESSION_DIR/reopened.ardour"
"$check" value "$ORVO_SESSION_DIR/reopened.ardour" transpose 7
