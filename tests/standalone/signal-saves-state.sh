#!/usr/bin/env bash
# Ended by SIGTERM, SIGHUP or SIGINT (logout, shutdown, kill, Ctrl+C), the standalone program quits
# as when its window is closed: it exits normally, and its settings file holds the window's place
# and the state it was playing, here a set-up given with "--pose" that no earlier run saved.
# Usage: signal-saves-state.sh APP CLOSE-WINDOW CHECK-SAVED-STATE
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
check_saved_state="$3"

source "$(dirname "$0")/session.sh"

session_begin

for run in TERM:vantor-03 HUP:vantor-04 INT:vantor-05; do
    signal="${run%%:*}"
    setup="${run#*:}"

    write_jack_settings
    start_program --pose "$setup"
    sleep 1
    signal_program "$signal" || { session_log "SIG$signal did not end the program normally"; exit 1; }

    grep -q 'name="windowX"' "$(settings_file)" || { session_log "SIG$signal: the settings were not saved"; exit 1; }
    "$check_saved_state" "$(settings_file)" "$setup" || { session_log "SIG$signal lost the state"; exit 1; }
done
