#!/bin/sh
# Starts the built program on a desktop whose notification area is a real status-notifier
# panel (XFCE's xfce4-panel with its tray, or LXQt's lxqt-panel with its status-notifier
# plugin) and checks what a user meets there: the icon in the panel, the first close's
# balloon shown by the desktop's notification service (dunst), a click on the icon bringing
# the window back, a right click on the icon opening the program's own menu, and its
# "退出系统" ending the program.
#
#   panel_smoke.sh PANEL PROGRAM_FOLDER DATABASE [ORDER]   (PANEL: xfce4-panel or lxqt-panel)
#
# ORDER panel-later starts the program first and the panel 5 s after its window showed,
# as at a login where the program's entry runs before the panel: the icon has to find
# the panel's status-notifier watcher that came after it. The default is panel-first.
#
# The desktop is private to the test: its own Xvfb on a free display, a D-Bus session bus
# of its own, icewm for the window frames (its own task bar and tray off, so the panel
# hosts the icons). Exits 77 (skipped) only when the panel is not installed or no X server
# can start here.
set -eu

PANEL=$1
PROGRAM_FOLDER=$2
DATABASE=$3
ORDER=${4:-panel-first}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/desktop_helpers.sh"

case $PANEL in
xfce4-panel | lxqt-panel) ;;
*)
    echo "FAIL: unknown panel $PANEL (xfce4-panel or lxqt-panel)"
    exit 1
    ;;
esac

case $ORDER in
panel-first | panel-later) ;;
*)
    echo "FAIL: unknown order $ORDER (panel-first or panel-later)"
    exit 1
    ;;
esac

if [ "${5:-}" != --session ]; then
    if ! command -v "$PANEL" >/dev/null 2>&1; then
        echo "SKIPPED: $PANEL is not installed (scripts/install-deps.sh --tests installs it)"
        exit "$SKIPPED"
    fi
    for tool in Xvfb dunst icewm xdotool xwininfo wmctrl gdbus dbus-run-session; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is missing; scripts/install-deps.sh --tests installs it"
            exit 1
        fi
    done
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/qorvinmon-panel.XXXXXX")
    mkdir -m 700 "$WORK/runtime" "$WORK/home"
    # The bus daemon starts XFCE's settings service (xfconfd) from this environment.
    status=0
    env -u DBUS_SESSION_BUS_ADDRESS -u SESSION_MANAGER HOME="$WORK/home" \
        XDG_CONFIG_HOME="$WORK/home/config" XDG_RUNTIME_DIR="$WORK/runtime" \
        dbus-run-session -- sh "$0" "$PANEL" "$PROGRAM_FOLDER" "$DATABASE" "$ORDER" --session "$WORK" \
        || status=$?
    rm -rf "$WORK"
    exit $status
fi

# --- inside the private session ---------------------------------------------------------

WORK=$6
xvfb_pid=
wm_pid=
panel_pid=
dunst_pid=
app_pid=

