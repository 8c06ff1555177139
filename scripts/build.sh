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
# The sanitized test build compiles with clang: the same instrumented code takes it about half
# the time gcc takes, and that build is most of a cold test run. The program users build keeps
# the default compiler.
if [ "${TARVIK_SANITIZE:-OFF}" = ON ]; then
    export CC=clang CXX=clang++
fi
# Configure when the folder is new or was made as another kind of build. A folder of another
# kind, or made with another compiler than asked for, starts afresh: CMake keeps the compiler it
# found first.
cache=$build/CMakeCache.txt
if [ -f "$cache" ] && {
    ! grep -qx "TARVIK_SANITIZE:BOOL=${TARVIK_SANITIZE:-OFF}" "$cache" ||
        { [ -n "${CXX:-}" ] && ! grep -qx "CMAKE_CXX_COMPILER:FILEPATH=$(command -v "$CXX")" "$cache"; }
}; then
    rm -rf "$cache" "$build/CMakeFiles"
fi
if [ ! -f "$build/build.ninja" ] || [ ! -f "$cache" ] ||
    ! grep -qx "TARVIK_BUILD_TESTS:BOOL=${TARVIK_TESTS:-ON}" "$cache"; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
fi
"$top/scripts/moc-refresh.sh" "$build"
cmake --build "$build" -j "$jobs" "$@"
