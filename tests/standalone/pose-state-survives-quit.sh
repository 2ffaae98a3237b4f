#!/usr/bin/env bash
# The standalone program started with "--pose vantor-01" on JACK runs for a few seconds, is closed
# as a user closes it, and leaves set-up vantor-01 as the state in its settings file. Started again
# without "--pose", it restores that state and saves it again at exit.
# Usage: pose-state-survives-quit.sh APP CLOSE-WINDOW CHECK-SAVED-STATE
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
check_saved_state="$3"

source "$(dirname "$0")/session.sh"

session_begin
write_jack_settings

start_program --pose vantor-01
sleep 3
stop_program

grep -q 'deviceType=&quot;JACK&quot;\|deviceType="JACK"' "$(settings_file)" || { session_log "JACK was not kept as the audio device"; exit 1; }
"$check_saved_state" "$(settings_file)" vantor-01

# A start without the set-up would save preset 0 unless the saved state came back.
start_program
sleep 1
stop_program
"$check_saved_state" "$(settings_file)" vantor-01
