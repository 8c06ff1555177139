#!/usr/bin/env bash
# Runs inside the private namespace that scripts/test.sh made: prepares it as the lab expects,
# then runs CTest. Not meant to be started by hand.
#
# The lab's tests run several at a time, each in namespaces of its own below this one, with its
# own lab (scripts/lab/lab-test.sh). Every other test runs at the same time in a namespace of
# its own that holds loopback only: a test that is not about the lab (a window that pings its
# host or browses for services) would otherwise send into a lab while a lab test counts what
# it sees there, and would itself find a lab there at some moments and not at others.
set -euo pipefail
if [ "${TARVIK_TEST_HARNESS:-}" != 1 ]; then
    echo "run scripts/test.sh instead" >&2
    exit 2
fi
top=$TARVIK_SOURCE_DIR
build=$TARVIK_BUILD_DIR

# ctest with the given arguments, on a session bus of its own with an unlocked Secret Service
# for the keychain tests.
run_ctest() {
    dbus-run-session -- bash -c '
        set -u
        eval "$(printf "tarvik-test\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
        export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
        cd "$1"
        shift
        ctest --output-on-failure --no-tests=error "$@"
    ' _ "$build" "$@"
}

# Each run gets a clean home: settings, the store and user icons start empty.
use_home() { # use_home <folder>
    export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share
    export XDG_CACHE_HOME=$1/home/.cache XDG_RUNTIME_DIR=$1/runtime
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# How many tests of a group the arguments select.
count_tests() {
    (cd "$build" && ctest -N "$@") | sed -n 's/^Total Tests: //p'
}

if [ "${TARVIK_TEST_GROUP:-}" = plain ]; then
    # The namespace of the tests without the lab (made below): loopback, unprivileged ping
    # sockets and this namespace's own /sys; the rest (the fresh /run, the resolver, the hosts
    # table, the temporary folder) comes with the mounts of the harness.
    ip link set lo up
    sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    mount -t sysfs sysfs /sys
    # CTest keeps its log of every test's output in Testing/Temporary/LastTest.log, where the
    # lab's tests, running at the same time, keep theirs: this group's goes to
    # Testing/without-lab/ instead, so both can be read after the run.
    mkdir -p "$build/Testing/Temporary" "$build/Testing/without-lab"
    mount --bind "$build/Testing/without-lab" "$build/Testing/Temporary"
    use_home "$TARVIK_TEST_SCRATCH/plain"
    export QT_QPA_PLATFORM=offscreen
    run_ctest "$@"
    exit $?
fi

. "$top/scripts/lab/lab-common.sh"
lab_prepare_namespace

# Temporary files (the lab's state folder among them) go to a folder of this run's own, so
# nothing an earlier run left in /tmp is seen, and all of it goes with the run.
scratch=$(mktemp -d /tmp/tarvik-test.XXXXXX)
# However the run ends (its last test, a failure, or a signal: a CI time-out killing the
# process group, Ctrl+C), what it started ends with it: the tests, the lab (whose daemons run
# detached, outside the run's process group) and whatever else carries the run's mark, and
# only then the scratch folder, which the lab's own watcher needs to know its lab.
export TARVIK_LAB_RUN=$scratch
end_run() {
    local status=$1
    trap '' HUP INT TERM
    lab_end_processes $(lab_descendants $$)
    "$top/scripts/lab/lab-down.sh" || status=1
    lab_end_processes $(lab_marked_processes "$TARVIK_LAB_RUN")
    if [ -f "$scratch/lab-tests" ]; then
        xargs -r rm -rf <"$scratch/lab-tests"
    fi
    rm -rf "$scratch"
    exit "$status"
}
trap 'end_run $?' EXIT
lab_exit_on_signals
mkdir -m 1777 "$scratch/tmp"
export TMPDIR=$scratch/tmp
# The tests' own resolver and hosts table: no name leaves the namespace.
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$scratch/resolv.conf"
cp "$top/tests/fixtures/hosts" "$scratch/hosts"
lab_use_resolver "$scratch/resolv.conf"
mount --bind "$scratch/hosts" /etc/hosts

use_home "$scratch/lab"
export QT_QPA_PLATFORM=offscreen

jobs=${TARVIK_JOBS:-$(nproc)}
# Each lab test runs in namespaces of its own with a lab of its own (scripts/lab/lab-test.sh),
# so several run at once. They spend most of their time waiting on their peers' timers, so
# they take half the jobs, and at least two; the other tests share the rest.
lab_jobs=${TARVIK_LAB_JOBS:-$((jobs / 2 > 2 ? jobs / 2 : 2))}
plain_jobs=$((jobs > lab_jobs ? jobs - lab_jobs : 1))
filter=()
[ -z "${1:-}" ] || filter=(-R "$1")
lab_args=(--label-regex '^lab$' "${filter[@]}")
plain_args=(--label-exclude '^(lab|fuzz)$' "${filter[@]}")

plain_count=$(count_tests "${plain_args[@]}")
lab_count=$(count_tests "${lab_args[@]}")
# A selection that names no test is a mistyped run (an option where the name belongs), not a
# pass.
if [ -n "${filter[*]}" ] && [ "$plain_count" = 0 ] && [ "$lab_count" = 0 ]; then
    echo "no test matches '$1' (scripts/test.sh takes a test-name pattern, not ctest options)" >&2
    exit 2
fi
# A whole run tests everything: a group that holds nothing (a build made without its tests,
# a label lost) would pass having tested nothing.
if [ -z "${filter[*]}" ]; then
    for group in "tests without the lab:$plain_count" "lab tests:$lab_count"; do
        if [ "${group##*:}" = 0 ]; then
            echo "the build in $build holds no ${group%:*}: a run that tests nothing fails" >&2
            exit 1
        fi
    done
    if [ ! -f "${build}-fuzz/CTestTestfile.cmake" ]; then
        echo "no fuzzers were built in ${build}-fuzz: a run that fuzzes nothing fails" >&2
        exit 1
    fi
fi
# A test function that skips fails the run (scripts/test-skips.py), but for the few that
# tests/allowed-skips names; each test records what it did, and a record older than the run
# is not this run's. Debian's own interpreter where there is one: a version manager's stand-in
# for it, first on the PATH, can take seconds to start on a busy machine.
skips=("$(command -v /usr/bin/python3 || command -v python3)" "$top/scripts/test-skips.py")
touch "$scratch/tests-started"

# Records how long a phase took (since <start>, by default since the tests began) for the
# summary scripts/test.sh prints at its end.
phase_done() { # phase_done <name> [<start>]
    [ -n "${TARVIK_PHASE_LOG:-}" ] || return 0
    printf '%s\t%s\n' "$1" $((SECONDS - ${2:-0})) >>"$TARVIK_PHASE_LOG"
}

status=0
plain_pid=
if [ "$plain_count" != 0 ]; then
    # Their lines are marked, as they come between those of the lab's tests.
    (
        set +e
        TARVIK_TEST_GROUP=plain TARVIK_TEST_SCRATCH=$scratch \
            unshare --net --mount --propagation private \
            bash "$top/scripts/test-in-namespace.sh" -j "$plain_jobs" "${plain_args[@]}" 2>&1 |
            sed -u 's/^/[without lab] /'
        result=${PIPESTATUS[0]}
        phase_done "tests without the lab ($plain_count, $plain_jobs at once)"
        exit "$result"
    ) &
    plain_pid=$!
fi
# Each ctest in the background: a signal is taken at once, not when that ctest ends.
if [ "$lab_count" != 0 ]; then
    TARVIK_TEST_RESOLV_CONF=$scratch/resolv.conf run_ctest -j "$lab_jobs" "${lab_args[@]}" &
    wait $! || status=$?
    phase_done "lab tests ($lab_count, $lab_jobs at once)"
fi
if [ -n "$plain_pid" ]; then
    wait "$plain_pid" || status=$?
fi
if ! "${skips[@]}" "$build" "$top/tests/allowed-skips" "$scratch/tests-started" "${filter[@]}"; then
    [ "$status" -ne 0 ] || status=1
fi

if [ -z "${1:-}" ]; then
    started=$SECONDS
    (cd "${build}-fuzz" && ctest --output-on-failure --no-tests=error -j "$jobs") &
    wait $! || status=$?
    phase_done fuzzers "$started"
fi
exit $status
