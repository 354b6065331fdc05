#!/bin/sh
# Installs the qorvinmon program folder for the current user, or removes it again.
#
#   sh install.sh [--prefix DIR] [--autostart | --no-autostart] [--setcap | --no-setcap]
#   sh install.sh --uninstall [--prefix DIR] [--purge]
#
# The program keeps its settings (VivUrireConfig.ini) and its server database
# (ServerList.mdb) beside the executable, so the folder must be one the user can write
# (default ~/.local/share/qorvinmon). Neither file is ever replaced by an install: an
# upgrade keeps the user's servers and settings. The menu entry and the icons go into the
# user's data folder, the optional login entry into the user's autostart folder.
set -eu

APP=qorvinmon
DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
CONFIG_HOME=${XDG_CONFIG_HOME:-$HOME/.config}
PREFIX=$DATA_HOME/$APP
ENTRY=$DATA_HOME/applications/$APP.desktop
AUTOSTART_ENTRY=$CONFIG_HOME/autostart/$APP.desktop
ICON_SIZES="16 32 48 64 128 256"
# What the user owns in the program folder; never shipped over, removed only by --purge.
USER_FILES="ServerList.mdb VivUrireConfig.ini"
# What an install puts into the program folder besides the database.
PROGRAM_FILES="qorvinmon qorvinmon_notice ctlregfix qorvinmon_makedb serverlist.sql earliertemplates.sql README.md
LICENSE install.sh Skin/skinh.she Sound/NewMessage.wav"
ICON_FILES=""
for size in $ICON_SIZES; do
    ICON_FILES="$ICON_FILES icons/hicolor/${size}x$size/apps/$APP.png"
done

say() { printf '%s\n' "$*"; }
fail() {
    printf 'install.sh: %s\n' "$*" >&2
    exit 1
}

usage() {
    sed -n '2,12s/^# \{0,1\}//p' "$0"
    exit "$1"
}

action=install
autostart=keep
setcap=ask
purge=no
while [ $# -gt 0 ]; do
    case $1 in
    --prefix)
        [ $# -ge 2 ] || fail "--prefix needs a folder"
        PREFIX=$2
        shift
        ;;
    --prefix=*) PREFIX=${1#--prefix=} ;;
    --autostart) autostart=yes ;;
    --no-autostart) autostart=no ;;
    --setcap) setcap=yes ;;
    --no-setcap) setcap=no ;;
    --uninstall) action=uninstall ;;
    --purge) purge=yes ;;
    -h | --help) usage 0 ;;
    *) fail "unknown option $1 (see --help)" ;;
    esac
    shift
done

