#!/usr/bin/env bash
# Compiles every source of the program, its tests and its benchmarks with gcc, the compiler
# users build with, and the warning flags of their build, warnings as errors: for its
# diagnostics only, without object files (so not the warnings that only code generation
# gives, the optimiser's among them: a full compile would take several times as long). The
# test build is clang's, and clang accepts code
# gcc refuses. scripts/test.sh runs this beside the tests; it also runs on its own:
#
#   scripts/gcc-check.sh [<build dir>]     (default: build-gcc/ in the checkout)
#
# Exits non-zero when gcc refuses a unit or warns. Nothing is linked or run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-gcc}
jobs=${TARVIK_JOBS:-$(nproc)}
export CC=gcc CXX=g++
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=true
# The user's configuration with the tests added. Precompiled headers off: each unit then
# compiles on its own includes, so a test whose include hides in the tests' shared
# precompiled header is refused here.
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVIK_SANITIZE=OFF -DTARVIK_BUILD_TESTS=ON -DTARVIK_PCH=OFF >/dev/null
fi
"$top/scripts/moc-refresh.sh" "$build"
# What the units include that the build makes: moc's output, every target's. Each target's moc
# step runs by itself: through the build it would wait for the libraries the target links to,
# and build them.
if ! made=$(find "$build" -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' -print0 |
    xargs -0 -r -I{} -P "$jobs" cmake -E cmake_autogen {} RelWithDebInfo 2>&1); then
    printf '%s\n' "$made"
    exit 1
fi
python3 "$top/scripts/gcc-check.py" "$build" "$jobs" && status=0 || status=$?
# scripts/test.sh lists the time it took with the times of its own phases.
if [ -n "${TARVIK_PHASE_LOG:-}" ]; then
    printf 'gcc check (beside the build and the tests)\t%s\n' "$SECONDS" >>"$TARVIK_PHASE_LOG"
fi
exit "$status"
