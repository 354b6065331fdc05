#!/bin/sh
# Installs the qorvinmon program folder for the current user, or removes it again.
#
#   sh install.sh [--prefix DIR] [--autostart | --no-autostart] [--setcap | --no-setcap]
#                 [--service]
#   sh install.sh --uninstall [--prefix DIR] [--purge]
#
# The program keeps its settings (VivUrireConfig.ini) and its server database
# (ServerList.mdb) beside the executable, so the folder must be one the user can write
# (default ~/.local/share/qorvinmon). Neither file is ever replaced by an install: an
# upgrade keeps the user's servers and settings. The menu entry and the icons go into the
# user's data folder, the optional login entry into the user's autostart folder, the
# optional systemd user service (the monitor without a window) into the user's unit folder.
set -eu

APP=qorvinmon
DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
CONFIG_HOME=${XDG_CONFIG_HOME:-$HOME/.config}
PREFIX=$DATA_HOME/$APP
ENTRY=$DATA_HOME/applications/$APP.desktop
AUTOSTART_ENTRY=$CONFIG_HOME/autostart/$APP.desktop
SERVICE_UNIT=$CONFIG_HOME/systemd/user/$APP.service
ICON_SIZES="16 32 48 64 128 256"
# What the user and the program keep in the program folder: the servers, the settings and
# the history (with its journal and any damaged copy set aside); never shipped over,
# removed only by --purge.
USER_FILES="ServerList.mdb VivUrireConfig.ini History.db History.db-wal History.db-shm"
DAMAGED_HISTORY="History.db.damaged-*"
# What an install puts into the program folder besides the database, the skins and the
# sounds.
PROGRAM_FILES="qorvinmon qorvinmon_notice ctlregfix qorvinmon_makedb serverlist.sql earliertemplates.sql
README.md LICENSE install.sh $APP.service monitoring/qorvinmon-dashboard.json
monitoring/qorvinmon-rules.yml monitoring/qorvinmon-rules.test.yml"
# Every file of the archive's Skin/ and Sound/ folders is installed; this list in the program
# folder names them, so an uninstall removes those and keeps a skin or sound of the user's.
ASSET_LIST=.installed-assets
ICON_FILES=""
for size in $ICON_SIZES; do
    ICON_FILES="$ICON_FILES icons/hicolor/${size}x$size/apps/$APP.png"
done

say() { printf '%s\n' "$*"; }

# A half-written file (an entry or a copy not yet renamed into place) is removed however
# the script ends: done, failed or stopped.
partial=""
remove_partial() {
    if [ -n "$partial" ]; then rm -f "$partial"; fi
}
trap remove_partial EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
fail() {
    printf 'install.sh: %s\n' "$*" >&2
    exit 1
}

usage() {
    sed -n '2,14s/^# \{0,1\}//p' "$0"
    exit "$1"
}

action=install
autostart=keep
setcap=ask
purge=no
service=no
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
    --service) service=yes ;;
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
# One spelling of the folder, so that the entries an install writes are recognised.
while [ "${PREFIX%/}" != "$PREFIX" ] && [ -n "${PREFIX%/}" ]; do
    PREFIX=${PREFIX%/}
done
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

write_entry() { # file, extra lines, extra arguments of the program
    mkdir -p "$(dirname "$1")"
    tmp=$1.tmp.$$
    partial=$tmp
    cat >"$tmp" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.4
Name=Qorvin服务器监控
GenericName=Server monitor
Comment=Watches servers over TCP and ICMP from the notification area
Exec=$(exec_argument "$PREFIX/$APP")${3:+ $3}
TryExec=$(entry_string "$PREFIX/$APP")
Icon=$APP
Terminal=false
Categories=Network;Monitor;
StartupWMClass=$APP
$2
ENTRY
    mv -f "$tmp" "$1"
    partial=""
}

# One argument of a unit's ExecStart line: quoted, with the unit format's escapes for
# backslashes and quotes and its specifier and variable signs doubled.
unit_argument() {
    printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"]/\\&/g; s/%/%%/g; s/\$/$$/g')"
}

