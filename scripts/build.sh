#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, ccache when present).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$top/build}
jobs=${TARVIK_JOBS:-$(nproc)}
# Paths relative to the checkout in the cache keys, so every clone shares one compiler cache.
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
"$top/scripts/moc-refresh.sh" "$build"
cmake --build "$build" -j "$jobs" "$@"
