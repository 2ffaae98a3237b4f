#!/usr/bin/env bash
# Builds the standalone program and starts it. Extra arguments go to the program (e.g. --pose vantor-02).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"

"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target OrvoScaleVantor_Standalone

exec "$build/OrvoScaleVantor_artefacts/Release/Standalone/Orvo Scale Vantor" "$@"