# Whether a systemd user manager runs for this user.
have_user_systemd() {
    command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1
}

# The unit from the archive, started from this program folder. A service already running
# from an earlier install is restarted onto the new program.
install_service() {
    mkdir -p "$(dirname "$SERVICE_UNIT")"
    had_unit=no
    [ ! -e "$SERVICE_UNIT" ] || had_unit=yes
    tmp=$SERVICE_UNIT.tmp.$$
    partial=$tmp
    exec_line="ExecStart=$(unit_argument "$PREFIX/$APP") --headless"
    while IFS= read -r line; do
        case $line in
        ExecStart=*) printf '%s\n' "$exec_line" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$SOURCE/$APP.service" >"$tmp"
    mv -f "$tmp" "$SERVICE_UNIT"
    partial=""
    say "Service unit: $SERVICE_UNIT"
    if have_user_systemd; then
        systemctl --user daemon-reload
        if [ "$had_unit" = yes ]; then
            systemctl --user try-restart "$APP.service" || true
        fi
        if systemctl --user enable --now "$APP.service"; then
            say "The service runs now and starts with your user session (systemctl --user status $APP)."
        else
            say "systemctl could not start the service; see: systemctl --user status $APP"
        fi
    else
        say "No systemd user manager runs here: the unit is installed but not started."
        say "Start the monitor without a window yourself: $(shell_word "$PREFIX/$APP") --headless"
    fi
}

uninstall_service() {
    starts_here "$SERVICE_UNIT" ExecStart "$(unit_argument "$PREFIX/$APP")" || return 0
    if have_user_systemd; then
        systemctl --user disable --now "$APP.service" 2>/dev/null || true
    fi
    rm -f "$SERVICE_UNIT"
    if have_user_systemd; then
        systemctl --user daemon-reload || true
    fi
}

# Whether the file's KEY= line starts the program of this folder, as an install writes
# it: the program's path alone or followed by its arguments.
starts_here() { # file, key, the program as that file writes it
    [ -f "$1" ] || return 1
    while IFS= read -r line; do
        case $line in
        "$2=$3" | "$2=$3 "*) return 0 ;;
        esac
    done <"$1"
    return 1
}

# Whether a folder holds an install: the list of installed assets or the program.
is_install() {
    [ -f "$1/$ASSET_LIST" ] || [ -f "$1/$APP" ]
}

# What a folder that is no install holds besides what an uninstall leaves behind (the
# user's servers, settings, history, skins and sounds), one name a line.
foreign_files() {
    find "$1" -mindepth 1 -maxdepth 1 ! -name ServerList.mdb ! -name VivUrireConfig.ini \
        ! -name 'History.db' ! -name 'History.db-wal' ! -name 'History.db-shm' \
        ! -name "$DAMAGED_HISTORY" ! -name Skin ! -name Sound -print | sed 's|^.*/|  |'
}

# Copies one file over an existing one by renaming, so a running program keeps its
# executable and no half-written file is ever seen.
copy_file() { # source, target
    mkdir -p "$(dirname "$2")"
    partial=$2.new.$$
    cp -p "$1" "$partial"
    mv -f "$partial" "$2"
    partial=""
}

# A desktop entry the desktop would refuse is removed again rather than left behind.
check_entry() {
    if command -v desktop-file-validate >/dev/null 2>&1 && ! desktop-file-validate "$1"; then
        rm -f "$1"
        fail "the desktop entry $1 is not valid"
    fi
}

