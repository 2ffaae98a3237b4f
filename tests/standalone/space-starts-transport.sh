#!/usr/bin/env bash
# The standalone program takes the space bar as soon as its window shows: Space pressed through
# the X server right after the window maps starts the transport (the running lamp lights), and
# Space again stops or starts it after the wrapper's Options menu, the window's own menu and the
# about window have each been opened and closed.
# Usage: space-starts-transport.sh APP CLOSE-WINDOW CHECK-SCREENSHOT
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
check_screenshot="$3"

source "$(dirname "$0")/session.sh"

# Nothing here may reach the network: a wrong menu item would only meet a closed local port.
export http_proxy="http://127.0.0.1:9" https_proxy="http://127.0.0.1:9" HTTP_PROXY="http://127.0.0.1:9" HTTPS_PROXY="http://127.0.0.1:9"

close_window() { "$ORVO_CLOSE_WINDOW" "$@"; }

# expect_lamp lit|dark: waits up to 5 s for the running lamp to show that state.
expect_lamp()
{
    local state=""
    for _ in $(seq 25); do
        close_window grab "$program_pid" "$session_dir/window.ppm"
        state="$("$check_screenshot" --lamp "$session_dir/window.ppm")"
        [ "$state" = "$1" ] && return 0
        sleep 0.2
    done

    session_log "the running lamp is $state, not $1 ($2)"
    return 1
}

# press KEY: one key through the X server, then a moment for the program to take it.
press() { close_window key "$1"; sleep 0.3; }

session_begin
write_jack_settings

start_program
# As a window manager does with a newly mapped window; then Space at once.
close_window focus "$program_pid"
press space
expect_lamp lit "Space right after the window mapped"

read -r width height < <(close_window size "$program_pid")
# The editor fills the window at the bottom, inside equal side borders.
border=$(((width - 920) / 2))
top=$((height - 738 - border))

# windows N: waits until the program shows exactly N windows (the main one, a menu, a dialog).
windows() { close_window wait "$program_pid" 10 "$1" || { session_log "the program does not show $1 windows"; return 1; }; }

# escape_to N: Escape until the program shows N windows. A menu or dialog takes the keyboard only
# once the program has run its first events after mapping it; on a busy machine a key sent before
# that goes to the main window, so it is sent again rather than lost.
escape_to()
{
    for _ in 1 2 3; do
        press Escape
        close_window wait "$program_pid" 4 "$1" && return 0
    done

    session_log "Escape did not bring the program back to $1 windows"
    return 1
}

# The wrapper's Options menu in the title bar, closed with Escape.
close_window click "$program_pid" 30 12
windows 2
escape_to 1
press space
expect_lamp dark "Space after the Options menu"

# The window's own menu (the key at the top right), closed with Escape.
close_window click "$program_pid" $((border + 896)) $((top + 29))
windows 2
escape_to 1
press space
expect_lamp lit "Space after the window's menu"

# The about window, the menu's last item, closed with Escape.
close_window click "$program_pid" $((border + 896)) $((top + 29))
windows 2
press Up
press Return
sleep 0.5
windows 2
escape_to 1
press space
expect_lamp dark "Space after the about window"

stop_program
