#!/usr/bin/env bash
# Installs every Debian package that the build and the standalone program need; with --tests also
# what only the test suite needs (a DAW to host the plug-in in). Idempotent, and quick when
# everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    patch  # applies the project's patch to JUCE's VST3 wrapper
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev
    # libcurl's OpenSSL flavour: it refuses the huge RSA keys that GnuTLS spends minutes on. The
    # update check's TLS test builds its certificates with libssl-dev; nlohmann-json3-dev reads
    # the update document.
    libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
    libx11-dev libxtst-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    libexpat1-dev  # the reader of saved states and preset files
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth jackd2 jack-tools
    fonts-dejavu-core  # the symbols the interface font lacks (selector arrows)
    clang-format
    sox libsox-fmt-base
)

if [ "${1:-}" = "--tests" ]; then
    # clang and its libFuzzer build the fuzz target.
    packages+=(ardour clang libclang-rt-14-dev)
fi

# The machine's own Node.js may already bring npm; Debian's npm only when there is none.
if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
