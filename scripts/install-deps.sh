#!/bin/sh
# Installs the Debian packages that building, running and testing need. The desktop test
# needs an X server (xvfb), a window manager with a tray (icewm), window tools (xdotool,
# x11-utils, wmctrl) and a session bus (dbus-daemon); the install test checks the menu
# entry with desktop-file-utils and starts it through GLib (libglib2.0-bin).
set -eu
PACKAGES="cmake make g++ pkg-config libgtest-dev libsqlite3-dev qt6-base-dev
qt6-multimedia-dev fonts-wqy-microhei iproute2 sqlite3
xvfb icewm xdotool x11-utils wmctrl dbus-daemon desktop-file-utils libglib2.0-bin"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