# The first executable of that name in PATH, then /usr/sbin and /sbin. PATH is split on
# its colons only: folder names may hold spaces or glob characters. Empty entries are
# skipped.
find_tool() {
    rest=$PATH:/usr/sbin:/sbin
    while :; do
        dir=${rest%%:*}
        if [ -n "$dir" ] && [ -x "$dir/$1" ]; then
            printf '%s' "$dir/$1"
            return 0
        fi
        [ "$rest" != "${rest#*:}" ] || return 1
        rest=${rest#*:}
    done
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

# The archive's skins and sounds, one path relative to the program folder a line.
shipped_assets() {
    (cd "$SOURCE" && find Skin Sound -type f 2>/dev/null | LC_ALL=C sort)
}

# Removes the skins and sounds an install put into the program folder.
remove_assets() {
    [ -f "$PREFIX/$ASSET_LIST" ] || return 0
    while IFS= read -r file; do
        case $file in
        ../* | */../*) ;; # never outside the two folders
        Skin/* | Sound/*) rm -f "$PREFIX/$file" ;;
        esac
    done <"$PREFIX/$ASSET_LIST"
    rm -f "$PREFIX/$ASSET_LIST"
}

# The Debian package that ships a shared library the programs link.
library_package() {
    case $1 in
    libQt6*.so.6) printf '%s6' "$(printf '%s' "${1%.so.6}" | tr '[:upper:]' '[:lower:]')" ;;
    libsqlite3.so.0) printf 'libsqlite3-0' ;;
    libstdc++.so.6) printf 'libstdc++6' ;;
    *) return 1 ;;
    esac
}

# The archive holds the programs but not the libraries they link: ldd names those this
# system lacks, and the packages that bring them are named with the line that installs them.
check_libraries() {
    command -v ldd >/dev/null 2>&1 || return 0
    missing_libraries=""
    for file in $PROGRAM_FILES; do
        [ -f "$PREFIX/$file" ] && [ -x "$PREFIX/$file" ] && [ "$file" != install.sh ] || continue
        for library in $(ldd "$PREFIX/$file" 2>/dev/null | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found.*/\1/p'); do
            case " $missing_libraries " in *" $library "*) ;; *) missing_libraries="$missing_libraries $library" ;; esac
        done
    done
    [ -n "$missing_libraries" ] || return 0
    packages=""
    unknown=""
    for library in $missing_libraries; do
        if package=$(library_package "$library"); then
            case " $packages " in *" $package "*) ;; *) packages="$packages $package" ;; esac
        else
            unknown="$unknown $library"
        fi
    done
    say ""
    say "The program cannot start yet: this system lacks the libraries$missing_libraries."
    [ -z "$packages" ] || say "Install them with: sudo apt-get install$packages"
    [ -z "$unknown" ] || say "No package is known here for$unknown."
}

install_program() {
    [ -x "$SOURCE/$APP" ] || fail "run this script from the unpacked archive ($SOURCE has no $APP)"
    # Files of the user's in a folder that is no install are never written over.
    if [ -d "$PREFIX" ] && ! is_install "$PREFIX"; then
        foreign=$(foreign_files "$PREFIX")
        if [ -n "$foreign" ]; then
            printf '%s\n' "$foreign" >&2
            fail "$PREFIX already holds files (above) and no qorvinmon install; choose an empty or new folder with --prefix"
        fi
    fi
    mkdir -p "$PREFIX" || fail "cannot make the folder $PREFIX"
    [ -w "$PREFIX" ] || fail "the program folder $PREFIX must be writable by you: the program keeps its settings and servers there"
    target=$(cd "$PREFIX" && pwd -P)
    if [ "$target" != "$SOURCE" ]; then
        for file in $PROGRAM_FILES $ICON_FILES; do
            if [ -e "$SOURCE/$file" ]; then
                copy_file "$SOURCE/$file" "$PREFIX/$file"
            fi
        done
        assets=$(shipped_assets)
        while IFS= read -r file; do
            [ -z "$file" ] || copy_file "$SOURCE/$file" "$PREFIX/$file"
        done <<ASSETS
$assets
ASSETS
        partial=$PREFIX/$ASSET_LIST.new.$$
        printf '%s\n' "$assets" >"$partial"
        mv -f "$partial" "$PREFIX/$ASSET_LIST"
        partial=""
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
        # At login the program starts hidden in the notification area.
        write_entry "$AUTOSTART_ENTRY" "X-GNOME-Autostart-enabled=true" --tray
        check_entry "$AUTOSTART_ENTRY"
    elif [ "$autostart" = no ]; then
        rm -f "$AUTOSTART_ENTRY"
    fi

    say "Installed in $PREFIX"
    if command -v gtk-launch >/dev/null 2>&1; then
        say "Menu entry: $ENTRY (start it from the menu or with: gtk-launch $APP)"
    else
        say "Menu entry: $ENTRY (start it from the menu or with: gio launch $(shell_word "$ENTRY"))"
    fi
    if [ -e "$AUTOSTART_ENTRY" ]; then
        say "It starts at login ($AUTOSTART_ENTRY; --no-autostart removes that)."
    elif [ "$service" != yes ]; then
        # With the service, a login start would be refused: one folder runs one monitor.
        say "To start it at login, run the install again with --autostart."
    fi
    if [ "$service" = yes ]; then
        install_service
    fi
    check_libraries
    check_icmp
}

