#!/usr/bin/env bash
# The standalone program, started with the Piano set-up "--pose vantor-02" and with the Bells set-up
# "--pose vantor-03" on JACK, is recorded for a few seconds with jack_rec from its own output ports;
# each recording must sound, stay below full scale and hold no NaN. The recordings stay in
# RECORDING-DIR for listening.
# Usage: instrument-plays-poses.sh APP CLOSE-WINDOW CHECK-RECORDING RECORDING-DIR
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
check_recording="$3"
recording_dir="$4"

source "$(dirname "$0")/session.sh"

session_begin
mkdir -p "$recording_dir"

for pose in vantor-02 vantor-03; do
    rm -f "$(settings_file)"
    write_jack_settings
    recording="$recording_dir/$pose.wav"
    rm -f "$recording"

    start_program --pose "$pose"
    mapfile -t ports < <(program_ports)
    # Let the first notes of the set-up start, then record.
    sleep 1
    jack_rec -f "$recording" -d 4 -b 32 "${ports[@]}" >"$session_dir/jack_rec-$pose.log" 2>&1
    stop_program

    "$check_recording" "$recording"
done
