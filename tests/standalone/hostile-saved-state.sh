#!/usr/bin/env bash
# A hostile plug-in state in the standalone program's settings file (30,000 nested elements, which
# would overflow the stack of a recursive parser; text after a processing instruction, on which
# JUCE's parser loops for ever): the program still starts, shows its window, quits cleanly, keeps
# the audio device settings and saves a fresh program's state in place of it.
# Usage: hostile-saved-state.sh APP CLOSE-WINDOW HOSTILE-SAVED-STATE
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
hostile_saved_state="$3"

source "$(dirname "$0")/session.sh"

session_begin
write_jack_settings

for kind in nested instruction; do
    "$hostile_saved_state" write "$(settings_file)" "$kind"

    start_program
    sleep 1
    stop_program

    grep -q 'deviceType=&quot;JACK&quot;\|deviceType="JACK"' "$(settings_file)" || { session_log "$kind: JACK was not kept as the audio device"; exit 1; }
    "$hostile_saved_state" check "$(settings_file)"
done
