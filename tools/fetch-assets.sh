#!/usr/bin/env bash
# Fetches the pinned third-party assets (piano recordings, interface font) with npm into a cache
# outside the source tree. npm checks each package against the integrity in package-lock.json.
# Prints the cache's node_modules folder.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cache="${ORVO_ASSET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvo-scale-vantor/assets}"
mkdir -p "$cache"

if ! cmp -s "$here/assets/package-lock.json" "$cache/package-lock.json" || [ ! -d "$cache/node_modules" ]; then
    cp "$here/assets/package.json" "$here/assets/package-lock.json" "$cache/"
    (cd "$cache" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2)
fi

echo "$cache/node_modules"
