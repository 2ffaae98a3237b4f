#!/usr/bin/env bash
# Fails when any of the project's own C++ sources differs from what clang-format makes of it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'engine/*.cpp' 'engine/*.h' 'services/*.cpp' 'services/*.h' 'ui/*.cpp' 'ui/*.h' 'editor/*.cpp' 'editor/*.h' \
    'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h')

if [ ${#files[@]} -eq 0 ]; then
    exit 0
fi

clang-format --dry-run --Werror "${files[@]}"
