#!/usr/bin/env bash
# Derives the 66 embedded piano recordings from the Salamander Grand Piano V3 packages
# (@audio-samples/piano-velocity6 as the soft layer, piano-velocity12 as the hard layer):
# mono, 44100 Hz, at most 8 s ending in a short fade-out, Ogg Vorbis, named pNNN_soft.ogg and
# pNNN_hard.ogg. The hard layer's B notes, which the packages lack, come from the C one semitone
# above, played a semitone slower. The encode is repeatable: the same inputs give the same bytes.
#
# Usage: make-piano-samples.sh <velocity6 audio folder> <velocity12 audio folder> <output folder>
set -euo pipefail

soft_dir="$1"
hard_dir="$2"
out_dir="$3"
mkdir -p "$out_dir"

pitch_names=(C C# D D# E F F# G G# A A# B)

# "C4" for 60.
source_name() {
    echo "${pitch_names[$1 % 12]}$(($1 / 12 - 1))"
}

# convert <input> <output> [effects applied before the common chain]
convert() {
    local input="$1" output="$2"
    shift 2
    sox -R -D -V1 "$input" -t ogg -C 2 "$output.part" "$@" \
        channels 1 rate -v 44100 trim 0 8 fade t 0 -0 0.1
    mv "$output.part" "$output"
}

# A few conversions at a time; any failure fails the whole step.
max_jobs="$(nproc 2>/dev/null || echo 4)"
pids=()

start() {
    while [ "$(jobs -rp | wc -l)" -ge "$max_jobs" ]; do
        wait -n || true
    done
    convert "$@" &
    pids+=($!)
}

for note in $(seq 21 3 108); do
    name="$(source_name "$note")"
    start "$soft_dir/${name}v6.ogg" "$(printf '%s/p%03d_soft.ogg' "$out_dir" "$note")"

    if [ "$note" -ne 45 ] && [ "$note" -ne 60 ]; then
        start "$hard_dir/${name}v12.ogg" "$(printf '%s/p%03d_hard.ogg' "$out_dir" "$note")"
    fi
done

for b in $(seq 23 12 107); do
    above="$(source_name $((b + 1)))"
    start "$hard_dir/${above}v12.ogg" "$(printf '%s/p%03d_hard.ogg' "$out_dir" "$b")" speed -100c
done

# wait with a pid still reports a job that wait -n has already reaped.
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit "$status"
