#!/usr/bin/env bash
# Configures and builds (Ninja, ccache when present).
#
# The build folder and its kind come from the environment:
#   TARVIK_BUILD_DIR   the folder (default build/)
#   TARVIK_SANITIZE    ON: AddressSanitizer and UndefinedBehaviorSanitizer (the test build)
#   TARVIK_TESTS       OFF: the program alone, without tests and benchmarks
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$top/build}
jobs=${TARVIK_JOBS:-$(nproc)}
# Paths relative to the checkout in the cache keys, so every clone shares one compiler cache.
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=true
options=(-DTARVIK_SANITIZE:BOOL="${TARVIK_SANITIZE:-OFF}" -DTARVIK_BUILD_TESTS:BOOL="${TARVIK_TESTS:-ON}")
# Configure when the folder is new or was made as another kind of build.
cache=$build/CMakeCache.txt
if [ ! -f "$build/build.ninja" ] ||
    ! grep -qx "TARVIK_SANITIZE:BOOL=${TARVIK_SANITIZE:-OFF}" "$cache" ||
    ! grep -qx "TARVIK_BUILD_TESTS:BOOL=${TARVIK_TESTS:-ON}" "$cache"; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
fi
"$top/scripts/moc-refresh.sh" "$build"
cmake --build "$build" -j "$jobs" "$@"
