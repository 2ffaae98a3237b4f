#!/usr/bin/env bash
# Hostile settings files: text after a processing instruction inside PROPERTIES or inside
# DEVICESETUP (on which JUCE's parser looped for ever at every start), 30,000 nested elements (which
# overflowed its stack) and the framework's compressed binary form unpacking to 64 MB. The program
# shows its window within seconds every time and quits cleanly; it keeps the JACK settings of the
# files that are well-formed, and moves the others aside unchanged and starts afresh.
# Usage: hostile-settings.sh APP CLOSE-WINDOW HOSTILE-SAVED-STATE
set -euo pipefail

export ORVO_APP="$1" ORVO_CLOSE_WINDOW="$2"
hostile_saved_state="$3"
export ORVO_WINDOW_WAIT=10

source "$(dirname "$0")/session.sh"

session_begin

settings="$(settings_file)"
refused="$settings.refused"
original="$session_dir/original.settings"

# replace_in_settings OLD NEW: replaces the first OLD of the settings file with NEW.
replace_in_settings()
{
    local text
    text="$(cat "$settings")"
    [[ "$text" == *"$1"* ]] || { session_log "no $1 in the settings"; return 1; }
    printf '%s' "${text/"$1"/"$2"}" >"$settings"
}

# The device set-up's element with the text as its content.
device_setup_end='audioDeviceBufferSize="512"/>'
inside_device_setup() { replace_in_settings "$device_setup_end" "audioDeviceBufferSize=\"512\">$1</DEVICESETUP>"; }

nested="$(printf '<a>%.0s' $(seq 30000))$(printf '</a>%.0s' $(seq 30000))"

for kind in properties devicesetup nested compressed; do
    rm -f "$refused"
    write_jack_settings

    case "$kind" in
        properties) replace_in_settings '<PROPERTIES>' '<PROPERTIES><?a?>x' ;;
        devicesetup) inside_device_setup '<?a?>x' ;;
        nested) inside_device_setup "$nested" ;;
        compressed) "$hostile_saved_state" compress "$settings" ;;
    esac

    cp "$settings" "$original"
    start_program

    case "$kind" in
        properties | devicesetup)
            program_ports >/dev/null || { session_log "$kind: the program is not on JACK"; exit 1; }
            [ ! -e "$refused" ] || { session_log "$kind: a readable file was moved aside"; exit 1; }
            ;;
        *)
            cmp -s "$refused" "$original" || { session_log "$kind: the file was not kept aside unchanged"; exit 1; }
            ;;
    esac

    stop_program

    if [ "$kind" = properties ] || [ "$kind" = devicesetup ]; then
        grep -q 'deviceType="JACK"' "$settings" || { session_log "$kind: JACK was not kept as the audio device"; exit 1; }
    fi

    grep -q 'name="windowX"' "$settings" || { session_log "$kind: no fresh settings were saved"; exit 1; }
done
