# Shell functions for running the built standalone program as a user would: on a private X display
# (Xvfb), with a private JACK server on the dummy back end, and with a private home folder so that
# its settings file is the test's own. Source this file, then call session_begin; session_end runs
# on exit.
#
# Needs: ORVO_APP (the standalone executable), ORVO_CLOSE_WINDOW (orvo_close_window).

session_dir=""
xvfb_pid=""
jack_pid=""
program_pid=""

session_log() { echo "[session] $*" >&2; }

session_begin()
{
    session_dir="$(mktemp -d "${TMPDIR:-/tmp}/orvo-session.XXXXXX")"
    trap session_end EXIT

    export HOME="$session_dir/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    mkdir -p "$XDG_CONFIG_HOME"

    start_display
    start_jack
}

session_end()
{
    local status=$?

    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi

    for pid in "$jack_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done

    if [ $status -ne 0 ] && [ -n "$session_dir" ]; then
        for log in "$session_dir"/*.log; do
            [ -f "$log" ] && { echo "---- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
        done
    fi

    [ -n "$session_dir" ] && rm -rf "$session_dir"
    exit $status
}

# A display number Xvfb picks itself, so parallel runs never collide.
start_display()
{
    local displayFile="$session_dir/display"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$displayFile" >"$session_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!

    for _ in $(seq 100); do
        [ -s "$displayFile" ] && break
        sleep 0.1
    done

    [ -s "$displayFile" ] || { session_log "Xvfb did not start"; return 1; }
    export DISPLAY=":$(head -n 1 "$displayFile")"

    # JUCE looks the window-manager atoms up only if they exist; without a window manager nobody
    # else creates them, and without them the window would ignore a close request.
    "$ORVO_CLOSE_WINDOW" intern
}

# A JACK server of the test's own name on the dummy driver: no sound hardware needed. Its clients'
# sockets are not the test's own, so the test suite runs these sessions one at a time.
start_jack()
{
    export JACK_DEFAULT_SERVER="orvo-test-$$-$RANDOM"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -d dummy -r 48000 -p 512 >"$session_dir/jackd.log" 2>&1 &
    jack_pid=$!

    jack_wait --wait --timeout 15 >/dev/null || { session_log "jackd did not start"; return 1; }
}

settings_file() { echo "$XDG_CONFIG_HOME/Orvo Scale Vantor.settings"; }

# A settings file that selects the JACK server's playback ports as the audio output.
write_jack_settings()
{
    cat >"$(settings_file)" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
}

# The program's JACK output ports ("out_N" of the client named after the product), once they exist.
program_ports()
{
    for _ in $(seq 100); do
        local ports
        ports="$(jack_lsp | grep -E '^Orvo Scale Vantor:out_[0-9]+$' || true)"

        if [ -n "$ports" ]; then
            echo "$ports"
            return 0
        fi

        sleep 0.1
    done

    session_log "no JACK output ports of a client named \"Orvo Scale Vantor\" among these:"
    jack_lsp >&2 || true
    return 1
}

# start_program ARGS...: starts the standalone program and waits for its window.
start_program()
{
    "$ORVO_APP" "$@" >"$session_dir/program.log" 2>&1 &
    program_pid=$!
    "$ORVO_CLOSE_WINDOW" wait "$program_pid" "${ORVO_WINDOW_WAIT:-30}" || { session_log "the program showed no window"; return 1; }
}

# stop_program: closes the window as the user would, then waits for the program to end cleanly.
stop_program()
{
    "$ORVO_CLOSE_WINDOW" close "$program_pid" || { session_log "no window to close"; return 1; }
    wait_for_clean_exit
}

# signal_program SIGNAL: sends the program a signal, then waits for it to end cleanly.
signal_program()
{
    kill -s "$1" "$program_pid" || { session_log "the program was gone before SIG$1"; return 1; }
    wait_for_clean_exit
}

wait_for_clean_exit()
{
    for _ in $(seq 200); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done

    if kill -0 "$program_pid" 2>/dev/null; then
        session_log "the program did not quit"
        return 1
    fi

    local status=0
    wait "$program_pid" || status=$?
    program_pid=""
    [ $status -eq 0 ] || { session_log "the program ended with status $status"; return 1; }
}