cleanup() {
    stop_pid "$app_pid"
    stop_pid "$panel_pid"
    stop_pid "$dunst_pid"
    stop_pid "$wm_pid"
    stop_pid "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# PANEL_SMOKE_SCREENSHOT=PREFIX keeps screenshots of the desktop as PREFIX-*.png.
screenshot() {
    [ -z "${PANEL_SMOKE_SCREENSHOT:-}" ] || import -window root "$PANEL_SMOKE_SCREENSHOT-$1.png"
}
fail() {
    echo "FAIL: $*"
    screenshot failed
    for log in app panel dunst; do
        if [ -s "$WORK/$log.log" ]; then
            echo "--- $log output"
            cat "$WORK/$log.log"
        fi
    done
    exit 1
}

start_xvfb 1024x600
mkdir -p "$WORK/icewm"
printf 'ShowTaskBar=0\n' >"$WORK/icewm/preferences"
ICEWM_PRIVCFG="$WORK/icewm" icewm >"$WORK/icewm.log" 2>&1 &
wm_pid=$!
wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_for 10 "icewm did not start" wm_ready

dunst >"$WORK/dunst.log" 2>&1 &
dunst_pid=$!

# One panel along the top edge with nothing but its status-notifier tray in it.
configure_xfce4_panel() {
    channel=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$channel"
    cat >"$channel/xfce4-panel.xml" <<'PANEL'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
PANEL
}
# The status-notifier plugin alone: LXQt's XEmbed tray plugin would take any icon that
# falls back to XEmbed, and this test is about the status-notifier path.
configure_lxqt_panel() {
    mkdir -p "$XDG_CONFIG_HOME/lxqt"
    cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'PANEL'
[General]
__userfile__=true
panels=panel1

[panel1]
plugins=statusnotifier
position=Top
desktop=0
panelSize=32
iconSize=22
width=100
width-percent=true
lockPanel=true

[statusnotifier]
type=statusnotifier
alignment=Left
PANEL
}
case $PANEL in
xfce4-panel) configure_xfce4_panel ;;
lxqt-panel) configure_lxqt_panel ;;
esac
watcher_call() { # property
    gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
host_ready() {
    kill -0 "$panel_pid" 2>/dev/null || fail "the panel ended"
    watcher_call IsStatusNotifierHostRegistered | grep -q true
}
start_panel() {
    # LXQt's panel is a Qt program: it must not take a platform meant for the test programs.
    QT_QPA_PLATFORM=xcb "$PANEL" >"$WORK/panel.log" 2>&1 &
    panel_pid=$!
    wait_for 20 "the panel registered no status-notifier host" host_ready
}
notifications_ready() {
    gdbus call --session --dest org.freedesktop.Notifications \
        --object-path /org/freedesktop/Notifications \
        --method org.freedesktop.Notifications.GetServerInformation >/dev/null 2>&1
}
wait_for 10 "dunst did not take the notification service" notifications_ready

# --- the program, from a copy of its folder ---------------------------------------------

app_alive() {
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended; it should still be running"
}
main=
main_window() {
    app_alive
    for window in $(xdotool search --pid "$app_pid" 2>/dev/null); do
        case $(xprop -id "$window" _NET_WM_NAME 2>/dev/null) in
        *'= "Qorvin服务器监控['*) ;;
        *) continue ;;
        esac
        if xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            main=$window
            return 0
        fi
    done
    return 1
}
start_program() {
    copy_program "$PROGRAM_FOLDER" "$DATABASE"
    (cd "$WORK/program" && PATH="$WORK/bin:$PATH" QT_QPA_PLATFORM=xcb exec ./qorvinmon) \
        >"$WORK/app.log" 2>&1 &
    app_pid=$!
}
if [ "$ORDER" = panel-later ]; then
    start_program
    wait_for 15 "the main window never showed" main_window
    sleep 5
    watcher_call IsStatusNotifierHostRegistered | grep -q true \
        && fail "a status-notifier host was there before the panel"
    start_panel
    echo "panel started 5 s after the program's window showed"
else
    start_panel
    start_program
fi
item_registered() {
    app_alive
    watcher_call RegisteredStatusNotifierItems | grep -q "[:/]"
}
wait_for 15 "the program's icon did not register with the panel" item_registered
item=$(watcher_call RegisteredStatusNotifierItems | sed -n "s/.*'\([^'/]*\)\(\/[^']*\)'.*/\1 \2/p")
echo "icon registered: $item"
# A panel shows only a menu the icon exports; it never asks the program for one.
# shellcheck disable=SC2086
exported=$(set -- $item && gdbus call --session --dest "$1" --object-path "$2" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu 2>&1)
case $exported in
*objectpath*) case $exported in *NO_DBUSMENU*) fail "the icon exports no menu: $exported" ;; esac ;;
*) fail "the icon's menu could not be read: $exported" ;;
esac
echo "the icon exports its menu: $exported"

