#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite inside a fresh private network
# and mount namespace, so no test can reach or even see the machine's own network.
# Exits non-zero when anything fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVIK_BUILD_DIR:-$top/build}

if [ "$(id -u)" -ne 0 ]; then
    echo "scripts/test.sh builds private network namespaces and must run as root" >&2
    exit 2
fi

# How long each phase took, printed at the end (the tests' phases are logged by the namespace's
# script), so a change that slows the run shows.
phases=$(mktemp /tmp/tarvik-phases.XXXXXX)
export TARVIK_PHASE_LOG=$phases TARVIK_RUN_STARTED=$(date +%s)
phase_done() { # phase_done <name> <start>
    printf '%s\t%s\n' "$1" $((SECONDS - $2)) >>"$phases"
}
# The gcc pass (below) runs in a process group of its own, ended with the run however it ends.
. "$top/scripts/gcc-pass.sh"
trap 'gcc_pass_stop; "$top/scripts/print-phases.sh"' EXIT

started=$SECONDS
"$top/scripts/setup-deps.sh" --test
phase_done "package installs" $started
# gcc, the compiler users build with, compiles every source (scripts/gcc-check.sh) from here to
# the end of the tests, at the lowest priority: it takes the cores the build leaves idle (its
# links, its serial steps) and those of the tests, which wait on their peers' timers most of
# the time. In a run of a few tests it takes TARVIK_GCC_CHECK=1.
if [ -z "${1:-}" ] || [ "${TARVIK_GCC_CHECK:-}" = 1 ]; then
    gcc_pass_start "$top/scripts/gcc-check.sh" "${build}-gcc"
fi

# A full test build takes about 10 GB; a disk that fills up ends it in a link error that does
# not say so.
mkdir -p "$build"
free_kb=$(df -Pk "$build" | awk 'NR == 2 { print $4 }')
if [ ! -f "$build/build.ninja" ] && [ "${free_kb:-0}" -lt $((12 * 1024 * 1024)) ]; then
    echo "warning: $((free_kb / 1024 / 1024)) GB free for $build; a full test build takes about 10 GB" >&2
fi
# The tests, and the program the lab's tests start, run under AddressSanitizer and
# UndefinedBehaviorSanitizer: a memory fault or undefined behaviour ends the process that made it
# with a report, and so fails its test. Leaks are not reported: Qt's own, kept until exit by
# design, would drown ours.
# A run of the tests builds them, whatever a TARVIK_TESTS=OFF left in the environment says.
export TARVIK_BUILD_DIR=$build TARVIK_SANITIZE=ON TARVIK_TESTS=ON
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:detect_stack_use_after_return=0:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
started=$SECONDS
if [ -n "${1:-}" ]; then
    # A run of the tests a pattern names builds those tests and the program they may start.
    "$top/scripts/build.sh" --target build.ninja
    mapfile -t targets < <(cd "$build" && ctest -N -R "$1" | sed -n 's/^ *Test *#[0-9]*: //p')
    "$top/scripts/build.sh" --target tarvikx "${targets[@]}"
else
    "$top/scripts/build.sh"
fi
phase_done build $started
export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=true

# The libFuzzer targets build with clang into their own folder.
if [ -z "${1:-}" ]; then
    fuzz=${build}-fuzz
    if [ ! -f "$fuzz/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz" -G Ninja -DTARVIK_FUZZ=ON \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    "$top/scripts/moc-refresh.sh" "$fuzz"
    started=$SECONDS
    cmake --build "$fuzz" -j "${TARVIK_JOBS:-$(nproc)}"
    phase_done "fuzz build" $started
fi

unshare --net --mount --propagation private \
    env TARVIK_TEST_HARNESS=1 TARVIK_BUILD_DIR="$build" TARVIK_SOURCE_DIR="$top" \
    bash "$top/scripts/test-in-namespace.sh" "$@" &
tests_pid=$!
# A signal sent to this script alone reaches what it started; the tests then end as at a
# normal end, their lab taken down, and this script waits for that.
trap 'kill -TERM "$tests_pid" 2>/dev/null; gcc_pass_stop' HUP INT TERM
status=0
while true; do
    wait "$tests_pid" && status=0 || status=$?
    kill -0 "$tests_pid" 2>/dev/null || break
done
gcc_pass_judge && gcc_status=0 || gcc_status=$?
case $gcc_status in
    1) status=1 ;;
    # Stopped with the run, by the signal that stopped the tests: the run has failed already,
    # with the status that says how.
    2) [ "$status" -ne 0 ] || status=1 ;;
esac
exit "$status"
