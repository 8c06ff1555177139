# The gcc pass beside a run of the tests (scripts/gcc-check.sh): started in a session of its
# own at the lowest priority, stopped with the run however the run ends, and judged at the
# run's end. Sourced by scripts/test.sh, not run.

gcc_pid=
gcc_log=
gcc_stopped=0

# Runs its arguments at the lowest priority, from a session of its own. With automatic
# scheduling groups (/proc/sys/kernel/sched_autogroup_enabled), a new session is a group of its
# own that gets as large a share of the processors as the run's group, and nice counts only
# inside a group: the group's own nice goes to 19 too. Its processes run as SCHED_IDLE besides,
# the class that gives way to any other task waking on a core they hold; nice 19 lowers their
# disk priority.
gcc_lowest_priority='
    if [ -e /proc/self/autogroup ] && ! echo 19 2>/dev/null >/proc/self/autogroup; then
        echo "warning: the gcc pass runs in a scheduling group that could not be lowered" >&2
    fi
    exec chrt --idle 0 nice -n 19 "$@"
'

# gcc_pass_start <command>...: starts the pass, its output kept for its judgement.
gcc_pass_start() {
    gcc_log=$(mktemp /tmp/tarvik-gcc.XXXXXX)
    # Without job control the background process is no group leader, so setsid makes it the
    # leader of a session of its own in place: $! is the pass itself, its status the pass's,
    # and its process group all it starts. Under job control (a shell that exports its
    # options) it would lead a group already; setsid would then fork, and $! be a parent that
    # ends at once with 0 while the pass runs on out of reach. Job control stays off for the
    # rest of the run: nothing else in it wants it.
    set +m
    setsid --wait bash -c "$gcc_lowest_priority" gcc-pass "$@" >"$gcc_log" 2>&1 &
    gcc_pid=$!
}

# Ends the pass and all it started, when it still runs.
gcc_pass_stop() {
    [ -n "$gcc_pid" ] || return 0
    # Ended already (a zombie waiting for gcc_pass_judge), it was not stopped: its verdict holds.
    case $(ps -o stat= -p "$gcc_pid" 2>/dev/null) in
        '' | Z*) return 0 ;;
    esac
    gcc_stopped=1
    kill -TERM -- "-$gcc_pid" 2>/dev/null || true
}

# Waits for the pass and prints its verdict. Returns 0 when gcc compiled every unit, 1 when it
# refused one, 2 when the run stopped the pass before it finished (nothing is known then).
gcc_pass_judge() {
    [ -n "$gcc_pid" ] || return 0
    local status result
    # A signal the run takes ends the wait early, before the pass's status is known.
    while true; do
        wait "$gcc_pid" && status=0 || status=$?
        kill -0 "$gcc_pid" 2>/dev/null || break
    done
    if [ "$status" -eq 0 ]; then
        tail -n 1 "$gcc_log"
        result=0
    elif [ "$gcc_stopped" -eq 1 ]; then
        echo "the gcc pass was stopped before it finished"
        cat "$gcc_log"
        result=2
    else
        echo "gcc refuses what the user's build compiles:"
        cat "$gcc_log"
        result=1
    fi
    gcc_pid=
    rm -f "$gcc_log"
    return $result
}
