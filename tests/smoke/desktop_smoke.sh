#!/bin/sh
# Starts the built program on a real X desktop and checks what a user sees: the splash,
# then the main window with its caption, the notice window shown by the notice program,
# the icon embedded in the notification area, the close box only hiding the window, and
# "退出系统" from the tray menu ending the process with the settings written and nothing
# left running, the notice program included.
#
#   desktop_smoke.sh PROGRAM_FOLDER DATABASE VERSION
#
# The desktop is private to the test: its own Xvfb on a free display, icewm for the
# window frames and its XEmbed tray, and a D-Bus session bus of its own. Exits 77
# (skipped) only when no X server can start here.
set -eu

PROGRAM_FOLDER=$1
DATABASE=$2
VERSION=$3
CAPTION="Qorvin服务器监控[Yelmar工作室][版本:$VERSION]"
export LC_ALL=C.UTF-8 # xprop prints the Chinese caption as text, not escapes
. "$(dirname "$0")/desktop_helpers.sh"

for tool in Xvfb icewm xdotool xprop xwininfo wmctrl dbus-run-session; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing; scripts/install-deps.sh --tests installs it"
        exit 1
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qorvinmon-smoke.XXXXXX")
xvfb_pid=
icewm_pid=
session_pid=
app_pid=

# children_of PID: the processes whose parent it is (from /proc: no process tools needed).
children_of() {
    parent_pid=$1
    for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue
        # The fields after the command name, which is in parentheses: state, parent.
        set -- ${line##*) }
        if [ "${2:-}" = "$parent_pid" ]; then
            pid=${stat#/proc/}
            echo "${pid%/stat}"
        fi
    done
}

cleanup() {
    # The program first: its session then ends by itself and takes its bus daemon along.
    stop_pid "$app_pid"
    if [ -n "$session_pid" ]; then
        for child in $(children_of "$session_pid"); do
            stop_pid "$child"
        done
        stop_pid "$session_pid"
    fi
    stop_pid "$icewm_pid"
    stop_pid "$xvfb_pid"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    if [ -s "$WORK/app.log" ]; then
        echo "--- program output"
        cat "$WORK/app.log"
    fi
    exit 1
}

# --- a private desktop -----------------------------------------------------------------

start_xvfb 1280x800

mkdir -m 700 "$WORK/runtime" "$WORK/home"
export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home"
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

icewm >"$WORK/icewm.log" 2>&1 &
icewm_pid=$!
tray_ready() {
    kill -0 "$icewm_pid" 2>/dev/null || fail "icewm ended: $(cat "$WORK/icewm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        && xwininfo -root -tree 2>/dev/null | grep -q '"SystemTray"'
}
wait_for 10 "icewm did not bring up its tray" tray_ready

# --- the program, from a copy of its folder ---------------------------------------------

copy_program "$PROGRAM_FOLDER" "$DATABASE"
# The notice window comes from a program of its own beside the monitor.
cp -p "$PROGRAM_FOLDER/qorvinmon_notice" "$WORK/program/"

(
    cd "$WORK/program"
    PATH="$WORK/bin:$PATH" QT_QPA_PLATFORM=xcb exec dbus-run-session -- \
        sh -c 'echo $$ >"$1.tmp" && mv "$1.tmp" "$1" && exec ./qorvinmon' sh "$WORK/app.pid"
) >"$WORK/app.log" 2>&1 &
session_pid=$!
wait_for 10 "the program did not start" test -s "$WORK/app.pid"
app_pid=$(cat "$WORK/app.pid")

app_alive() {
    kill -0 "$app_pid" 2>/dev/null
}
viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# The value of a window's property as xprop prints it after " = "; empty when unset.
property() {
    xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]* = //p'
}
# find_window VARIABLE PROPERTY TEST: the first viewable window of the program whose
# property value passes the test function.
find_window() {
    app_alive || fail "the program ended; it should still be running"
    for window in $(xdotool search --pid "$app_pid" 2>/dev/null); do
        value=$(property "$window" "$2")
        if [ -n "$value" ] && "$3" "$value" && viewable "$window"; then
            eval "$1=$window"
            return 0
        fi
    done
    return 1
}
is_splash() {
    case $1 in *_NET_WM_WINDOW_TYPE_SPLASH*) return 0 ;; esac
    return 1
}
is_popup_menu() {
    case $1 in *_NET_WM_WINDOW_TYPE_POPUP_MENU*) return 0 ;; esac
    return 1
}
is_main_caption() {
    [ "$1" = "\"$CAPTION\"" ]
}
splash=
wait_for 10 "no splash window appeared" \
    find_window splash _NET_WM_WINDOW_TYPE is_splash
echo "splash window $splash"

main=
wait_for 15 "the main window with the caption $CAPTION never showed" \
    find_window main _NET_WM_NAME is_main_caption
echo "main window $main: $CAPTION"
# The notice window rises at the start; its program is a child of the monitor.
notice_program=$WORK/program/qorvinmon_notice
is_notice_window() {
    for window in $(xdotool search --name "当前版本:$VERSION" 2>/dev/null); do
        pid=$(property "$window" _NET_WM_PID)
        if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$notice_program" ] \
            && children_of "$app_pid" | grep -qx "$pid" && viewable "$window"; then
            notice_pid=$pid
            return 0
        fi
    done
    return 1
}
notice_pid=
wait_for 20 "no notice window \"当前版本:$VERSION\" of the notice program showed" is_notice_window
echo "notice window of the notice program, process $notice_pid"
# The web engine lives in the notice program only: with its page showing, the monitor
# itself has mapped none of it, while the notice program has.
grep -q 'libQt6WebEngine' "/proc/$notice_pid/maps" \
    || fail "the notice program shows its page without Qt WebEngine mapped"
