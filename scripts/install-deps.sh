#!/bin/sh
# Installs the Debian packages that building and running need; with --tests also what the
# tests need beyond that. The desktop test needs an X server (xvfb), a window manager with a
# tray (icewm), window tools (xdotool, x11-utils, wmctrl) and a session bus (dbus-daemon);
# the install test checks the menu entry with desktop-file-utils and starts it through GLib
# (libglib2.0-bin, whose gdbus also plays the tray host's click in the desktop tray test);
# the panel tests run XFCE's and LXQt's panels as real status-notifier trays and dunst as
# the desktop's notification service; the test command checks the sources' format with
# clang-format.
set -eu
PACKAGES="cmake make g++ pkg-config libgtest-dev libsqlite3-dev qt6-base-dev
qt6-multimedia-dev qt6-webengine-dev qt6-translations-l10n qt6-l10n-tools qt6-tools-dev
libcrypt-dev fonts-wqy-microhei iproute2 sqlite3"
SERVER_PACKAGES=""
if [ "${1:-}" = "--tests" ]; then
    PACKAGES="$PACKAGES xvfb icewm xdotool x11-utils wmctrl dbus-daemon desktop-file-utils
libglib2.0-bin xfce4-panel lxqt-panel dunst clang-format nftables fping faketime"
    # The servers the templates are proven against (the real-servers test) and the
    # Prometheus that scrapes the metrics endpoint and the Alertmanager that takes the
    # alarms (the headless tests). They are started
    # by those tests only; a package that cannot be installed makes its server's
    # check skip.
    SERVER_PACKAGES="redis-server memcached nginx openssh-server vsftpd postfix dovecot-pop3d
dovecot-imapd mariadb-server postgresql cups inetutils-telnetd inetutils-inetd
tigervnc-standalone-server tigervnc-tools openssl python3 prometheus prometheus-alertmanager"
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing_of() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
            || printf ' %s' "$p"
    done
}

# shellcheck disable=SC2086
missing=$(missing_of $PACKAGES)
# shellcheck disable=SC2086
missing_servers=$(missing_of $SERVER_PACKAGES)
[ -z "$missing$missing_servers" ] && exit 0

$SUDO apt-get update
if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    $SUDO apt-get install -y --no-install-recommends $missing
fi
[ -z "$missing_servers" ] && exit 0

# The servers' package scripts would start them as system services. Starting is refused
# while they install (the policy-rc.d convention), so nothing keeps running afterwards and
# a machine without an init system does not fail the installation. A policy already in
# place is left as it is.
policy=/usr/sbin/policy-rc.d
own_policy=""
# The guard goes again however the script ends: done, failed or stopped.
remove_own_policy() {
    if [ -n "$own_policy" ]; then $SUDO rm -f "$policy"; fi
}
trap remove_own_policy EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
if [ ! -e "$policy" ]; then
    own_policy=yes
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
fi
# Postfix asks how mail is delivered; a local-only setup needs no answer from anyone.
printf '%s\n' \
    "postfix postfix/main_mailer_type select Local only" \
    "postfix postfix/mailname string localhost" \
    | $SUDO debconf-set-selections

# shellcheck disable=SC2086
if ! $SUDO apt-get install -y --no-install-recommends $missing_servers; then
    # One package that cannot be installed must not keep the others out.
    for p in $missing_servers; do
        $SUDO apt-get install -y --no-install-recommends "$p" \
            || echo "install-deps: cannot install $p; its real-server check will skip" >&2
    done
fi
