#!/usr/bin/env bash
# The standalone program, started with the Piano set-up "--pose vantor-02", shows its own window:
# a picture of the real window on the X display must show the panel, the lit running lamp and lit
# keys (kept in SCREENSHOT-DIR). Then the program's processor time is measured while it plays, with
# the window shown and with it unmapped, in total and on its message thread, and printed; then again
# after a click on the factory preset "Dice Roll" (Random rate and length), its busiest window.
# Usage: window-shows-pose.sh APP CLOSE-WINDOW CHECK-SCREENSHOT SCREENSHOT-DIR
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
check_screenshot="$3"
screenshot_dir="$4"

source "$(dirname "$0")/session.sh"

# Clock ticks of user and system time of a process (or one of its threads) so far; the fields
# are counted after the command name, which may hold blanks.
cpu_ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

session_begin
mkdir -p "$screenshot_dir"
write_jack_settings

start_program --pose vantor-02
# Let the set-up play and the window settle.
sleep 2

"$ORVO_CLOSE_WINDOW" grab "$program_pid" "$session_dir/window.ppm"
"$check_screenshot" "$session_dir/window.ppm" "$screenshot_dir/standalone-vantor-02.png"

# Processor time over a few seconds of playing: of the whole program and of its message thread,
# which runs the window and nothing else while playing.
measure()
{
    local seconds=5 hz process_before window_before
    hz="$(getconf CLK_TCK)"
    process_before="$(cpu_ticks "/proc/$program_pid/stat")"
    window_before="$(cpu_ticks "/proc/$program_pid/task/$program_pid/stat")"
    sleep "$seconds"
    awk -v p=$(($(cpu_ticks "/proc/$program_pid/stat") - process_before)) \
        -v w=$(($(cpu_ticks "/proc/$program_pid/task/$program_pid/stat") - window_before)) -v hz="$hz" -v s="$seconds" -v what="$1" \
        'BEGIN { printf "[session] playing with the window %s: process %.1f %% of one core, message thread %.1f %%\n", what, 100 * p / hz / s, 100 * w / hz / s }' >&2
}

measure "shown (the Piano set-up)"
mapfile -t hidden < <("$ORVO_CLOSE_WINDOW" hide "$program_pid")
measure "unmapped"
"$ORVO_CLOSE_WINDOW" show "${hidden[@]}"
"$ORVO_CLOSE_WINDOW" wait "$program_pid" 10

# The second preset key, at (313, 87) of the 920 x 738 content, which sits at the bottom of the
# window, centred between borders as wide as the bottom one.
read -r window_width window_height < <("$ORVO_CLOSE_WINDOW" size "$program_pid")
border=$(( (window_width - 920) / 2 ))
"$ORVO_CLOSE_WINDOW" click "$program_pid" $(( border + 313 )) $(( window_height - 738 - border + 87 ))
sleep 1
"$ORVO_CLOSE_WINDOW" grab "$program_pid" "$session_dir/dice-roll.ppm"
# Kept for looking at (that the click chose the preset); one scale sounds at a time, so the
# check's lit keys on both keyboards need not hold.
"$check_screenshot" "$session_dir/dice-roll.ppm" "$screenshot_dir/standalone-dice-roll.png" || true
measure "shown (Dice Roll)"

stop_program