uninstall_program() {
    # Only a folder an install made is emptied, and only the entries and the unit that
    # start its program go: another install's stay.
    is_install "$PREFIX" \
        || fail "$PREFIX holds no qorvinmon install (neither $APP nor $ASSET_LIST): nothing was removed"
    program_argument=$(exec_argument "$PREFIX/$APP")
    kept=""
    if [ -e "$SERVICE_UNIT" ] && ! starts_here "$SERVICE_UNIT" ExecStart "$(unit_argument "$PREFIX/$APP")"; then
        kept="$kept
  $SERVICE_UNIT"
    fi
    uninstall_service
    if [ -e "$AUTOSTART_ENTRY" ] && ! starts_here "$AUTOSTART_ENTRY" Exec "$program_argument"; then
        kept="$kept
  $AUTOSTART_ENTRY"
    else
        rm -f "$AUTOSTART_ENTRY"
    fi
    # The icons belong to whichever install the menu entry starts.
    if [ -e "$ENTRY" ] && ! starts_here "$ENTRY" Exec "$program_argument"; then
        kept="$kept
  $ENTRY"
    else
        rm -f "$ENTRY"
        for size in $ICON_SIZES; do
            rm -f "$DATA_HOME/icons/hicolor/${size}x$size/apps/$APP.png"
        done
    fi
    if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$DATA_HOME/applications" ]; then
        update-desktop-database -q "$DATA_HOME/applications" 2>/dev/null || true
    fi
    if [ -d "$PREFIX" ]; then
        for file in $PROGRAM_FILES $ICON_FILES; do
            rm -f "$PREFIX/$file"
        done
        remove_assets
        if [ "$purge" = yes ]; then
            for file in $USER_FILES; do
                rm -f "$PREFIX/$file"
            done
            for file in "$PREFIX"/$DAMAGED_HISTORY; do
                [ ! -e "$file" ] || rm -f "$file"
            done
        fi
        # Folders go only when nothing of the user's is left in them.
        for dir in Skin Sound monitoring $(for size in $ICON_SIZES; do
            printf 'icons/hicolor/%sx%s/apps icons/hicolor/%sx%s ' "$size" "$size" "$size" "$size"
        done) icons/hicolor icons; do
            rmdir "$PREFIX/$dir" 2>/dev/null || true
        done
        rmdir "$PREFIX" 2>/dev/null || true
    fi
    if [ -n "$kept" ]; then
        say "Removed the program from $PREFIX; kept what starts the install in another folder:$kept"
    else
        say "Removed the menu entry, the icons and the program from $PREFIX"
    fi
    [ -d "$PREFIX" ] || return 0
    if [ "$purge" = yes ]; then
        say "Kept the folder $PREFIX: it holds files the program did not install, which"
        say "--purge leaves alone (it removes only the program's files, your servers, your"
        say "settings and the history). Remove them yourself if you no longer need them:"
    else
        say "Kept your servers, settings and other files in $PREFIX (--purge removes the"
        say "servers and settings too):"
    fi
    (cd "$PREFIX" && find . -mindepth 1 \( ! -type d -o -empty \) | sed 's|^\./|  |' | LC_ALL=C sort)
}

case $action in
install) install_program ;;
uninstall) uninstall_program ;;
esac
