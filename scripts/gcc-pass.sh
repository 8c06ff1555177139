# The gcc pass beside a run of the tests (scripts/gcc-check.sh): started in a session of its
# own at the lowest priority, stopped with the run however the run ends, and judged at the
# run's end. Sourced by scripts/test.sh, not run.

gcc_pid=
gcc_log=

# gcc_pass_start <command>...: starts the pass, its output kept for its judgement.
gcc_pass_start() {
    gcc_log=$(mktemp /tmp/tarvik-gcc.XXXXXX)
    setsid nice -n 19 "$@" >"$gcc_log" 2>&1 &
    gcc_pid=$!
}

# Ends the pass and all it started, when it runs.
gcc_pass_stop() {
    [ -z "$gcc_pid" ] || kill -TERM -- "-$gcc_pid" 2>/dev/null || true
}

# Waits for the pass and prints its verdict; non-zero when gcc refused a unit.
gcc_pass_judge() {
    [ -n "$gcc_pid" ] || return 0
    local result=0
    if wait "$gcc_pid"; then
        tail -n 1 "$gcc_log"
    else
        echo "gcc refuses what the user's build compiles:"
        cat "$gcc_log"
        result=1
    fi
    gcc_pid=
    rm -f "$gcc_log"
    return $result
}
