# Steps of bench/long-run.sh, run by scripts/lab/trial.sh beside the program (lab variant
# second-station): a desk that stays open for days, and a user who repeats things.
#
# Set-up: the main window shows a host of the first scan (its online watch pings it), a
# second window browses Bonjour, a third polls the router's base station (the community is
# given once for each of three stations). Then, for TARVIK_LONG_RUN_MINUTES, cycles of:
# switching stations and back, the station's configuration sheet opened and cancelled, a port
# scan of the watched host (done in a moment), a network scan started and stopped (which
# leaves no host selected: the host is chosen again), a fourth window opened and closed; with
# TARVIK_LONG_RUN_IDLE=1 nothing but the waiting. A sample (bench/long-run-sample.sh) every
# 30 s goes to $dir/samples.txt, the census files to $dir/census/.
source "$TARVIK_LONG_RUN_DIR/long-run-sample.sh"
export TARVIK_CENSUS_DIR=$dir/census
minutes=${TARVIK_LONG_RUN_MINUTES:-12}
community=$(sed -n "s/^GW_SNMP_COMMUNITY=//p" "$TARVIK_LONG_RUN_DIR/../scripts/lab/plan.env")

# The program's windows, one id a line.
window_ids() { xdotool search --onlyvisible --pid "$pid" --name 'TarvikX$' 2>/dev/null | sort; }
# new_window BEFORE: the window that is not in the list BEFORE, once it shows (10 s at most).
new_window() {
    local i w
    for i in $(seq 1 50); do
        w=$(comm -13 <(printf '%s\n' "$1") <(window_ids) | tail -n 1)
        [ -n "$w" ] && { echo "$w"; return; }
        sleep 0.2
    done
}
# ctrl_click X Y WIN: a Control-click (a mode button opens a window in its mode).
ctrl_click() {
    xdotool mousemove --sync --window "$3" "$1" "$2" keydown ctrl click 1 keyup ctrl
}
# give_community: answers the sheet that asks for a station's community, when it comes
# (the first polls try the default community, which the lab's stations refuse).
give_community() {
    local i sheet=
    for i in $(seq 1 40); do
        sheet=$(win 'Base Station Settings')
        [ -n "$sheet" ] && break
        sleep 1
    done
    [ -n "$sheet" ] || { echo "no community sheet came"; return; }
    click 190 80 "$sheet"
    keys ctrl+a
    typein "$community"
    keys Return
    settle 3
}

# Station rows in the base-station window (a new window lists them by name: Lab Base Station,
# Test Express C, express, router), and places in the main window.
router=(220 330); express_b=(220 260); express_c=(220 190)
server_row=(200 465); ports_tab=(745 368); scan_ports=(704 556); rescan=(846 407)
scan_button=(90 38); stop_button=(48 38); bonjour_mode=(33 175); stations_mode=(33 230); tools_mode=(33 295)

# --- set-up ---------------------------------------------------------------------------------
settle 15 # the first scan of a fresh home
click "${server_row[@]}"
settle 2
click "${ports_tab[@]}"
settle 1
click "${scan_ports[@]}"
settle 3
before=$(window_ids)
ctrl_click "${bonjour_mode[@]}" "$main_window"
bonjour=$(new_window "$before")
xdotool windowmove "$bonjour" 1000 0
before=$(window_ids)
ctrl_click "${stations_mode[@]}" "$main_window"
stations=$(new_window "$before")
xdotool windowmove "$stations" 1000 320
settle 2
click "${router[@]}" "$stations"
give_community
click "${express_c[@]}" "$stations"
give_community
click "${express_b[@]}" "$stations"
give_community
click "${router[@]}" "$stations"
settle 5
shot long-run/setup-main >/dev/null
shot long-run/setup-stations "$stations" >/dev/null
shot long-run/setup-screen screen >/dev/null

# --- the run ----------------------------------------------------------------------------------
cycle() {
    # Switching stations and back.
    click "${express_b[@]}" "$stations"
    settle 3
    click "${express_c[@]}" "$stations"
    settle 3
    click "${router[@]}" "$stations"
    settle 2
    # The configuration sheet, from the row's menu, cancelled.
    rclick "${router[@]}" "$stations"
    settle 0.5
    keys Down Return
    settle 1
    local sheet
    sheet=$(win 'Base Station Settings')
    if [ -n "$sheet" ]; then
        xdotool mousemove --sync --window "$sheet" 10 10
        keys Escape
    else
        echo "cycle $n: no configuration sheet"
    fi
    settle 1
    # A network scan started and stopped; the watched host again, and a scan of its ports.
    click "${scan_button[@]}"
    settle 1.5
    click "${stop_button[@]}"
    settle 2
    click "${server_row[@]}"
    settle 1.5
    click "${ports_tab[@]}"
    settle 1
    click "${rescan[@]}"
    settle 1
    # A window opened and closed.
    local before extra
    before=$(window_ids)
    ctrl_click "${tools_mode[@]}" "$main_window"
    extra=$(new_window "$before")
    if [ -n "$extra" ]; then
        settle 1
        xdotool mousemove --sync --window "$extra" 500 300
        keys ctrl+w
    else
        echo "cycle $n: no new window"
    fi
    settle 1
    xdotool mousemove --sync --window "$main_window" 500 300
}

run_start=$(date +%s)
end=$((run_start + minutes * 60))
{ sample_header; sample; } | tee "$dir/samples.txt"
n=0
while [ "$(date +%s)" -lt "$end" ]; do
    next=$(($(date +%s) + 30))
    [ "${TARVIK_LONG_RUN_IDLE:-0}" = 1 ] || cycle
    n=$((n + 1))
    while [ "$(date +%s)" -lt "$next" ]; do sleep 1; done
    sample | tee -a "$dir/samples.txt"
    [ "$(alive)" = running ] || { echo "the program ended"; break; }
done
shot long-run/end-main >/dev/null
shot long-run/end-screen screen >/dev/null
echo "cycles: $n"
