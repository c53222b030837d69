#!/bin/sh
# Runs a test program on a desktop of its own: a private X server with a window manager, where
# windows get the keyboard as a window manager decides (the offscreen test platform activates
# every window it shows). Usage: on_desktop.sh PROGRAM [ARGS...]
set -eu

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "on_desktop.sh: $tool is needed (see packages.txt)" >&2; exit 1; }
done

dir=$(mktemp -d)
xvfb=
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

# Waits up to ten seconds for FILE to appear while PROGRAM (a process id) runs; says what failed.
wait_for() { # FILE PID LOG WHAT
    for _ in $(seq 200); do
        [ -s "$1" ] && return 0
        kill -0 "$2" 2>/dev/null || { cat "$3" >&2; break; }
        sleep 0.05
    done
    echo "on_desktop.sh: $4 did not start" >&2
    exit 1
}

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
wait_for "$dir/display" "$xvfb" "$dir/xvfb.log" Xvfb
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY

# The window manager with its own default settings, its files in the private folder.
HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
    openbox --sm-disable --startup "sh -c 'echo up > $dir/wm-ready'" >"$dir/wm.log" 2>&1 &
wm=$!
wait_for "$dir/wm-ready" "$wm" "$dir/wm.log" "the window manager"

status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
