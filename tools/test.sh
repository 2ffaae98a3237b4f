#!/usr/bin/env bash
# Builds everything and runs every test: the format check, the test suite, and the test suite
# again under the address and undefined-behaviour sanitizers, then builds the libFuzzer target with
# clang without running it (skip both with ORVO_SKIP_SANITIZERS=1).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/tools/setup.sh" --tests
"$root/tools/check-format.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$jobs"

if [ "${ORVO_SKIP_SANITIZERS:-0}" != "1" ]; then
    sanitized="$build-sanitize"
    cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVO_SANITIZE=ON -DORVO_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$sanitized" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$sanitized" --no-tests=error --output-on-failure -j "$jobs" -LE no-sanitizer

    # Only the fuzzer's target, so that a change clang refuses cannot break it unseen; its runs are
    # long and stay outside CI (see the README).
    fuzz="$build-fuzz"
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVO_SANITIZE=ON -DORVO_BUILD_FUZZERS=ON -DORVO_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$fuzz" -j "$jobs" --target orvo_state_fuzzer
fi