if grep -q 'libQt6WebEngine' "/proc/$app_pid/maps"; then
    fail "the monitor has Qt WebEngine mapped: $(grep -o '/[^ ]*WebEngine[^ ]*' "/proc/$app_pid/maps" | sort -u)"
fi
echo "Qt WebEngine mapped by the notice program only"
# The session's processes by now: the program and the bus daemon.
session_children=$(children_of "$session_pid")
splash_gone() {
    ! viewable "$splash"
}
wait_for 5 "the splash stayed after the main window showed" splash_gone

# The icon is embedded when one of the program's windows sits inside icewm's tray.
embedded_icon() {
    app_alive || fail "the program ended; it should still be running"
    system_tray=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "SystemTray".*/\1/p')
    [ -n "$system_tray" ] || return 1
    inside=$(xwininfo -tree -id "$system_tray" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
    for window in $(xdotool search --pid "$app_pid" 2>/dev/null); do
        hex=$(printf '0x%x' "$window")
        if printf '%s\n' "$inside" | grep -qx "$hex" && viewable "$window"; then
            tray=$window
            return 0
        fi
    done
    return 1
}
tray=
wait_for 10 "the tray icon was not embedded in the notification area" embedded_icon
echo "tray icon $tray, embedded in the tray $system_tray"

# The close box asks the window manager to close the window: it only hides.
wmctrl -i -c "$main"
main_hidden() {
    ! viewable "$main"
}
wait_for 5 "the close box did not hide the main window" main_hidden
sleep 1
app_alive || fail "the close box ended the program"
echo "close box: window hidden, program running"

# A second start from the same folder (from the menu, say) hands over to the running
# monitor: that one brings its window back, and the second ends with 0 and no message box.
second_status=0
(cd "$WORK/program" && QT_QPA_PLATFORM=xcb timeout 10 ./qorvinmon) >"$WORK/second.log" 2>&1 \
    || second_status=$?
[ "$second_status" -eq 0 ] || fail "a second start ended with $second_status: $(cat "$WORK/second.log")"
main_shown() {
    viewable "$main"
}
wait_for 2 "a second start did not bring the window back within 2 s" main_shown
app_alive || fail "a second start ended the running monitor"
echo "second start: handed over, window shown again"
wmctrl -i -c "$main"
wait_for 5 "the close box did not hide the main window again" main_hidden

# The settings dialog, made at start-up, stores the default skin name; the column widths
# are stored only by the exit.
grep -q '^SKIN=skinh.she' "$WORK/program/VivUrireConfig.ini" 2>/dev/null \
    || fail "the start did not store the default skin name"
! grep -q '^LSTRESULT1=' "$WORK/program/VivUrireConfig.ini" \
    || fail "the column widths were stored before the exit"

# "退出系统" is the last item of the tray menu: the right button opens the menu, and Up
# from no current item selects the last one. The menu is the program's one pop-up
# window besides the icon (the balloon is a tooltip window). While the balloon that the
# close box raised still shows, a press on the icon only closes the balloon, so the
# right button is tried again.
is_menu() {
    [ "$window" != "$tray" ] || return 1
    case $1 in *_NET_WM_WINDOW_TYPE_TOOLTIP*) return 1 ;; esac
    xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes'
}
open_menu() {
    xdotool mousemove --window "$tray" 8 8 click 3
    tries=20
    while [ "$tries" -gt 0 ]; do
        find_window menu _NET_WM_WINDOW_TYPE is_menu && return 0
        tries=$((tries - 1))
        sleep 0.1
    done
    return 1
}
menu=
open_menu || open_menu || open_menu || fail "the tray menu did not open"
echo "tray menu $menu"
xdotool key Up Return
program_ended() {
    ! app_alive
}
wait_for 5 "退出系统 did not end the program within 5 s" program_ended
echo "退出系统: program ended"

grep -q '^LSTRESULT1=' "$WORK/program/VivUrireConfig.ini" \
    || fail "the exit did not write the settings file"
echo "settings file written"

session_ended() {
    ! kill -0 "$session_pid" 2>/dev/null
}
wait_for 5 "the D-Bus session outlived the program" session_ended
session_children_ended() {
    for child in $session_children; do
        ! kill -0 "$child" 2>/dev/null || return 1
    done
}
wait_for 5 "a process of the session is still running ($session_children)" session_children_ended
# The notice's countdown is not over yet: the monitor's end took it along.
notice_ended() {
    ! kill -0 "$notice_pid" 2>/dev/null
}
wait_for 5 "the notice program outlived the monitor" notice_ended
for process in /proc/[0-9]*; do
    case $(readlink "$process/exe" 2>/dev/null) in
    "$WORK/program/qorvinmon" | "$notice_program")
        fail "a process of the program is still running: ${process#/proc/}"
        ;;
    esac
done
echo "nothing left running"
echo "PASS"