case $PREFIX in
/*) ;;
*) PREFIX=$(pwd)/$PREFIX ;;
esac
case $PREFIX in
*'
'*) fail "the folder name must not hold a line break" ;;
# The entry format writes % as %%, but GLib looks for the program before it undoes that,
# so GNOME and other GLib desktops could not start a program from such a folder.
*%*) fail "the folder name must not hold a % sign (desktop menus cannot start a program there)" ;;
esac
SOURCE=$(cd "$(dirname "$0")" && pwd -P)

# One argument of a desktop entry's Exec line: quoted when it holds anything but plain
# characters, then with the entry format's own escaping of backslashes.
exec_argument() {
    case $1 in
    *[!A-Za-z0-9_./+,:@=-]*)
        quoted=$(printf '%s' "$1" | sed 's/[\\"`$]/\\&/g')
        quoted="\"$quoted\""
        ;;
    *) quoted=$1 ;;
    esac
    printf '%s' "$quoted" | sed 's/\\/\\\\/g'
}

# A path as one word for a shell command shown to the user.
shell_word() {
    case $1 in
    *[!A-Za-z0-9_./+,:@=-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
    esac
}

# A plain string value of a desktop entry.
entry_string() {
    printf '%s' "$1" | sed 's/\\/\\\\/g'
}

write_entry() { # file, extra lines
    mkdir -p "$(dirname "$1")"
    tmp=$1.tmp.$$
    cat >"$tmp" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.4
Name=Qorvin服务器监控
GenericName=Server monitor
Comment=Watches servers over TCP and ICMP from the notification area
Exec=$(exec_argument "$PREFIX/$APP")
TryExec=$(entry_string "$PREFIX/$APP")
Icon=$APP
Terminal=false
Categories=Network;Monitor;
StartupWMClass=$APP
$2
ENTRY
    mv -f "$tmp" "$1"
}

# Copies one file over an existing one by renaming, so a running program keeps its
# executable and no half-written file is ever seen.
copy_file() { # source, target
    mkdir -p "$(dirname "$2")"
    cp -p "$1" "$2.new.$$"
    mv -f "$2.new.$$" "$2"
}

# A desktop entry the desktop would refuse is removed again rather than left behind.
check_entry() {
    if command -v desktop-file-validate >/dev/null 2>&1 && ! desktop-file-validate "$1"; then
        rm -f "$1"
        fail "the desktop entry $1 is not valid"
    fi
}

find_tool() {
    for dir in $(printf '%s' "$PATH" | tr ':' ' ') /usr/sbin /sbin; do
        if [ -x "$dir/$1" ]; then
            printf '%s' "$dir/$1"
            return 0
        fi
    done
    return 1
}

# Whether this user may open an unprivileged ICMP socket: the kernel allows it to the
# groups in net.ipv4.ping_group_range.
in_ping_group_range() {
    range=$(cat /proc/sys/net/ipv4/ping_group_range 2>/dev/null) || return 0
    set -- $range
    [ $# -eq 2 ] || return 0
    for gid in $(id -G); do
        if [ "$gid" -ge "$1" ] && [ "$gid" -le "$2" ]; then
            return 0
        fi
    done
    return 1
}

has_raw_capability() {
    getcap=$(find_tool getcap) || return 1
    "$getcap" "$PREFIX/$APP" 2>/dev/null | grep -q cap_net_raw
}

check_icmp() {
    [ "$(id -u)" -eq 0 ] && return 0 # root opens raw ICMP sockets
    in_ping_group_range && return 0
    has_raw_capability && return 0
    range=$(tr -s ' \t' '  ' </proc/sys/net/ipv4/ping_group_range)
    say ""
    say "Pings will fail: this system refuses unprivileged ICMP sockets to your groups"
    say "(net.ipv4.ping_group_range is \"$range\", your groups are $(id -G))."
    say "Either fix works:"
    say "  1. let the program open raw ICMP sockets (again after every upgrade):"
    say "       sudo setcap cap_net_raw+ep $(shell_word "$PREFIX/$APP")"
    say "  2. allow ICMP sockets to every group, now and at every boot:"
    say "       echo 'net.ipv4.ping_group_range = 0 2147483647' |"
    say "           sudo tee /etc/sysctl.d/60-qorvinmon-ping.conf"
    say "       sudo sysctl -w net.ipv4.ping_group_range='0 2147483647'"
    if [ "$setcap" = ask ]; then
        if [ -t 0 ] && [ -t 1 ]; then
            printf 'Apply fix 1 now with sudo? [y/N] '
            read -r answer || answer=
            case $answer in [yY]*) setcap=yes ;; esac
        else
            say "(run the install again with --setcap to apply fix 1)"
        fi
    fi
    if [ "$setcap" = yes ]; then
        setcap_tool=$(find_tool setcap) || setcap_tool=setcap
        if sudo "$setcap_tool" cap_net_raw+ep "$PREFIX/$APP"; then
            say "The program may now open raw ICMP sockets."
        else
            say "setcap failed; use one of the commands above."
        fi
    fi
}

install_program() {
    [ -x "$SOURCE/$APP" ] || fail "run this script from the unpacked archive ($SOURCE has no $APP)"
    mkdir -p "$PREFIX" || fail "cannot make the folder $PREFIX"
    [ -w "$PREFIX" ] || fail "the program folder $PREFIX must be writable by you: the program keeps its settings and servers there"
    target=$(cd "$PREFIX" && pwd -P)
    if [ "$target" != "$SOURCE" ]; then
        for file in $PROGRAM_FILES $ICON_FILES; do
            if [ -e "$SOURCE/$file" ]; then
                copy_file "$SOURCE/$file" "$PREFIX/$file"
            fi
        done
        # A database of the user's, even a link to one, is never written over. One that
        # is a file of its own keeps every server and every template the user changed;
        # templates an earlier version shipped become the current ones.
        if [ ! -e "$PREFIX/ServerList.mdb" ] && [ ! -L "$PREFIX/ServerList.mdb" ]; then
            cp -p "$SOURCE/ServerList.mdb" "$PREFIX/ServerList.mdb"
        elif [ -f "$PREFIX/ServerList.mdb" ] && [ ! -L "$PREFIX/ServerList.mdb" ] \
            && [ -x "$SOURCE/qorvinmon_makedb" ]; then
            "$SOURCE/qorvinmon_makedb" "$SOURCE/serverlist.sql" "$PREFIX/ServerList.mdb" \
                "$SOURCE/earliertemplates.sql" || say "The request templates were left as they are."
        fi
    fi

    for size in $ICON_SIZES; do
        icon=icons/hicolor/${size}x$size/apps/$APP.png
        copy_file "$SOURCE/$icon" "$DATA_HOME/$icon"
    done
    touch "$DATA_HOME/icons/hicolor"
    if [ -f "$DATA_HOME/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
        gtk-update-icon-cache -q -t "$DATA_HOME/icons/hicolor" || true
    fi

    write_entry "$ENTRY" ""
    check_entry "$ENTRY"
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database -q "$DATA_HOME/applications" 2>/dev/null || true
    fi

    if [ "$autostart" = yes ] || { [ "$autostart" = keep ] && [ -e "$AUTOSTART_ENTRY" ]; }; then
        write_entry "$AUTOSTART_ENTRY" "X-GNOME-Autostart-enabled=true"
        check_entry "$AUTOSTART_ENTRY"
    elif [ "$autostart" = no ]; then
        rm -f "$AUTOSTART_ENTRY"
    fi

    say "Installed in $PREFIX"
    say "Menu entry: $ENTRY (start it with: gtk-launch $APP)"
    if [ -e "$AUTOSTART_ENTRY" ]; then
        say "It starts at login ($AUTOSTART_ENTRY; --no-autostart removes that)."
    else
        say "To start it at login, run the install again with --autostart."
    fi
    check_icmp
}

uninstall_program() {
    rm -f "$ENTRY" "$AUTOSTART_ENTRY"
    for size in $ICON_SIZES; do
        rm -f "$DATA_HOME/icons/hicolor/${size}x$size/apps/$APP.png"
    done
    if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$DATA_HOME/applications" ]; then
        update-desktop-database -q "$DATA_HOME/applications" 2>/dev/null || true
    fi
    if [ -d "$PREFIX" ]; then
        for file in $PROGRAM_FILES $ICON_FILES; do
            rm -f "$PREFIX/$file"
        done
        if [ "$purge" = yes ]; then
            for file in $USER_FILES; do
                rm -f "$PREFIX/$file"
            done
        fi
        # Folders go only when nothing of the user's is left in them.
        for dir in Skin Sound $(for size in $ICON_SIZES; do
            printf 'icons/hicolor/%sx%s/apps icons/hicolor/%sx%s ' "$size" "$size" "$size" "$size"
        done) icons/hicolor icons; do
            rmdir "$PREFIX/$dir" 2>/dev/null || true
        done
        rmdir "$PREFIX" 2>/dev/null || true
    fi
    say "Removed the menu entry, the icons and the program from $PREFIX"
    if [ -d "$PREFIX" ]; then
        say "Kept your files in $PREFIX (--purge removes them too)"
    fi
}

case $action in
install) install_program ;;
uninstall) uninstall_program ;;
esac