# The main window, then its close box: the window hides and the first close explains
# itself in a balloon, which the desktop's notification service shows.
wait_for 15 "the main window never showed" main_window
# The close box is asked for again until the window manager has taken the window on.
close_main() {
    app_alive
    wmctrl -i -c "$main" 2>/dev/null
    sleep 0.5
    ! xwininfo -id "$main" 2>/dev/null | grep -q 'Map State: IsViewable'
}
wait_for 10 "the close box did not hide the main window" close_main
dunst_property() {
    gdbus call --session --dest org.freedesktop.Notifications \
        --object-path /org/freedesktop/Notifications \
        --method org.freedesktop.DBus.Properties.Get org.dunstproject.cmd0 "$1" 2>/dev/null
}
balloon_shown() {
    app_alive
    dunst_property displayedLength | grep -q 'uint32 [1-9]'
}
wait_for 10 "the close balloon did not reach the notification service" balloon_shown
screenshot balloon
dunst_call() { # method [argument]
    gdbus call --session --dest org.freedesktop.Notifications \
        --object-path /org/freedesktop/Notifications --method "org.dunstproject.cmd0.$1" \
        ${2:+"$2"}
}
# The icon keeps its own picture while the balloon shows: in the item's attention state
# panels show a stock picture instead, and an alarm's blinking with it.
# shellcheck disable=SC2086
status=$(set -- $item && gdbus call --session --dest "$1" --object-path "$2" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Status 2>&1)
case $status in
*"'Active'"*) ;;
*) fail "the balloon changed the icon's status: $status" ;;
esac
# A click on the balloon (the notification's default action) brings the window back.
dunst_call NotificationAction 0 >/dev/null || fail "dunst could not click the balloon"
wait_for 10 "a click on the balloon did not bring the main window back" main_window
dunst_call NotificationCloseAll >/dev/null
dunst_call NotificationListHistory >"$WORK/history"
grep -q '你注意到没？' "$WORK/history" || fail "the balloon shown was not the program's: $(cat "$WORK/history")"
echo "close balloon shown by dunst; a click on it brought the main window back"
wait_for 10 "the close box did not hide the main window" close_main

# The icon in the panel: the tray is the panel's only plugin, so its first icon sits at
# the panel's left end.
panel=
panel_shown() {
    panel=$(xdotool search --onlyvisible --class "$PANEL" 2>/dev/null | head -n 1)
    [ -n "$panel" ]
}
wait_for 10 "the panel showed no window" panel_shown
eval "$(xdotool getwindowgeometry --shell "$panel")"
icon_x=$((X + 16))
icon_y=$((Y + HEIGHT / 2))

# A click on the icon is the way back to the window. GTK takes a click only after the
# pointer has entered the icon, so the pointer rests first; the click is tried again while
# the window stays hidden (a second click on a shown window changes nothing).
left_click_icon() {
    xdotool mousemove "$icon_x" "$icon_y" sleep 0.3 click 1
    poll_for 3 main_window
}
attempts 6 "a click on the icon did not bring the main window back" left_click_icon
screenshot restored
echo "a click on the icon brought the main window back"

# The panel draws the item's menu itself: a pop-up menu window of the panel's side
# (xfce4-panel's tray runs in a plug-in process of its own, LXQt's in the panel), not one
# of the program's.
menu=
menu_open() {
    app_alive
    for window in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU \
            || continue
        xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        [ "$(xprop -id "$window" _NET_WM_PID 2>/dev/null | sed -n 's/.* = //p')" != "$app_pid" ] \
            || fail "the program popped up a menu of its own instead of the panel's"
        menu=$window
        return 0
    done
    return 1
}
# Tried again while no menu shows; a menu that opens late is waited for, not clicked away.
right_click_icon() {
    xdotool mousemove "$icon_x" "$icon_y" sleep 0.3 click 3
    poll_for 3 menu_open
}
attempts 6 "a right click on the icon opened no menu" right_click_icon
screenshot menu
echo "menu $menu opened"

# "退出系统" is the menu's last entry: the pointer rests on the bottom of the menu, so the
# entry under it is current, and clicks it. A click that came too early is made again
# while the menu still shows.
eval "$(xdotool getwindowgeometry --shell "$menu")"
quit_x=$((X + WIDTH / 2))
quit_y=$((Y + HEIGHT - 10))
program_ended() {
    ! kill -0 "$app_pid" 2>/dev/null
}
click_quit() {
    if xwininfo -id "$menu" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        xdotool mousemove "$quit_x" "$quit_y" sleep 0.3 click 1
    fi
    poll_for 3 program_ended
}
attempts 4 "退出系统 from the panel's menu did not end the program" click_quit
wait "$app_pid" 2>/dev/null || true
app_pid=
grep -q '^LSTRESULT1=' "$WORK/program/VivUrireConfig.ini" \
    || fail "the exit did not write the settings file"
echo "退出系统: program ended, settings written"
echo "PASS"
