#!/bin/sh
# Runs the desktop tray tests on a private X server and a private session bus, once with a
# StatusNotifierWatcher on the bus and once with icewm's XEmbed tray.
#   run_desktoptray_tests.sh TESTS WATCHER
# Exits 77 (skipped) only where no X server can start.
set -u
tests=$1
watcher=$2

if [ "${3:-}" = "--session" ]; then
    # Inside dbus-run-session: $4 is the tray to offer.
    tray=$4
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
    if [ ! -s "$display_file" ]; then
        kill "$xvfb" 2>/dev/null
        rm -f "$display_file"
        echo "SKIPPED: no X server could start (Xvfb)"
        exit 77
    fi
    DISPLAY=:$(cat "$display_file")
    export DISPLAY
    rm -f "$display_file"
    # icewm is the window manager on both desktops; its XEmbed tray is used only where
    # no StatusNotifierWatcher is on the bus.
    icewm >/dev/null 2>&1 &
    wm=$!
    watcher_pid=""
    if [ "$tray" = statusnotifier ]; then
        "$watcher" &
        watcher_pid=$!
        for _ in $(seq 50); do
            gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher \
                2>/dev/null | grep -q true && break
            sleep 0.1
        done
    fi
    sleep 1 # the window manager and its tray take their selections
    QT_QPA_PLATFORM=xcb QORVIN_TRAY_DESKTOP=$tray "$tests"
    status=$?
    kill $watcher_pid "$wm" "$xvfb" 2>/dev/null
    wait 2>/dev/null
    exit $status
fi

for tool in Xvfb dbus-run-session icewm xdotool gdbus; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh --tests"; exit 1; }
done
result=0
for tray in statusnotifier xembed; do
    echo "== $tray tray"
    dbus-run-session -- sh "$0" "$tests" "$watcher" --session "$tray"
    status=$?
    [ $status -eq 77 ] && exit 77
    [ $status -ne 0 ] && result=$status
done
exit $result
