# Sourced by the steps of bench/long-run.sh beside trial-helpers.sh: sample prints one line
# for the program ($pid): seconds since the start of the run, resident memory (KiB), threads,
# open descriptors, POSIX timers, and from the newest census (object-census) the live QObjects
# and the timers of the main thread's objects.
sample() {
    local now rss threads fds posix census objects timers
    now=$(date +%s)
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
    posix=$(grep -c '^ID:' "/proc/$pid/timers" || true)
    census=$(ls "$TARVIK_CENSUS_DIR"/census-*.txt 2>/dev/null | tail -n 1)
    objects=$(awk '$1 == "objects" { print $2 }' "$census" 2>/dev/null)
    timers=$(awk '$1 == "main-thread-timers" { print $2 }' "$census" 2>/dev/null)
    printf '%6d %8d %4d %5d %3d %7s %5s\n' $((now - ${run_start:-now})) "$rss" "$threads" "$fds" \
        "$posix" "${objects:--}" "${timers:--}"
}
sample_header() { printf '%6s %8s %4s %5s %3s %7s %5s\n' s rss_kib thr fds ptm objects qtm; }
