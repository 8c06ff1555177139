#!/usr/bin/env bash
# A long run of the whole program, as a desk keeps it open for days, inside a private lab of
# its own (lab variant second-station; the program is started, so never in this machine's
# network). Run as root:
#   bench/long-run.sh [minutes, default 12] [build folder, default build-bench]
# TARVIK_LONG_RUN_IDLE=1 leaves out the repeated user actions (bench/long-run-steps.sh says
# which). Every 30 s a line of bench/long-run-sample.sh goes to <build>/long-run/samples.txt:
# resident memory, threads, descriptors, POSIX timers, live QObjects and the main thread's Qt
# timers; the census of live objects by class is in <build>/long-run/census/ (compare the
# first and the last), screenshots of the set-up and the end beside them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-12}
build=$(cd "${2:-$top/build-bench}" && pwd)
out=$build/long-run
census=$build/bench/libobject-census.so
[ -f "$census" ] || { echo "no $census (scripts/build.sh)" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/census"
# The program with the census loaded into it alone (not into the trial's helpers).
cat >"$out/program.sh" <<EOF
#!/bin/sh
export LD_PRELOAD=$census TARVIK_CENSUS_DIR=$out/census
exec $build/src/app/tarvikx "\$@"
EOF
chmod +x "$out/program.sh"
export TARVIK_TRIAL_DIR=$out TARVIK_TRIAL_PROGRAM=$out/program.sh TARVIK_LAB_VARIANT=second-station
export TARVIK_LONG_RUN_MINUTES=$minutes TARVIK_LONG_RUN_DIR=$top/bench
exec "$top/scripts/lab/trial.sh" "$top/bench/long-run-steps.sh"
