#!/usr/bin/env bash
# Hand trials: the built program, started as a new user would start it (an empty home, a
# session bus with an unlocked Secret Service), as the lab's client computer on a virtual X
# server, driven by xdotool while scrot captures the screen.
#
#   scripts/lab/trial.sh <steps file>      run the steps beside the program, then end it
#   scripts/lab/trial.sh --serve           start the program and wait for steps (--send)
#   scripts/lab/trial.sh --send '<steps>'  run steps in the served trial, print their output
#   scripts/lab/trial.sh --stop            end the served trial (the lab goes with it)
#
# Steps are bash, run inside the lab beside the program with DISPLAY set; besides xdotool they
# may use the helpers of trial-helpers.sh (shot, win, click, ...). Screenshots and the program's output
# (program.log) go to build/trial/ (TARVIK_TRIAL_DIR); the program is build/src/app/tarvikx
# (TARVIK_TRIAL_PROGRAM). TARVIK_LAB_VARIANT picks a lab variant as for run-in-lab.sh.
# TARVIK_TRIAL_HOME names a home to start from instead of an empty one (a user with history);
# the trial runs on a copy of it, so the folder named stays as it is.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
dir=${TARVIK_TRIAL_DIR:-$top/build/trial}
program=${TARVIK_TRIAL_PROGRAM:-$top/build/src/app/tarvikx}
control=$dir/control

usage() { sed -n '2,14p' "$0" >&2; exit 2; }

served() { [ -p "$control" ] && [ -f "$dir/serve.pid" ] && kill -0 "$(cat "$dir/serve.pid")" 2>/dev/null; }

# Hands one steps text to the served trial and prints what it printed. The reply is a FIFO,
# so this returns as soon as the steps are done.
send() {
    served || { echo "no trial is served (scripts/lab/trial.sh --serve)" >&2; return 1; }
    local request
    request=$(mktemp "$dir/request.XXXXXX")
    printf '%s\n' "$1" >"$request"
    mkfifo "$request.reply"
    printf '%s\n' "$request" >"$control"
    local status=0
    cat "$request.reply" || status=$?
    rm -f "$request" "$request.reply"
    return $status
}

case "${1:-}" in
    --send)
        [ $# -eq 2 ] || usage
        send "$2"
        exit
        ;;
    --stop)
        send 'trial_stop' || true
        exit 0
        ;;
    --inner) ;;
    --serve | -* | "")
        [ "${1:-}" = --serve ] || usage
        ;;
esac

if [ "${1:-}" != --inner ]; then
    [ "$(id -u)" -eq 0 ] || { echo "trial.sh runs the lab and must run as root" >&2; exit 2; }
    [ -x "$program" ] || { echo "no program at $program (scripts/build.sh)" >&2; exit 2; }
    for tool in xdotool scrot xvfb-run dbus-run-session gnome-keyring-daemon; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup-deps.sh --test)" >&2; exit 2; }
    done
    if served; then
        echo "a trial is served already (scripts/lab/trial.sh --stop)" >&2
        exit 2
    fi
    mkdir -p "$dir"
    steps=serve
    [ "$1" = --serve ] || steps=$(realpath "$1")
    # A fresh home each time: run-in-lab.sh makes one when TARVIK_LAB_HOME is unset.
    unset TARVIK_LAB_HOME
    if [ -n "${TARVIK_TRIAL_HOME:-}" ]; then
        [ -d "$TARVIK_TRIAL_HOME" ] || { echo "no home at $TARVIK_TRIAL_HOME" >&2; exit 2; }
        rm -rf "$dir/home"
        cp -a "$TARVIK_TRIAL_HOME" "$dir/home"
        export TARVIK_LAB_HOME=$dir/home
    fi
    exec "$here/run-in-lab.sh" --xvfb dbus-run-session -- "$0" --inner "$steps"
fi

# --- inside the lab, on the virtual display, on the session bus ---------------------------
steps=$2
eval "$(printf 'tarvik-trial\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL 2>/dev/null || true
export TARVIK_TRIAL_DIR=$dir

"$program" >"$dir/program.log" 2>&1 &
pid=$!
echo $$ >"$dir/serve.pid"
cleanup() {
    rm -f "$control" "$dir/serve.pid"
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The program's first visible window (its main window), found once it is mapped.
main_window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" --name 'TarvikX' | head -n 1) || true
if [ -z "$main_window" ]; then
    echo "the program showed no window within 60 s; its output is in $dir/program.log" >&2
    exit 1
fi

# program_state: sets $state to whether the program still runs, or how it ended.
program_state() {
    if kill -0 "$pid" 2>/dev/null; then
        state=running
    else
        local status=0
        wait "$pid" 2>/dev/null || status=$?
        state="ended with status $status"
    fi
}

# The helpers are read anew for every steps text, so a served trial picks up their changes.
run_steps() { (set +e; export pid main_window dir; source "$here/trial-helpers.sh"; source "$1"); }

# Keyboard input goes to the window under the pointer (no window manager): start over the
# main window.
xdotool mousemove --window "$main_window" 200 200

if [ "$steps" != serve ]; then
    run_steps "$steps"
    exit
fi

mkfifo "$control"
stopping=0
while [ $stopping -eq 0 ]; do
    read -r request <"$control" || continue
    if [ "$(cat "$request")" = trial_stop ]; then
        stopping=1
        program_state
        echo "trial ended; program $state" >"$request.reply"
        continue
    fi
    {
        status=0
        run_steps "$request" 2>&1 || status=$?
        program_state
        echo "[steps ended with status $status; program $state]"
    } >"$request.reply"
    [ "$state" = running ] || stopping=1
done
