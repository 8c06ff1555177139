# Helpers for the steps of a hand trial (scripts/lab/trial.sh): sourced beside each steps
# text, inside the lab, with DISPLAY set, $pid the program's process, $main_window its main
# window and $dir the folder for screenshots.

# win [TITLE]: the newest visible window of the program whose title matches TITLE (a regex),
# the main window without one.
win() {
    if [ $# -eq 0 ]; then echo "$main_window"; return; fi
    xdotool search --onlyvisible --pid "$pid" --name "$1" | tail -n 1
}
# shot NAME: the main window's part of the screen (menus and sheets over it included) into
# $dir/NAME.png (NAME may name a subfolder); shot NAME WIN: that window's part; shot NAME screen: the whole screen.
shot() {
    mkdir -p "$(dirname "$dir/$1.png")"
    if [ "${2:-}" != screen ]; then
        local geo x y w h
        geo=$(xdotool getwindowgeometry --shell "${2:-$main_window}")
        x=$(sed -n 's/^X=//p' <<<"$geo"); y=$(sed -n 's/^Y=//p' <<<"$geo")
        w=$(sed -n 's/^WIDTH=//p' <<<"$geo"); h=$(sed -n 's/^HEIGHT=//p' <<<"$geo")
        scrot -o -a "$x,$y,$w,$h" "$dir/$1.png"
    else
        scrot -o "$dir/$1.png"
    fi
    echo "$dir/$1.png"
}
# click X Y [WIN]: a left click at X,Y inside WIN (the main window by default); rclick the
# right button, dclick a double click.
click() { xdotool mousemove --sync --window "${3:-$main_window}" "$1" "$2" click 1; }
rclick() { xdotool mousemove --sync --window "${3:-$main_window}" "$1" "$2" click 3; }
dclick() { xdotool mousemove --sync --window "${3:-$main_window}" "$1" "$2" click --repeat 2 1; }
# keys KEY...: key presses (xdotool names: ctrl+4, Return, Tab); typein TEXT: types TEXT.
keys() { xdotool key --clearmodifiers "$@"; }
typein() { xdotool type --clearmodifiers --delay 20 -- "$1"; }
# settle [SECONDS]: time for the program to repaint (and for the lab to answer) before a shot.
settle() { sleep "${1:-0.5}"; }
# windows: the program's visible windows, one "id  geometry  title" a line.
windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" --name '.*' 2>/dev/null); do
        printf '%s  %s  %s\n' "$w" \
            "$(xdotool getwindowgeometry "$w" | sed -n 's/^ *Geometry: //p')" \
            "$(xdotool getwindowname "$w")"
    done
}
# alive: whether the program still runs.
alive() { if kill -0 "$pid" 2>/dev/null; then echo running; else echo ended; fi; }
