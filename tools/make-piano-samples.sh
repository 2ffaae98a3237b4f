#!/usr/bin/env bash
# Derives the embedded piano recordings listed in resources/piano-samples.txt from the Salamander
# Grand Piano V3 packages (@audio-samples/piano-velocity6 as the soft layer, piano-velocity12 as the
# hard layer): mono, 44100 Hz, at most 8 s ending in a short fade-out, Ogg Vorbis. A line's own SoX
# effects come first (the hard layer's B notes, which the packages lack, are the C one semitone
# above played a semitone slower). The encode is repeatable: the same inputs give the same bytes.
#
# Usage: make-piano-samples.sh <list> <@audio-samples folder> <output folder>
set -euo pipefail

list="$1"
package_dir="$2"
out_dir="$3"
mkdir -p "$out_dir"

# convert <input> <output> [effects applied before the common chain]
convert() {
    local input="$1" output="$2"
    shift 2
    sox -R -D -V1 "$input" -t ogg -C 2 "$output.part" "$@" \
        channels 1 rate -v 44100 trim 0 8 fade t 0 -0 0.1 </dev/null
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

while read -r file source effects; do
    case "$file" in '' | '#'*) continue ;; esac
    # shellcheck disable=SC2086 # the effects are separate words
    start "$package_dir/$source" "$out_dir/$file" $effects
done <"$list"

# wait with a pid still reports a job that wait -n has already reaped.
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit "$status"
