#!/bin/sh
# Makes the release archive, unpacks it and runs its install script as a user would:
# a fresh install, an upgrade over a changed database and settings file, the login entry
# on and off, an install stopped while it writes the unit, folders of the user's that hold
# no install, two installs side by side, the uninstall with and without the user's files
# and the history, and, as another user, the refusal of a folder that user cannot write
# and the notice about ICMP permissions.
#
#   install_test.sh CPACK BUILD_FOLDER VERSION ASSETS_FOLDER
set -eu

CPACK=$1
BUILD=$2
VERSION=$3
ASSETS=$4 # the source tree's Skin/ and Sound/
ICON_SIZES="16 32 48 64 128 256"

T=$(mktemp -d "${TMPDIR:-/tmp}/qorvinmon-install.XXXXXX")
trap 'rm -rf "$T"' EXIT

failures=0
check() { # description, command...
    what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}
absent() {
    [ ! -e "$1" ]
}
# The same files with the same contents in both folders, and nothing else.
same_folder() {
    diff -r "$1" "$2" >/dev/null
}
# A PNG file's width and height from its header (bytes 16 to 23, big-endian).
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# --- the archive -------------------------------------------------------------------------

"$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$T/dist" >"$T/cpack.log" 2>&1 \
    || { cat "$T/cpack.log"; exit 1; }
ARCHIVE=$T/dist/qorvinmon-$VERSION-linux-$(uname -m).tar.gz
[ -f "$ARCHIVE" ] || { echo "FAIL: no archive $ARCHIVE"; ls "$T/dist"; exit 1; }
mkdir "$T/downloads"
tar -xzf "$ARCHIVE" -C "$T/downloads"
UNPACKED=$T/downloads/qorvinmon-$VERSION-linux-$(uname -m)
# The companion tool comes along whenever the build made it.
TOOLS="qorvinmon qorvinmon_notice"
[ ! -e "$BUILD/program/ctlregfix" ] || TOOLS="$TOOLS ctlregfix"
for file in $TOOLS install.sh ServerList.mdb serverlist.sql earliertemplates.sql README.md LICENSE \
    qorvinmon.service monitoring/qorvinmon-dashboard.json monitoring/qorvinmon-rules.yml \
    monitoring/qorvinmon-rules.test.yml; do
    check "the archive holds $file" test -f "$UNPACKED/$file"
done
for folder in Skin Sound; do
    check "the archive holds every file of $folder/" same_folder "$ASSETS/$folder" "$UNPACKED/$folder"
done
for size in $ICON_SIZES; do
    icon=$UNPACKED/icons/hicolor/${size}x$size/apps/qorvinmon.png
    check "the archive's ${size}px icon is a ${size}x$size PNG" \
        test "$(png_size "$icon" 2>/dev/null)" = "${size}x$size"
done
check "the archive holds no settings file" absent "$UNPACKED/VivUrireConfig.ini"
check "the archive's database is a fresh one" \
    test "$(sqlite3 "$UNPACKED/ServerList.mdb" 'select count(*) from ServerList')" = 1

# --- a fresh install ---------------------------------------------------------------------

export HOME="$T/home" XDG_DATA_HOME="$T/home/data" XDG_CONFIG_HOME="$T/home/config"
mkdir -p "$HOME"
# Blanks, quotes, a backslash and a dollar sign in the folder name test the entry's quoting.
PREFIX="$T/home/My Apps/qorvin \"mon\" \\\$HOME"
ENTRY=$XDG_DATA_HOME/applications/qorvinmon.desktop
AUTOSTART=$XDG_CONFIG_HOME/autostart/qorvinmon.desktop

sh "$UNPACKED/install.sh" --prefix "$PREFIX" >"$T/install.log" 2>&1 \
    || { cat "$T/install.log"; exit 1; }
for file in $TOOLS install.sh ServerList.mdb serverlist.sql earliertemplates.sql README.md LICENSE \
    qorvinmon.service monitoring/qorvinmon-dashboard.json monitoring/qorvinmon-rules.yml \
    monitoring/qorvinmon-rules.test.yml; do
    check "installed $file" cmp -s "$UNPACKED/$file" "$PREFIX/$file"
done
for folder in Skin Sound; do
    check "installed every file of $folder/" same_folder "$UNPACKED/$folder" "$PREFIX/$folder"
done
check "the program's libraries are all there" \
    sh -c '! grep -q "cannot start yet" "$1"' sh "$T/install.log"
check "the program is executable" test -x "$PREFIX/qorvinmon"
check "the menu entry is written" test -f "$ENTRY"
check "the menu entry is valid" desktop-file-validate "$ENTRY"
check "the menu entry names the program" grep -qx 'Name=Qorvin服务器监控' "$ENTRY"
for size in $ICON_SIZES; do
    check "the ${size}px icon is installed" \
        cmp -s "$UNPACKED/icons/hicolor/${size}x$size/apps/qorvinmon.png" \
        "$XDG_DATA_HOME/icons/hicolor/${size}x$size/apps/qorvinmon.png"
done
check "no login entry unless asked" absent "$AUTOSTART"
if sh "$UNPACKED/install.sh" --prefix "$T/home/100%" >"$T/percent.log" 2>&1; then
    check "a folder with a % sign is refused" false
else
    check "a folder with a % sign is refused with a reason" grep -q "% sign" "$T/percent.log"
fi

# GLib reads the entry's Exec line as the desktop would. A stand-in for the program
# records where it was started from.
cp -p "$PREFIX/qorvinmon" "$T/qorvinmon.real"
printf '#!/bin/sh\nprintf "%%s\\n" "$0" >"%s/started"\n' "$T" >"$PREFIX/qorvinmon"
gio launch "$ENTRY" >"$T/gio.log" 2>&1 || cat "$T/gio.log"
tries=50
while [ ! -s "$T/started" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
done
check "the menu entry starts the installed program" \
    test "$(cat "$T/started" 2>/dev/null)" = "$PREFIX/qorvinmon"
cp -p "$T/qorvinmon.real" "$PREFIX/qorvinmon"

# --- a library the system lacks ---------------------------------------------------------

# A program linked to a Qt library that is then taken away, as on a system without the Qt
# runtime packages: the install names the library and the package line.
if command -v c++ >/dev/null 2>&1; then
    mkdir -p "$T/nolib"
    cp -pR "$UNPACKED" "$T/nolib/archive"
    printf 'int qorvin_absent() { return 0; }\n' >"$T/nolib/absent.cpp"
    printf 'int qorvin_absent();\nint main() { return qorvin_absent(); }\n' >"$T/nolib/main.cpp"
    c++ -shared -fPIC -Wl,-soname,libQt6QorvinAbsent.so.6 -o "$T/nolib/libQt6QorvinAbsent.so.6" \
        "$T/nolib/absent.cpp"
    c++ -o "$T/nolib/archive/qorvinmon" "$T/nolib/main.cpp" "$T/nolib/libQt6QorvinAbsent.so.6"
    rm "$T/nolib/libQt6QorvinAbsent.so.6"
    env XDG_DATA_HOME="$T/nolib/data" XDG_CONFIG_HOME="$T/nolib/config" \
        sh "$T/nolib/archive/install.sh" --prefix "$T/nolib/installed" >"$T/nolib.log" 2>&1 \
        || { cat "$T/nolib.log"; exit 1; }
    check "a missing library is named" grep -q "lacks the libraries libQt6QorvinAbsent.so.6" \
        "$T/nolib.log"
    check "a missing library's package is named with the apt-get line" \
        grep -q "sudo apt-get install libqt6qorvinabsent6" "$T/nolib.log"
else
    echo "skipped: the missing-library check needs a C++ compiler"
fi

# --- an upgrade keeps the user's servers and settings ------------------------------------

sqlite3 "$PREFIX/ServerList.mdb" \
    "insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, InUse)
     values ('mine', '127.0.0.2', 22, 'ASC:13,10', 'SSH', 1)"
printf '[SETTING]\r\nITIMERN=30\r\n' >"$PREFIX/VivUrireConfig.ini"
cp -p "$PREFIX/ServerList.mdb" "$T/servers.before"
cp -p "$PREFIX/VivUrireConfig.ini" "$T/settings.before"
echo "an older README" >"$PREFIX/README.md"

sh "$UNPACKED/install.sh" --prefix "$PREFIX" --autostart >"$T/upgrade.log" 2>&1 \
    || { cat "$T/upgrade.log"; exit 1; }
check "the upgrade keeps ServerList.mdb byte for byte" cmp "$T/servers.before" "$PREFIX/ServerList.mdb"
check "the upgrade keeps VivUrireConfig.ini byte for byte" \
    cmp "$T/settings.before" "$PREFIX/VivUrireConfig.ini"
check "the upgrade replaces the program's own files" cmp -s "$UNPACKED/README.md" "$PREFIX/README.md"
check "the login entry is written when asked" test -f "$AUTOSTART"
check "the login entry is valid" desktop-file-validate "$AUTOSTART"
check "the login entry starts the program in the notification area" \
    grep -q '^Exec=.* --tray$' "$AUTOSTART"
check "the menu entry starts the program with its window" sh -c '! grep -q -- --tray "$1"' sh "$ENTRY"

# The installed copy of the script upgrades too, and keeps the login entry it finds.
sh "$PREFIX/install.sh" --prefix "$PREFIX" >"$T/again.log" 2>&1 || { cat "$T/again.log"; exit 1; }
check "a later install keeps the login entry" test -f "$AUTOSTART"
check "a later install still keeps ServerList.mdb" cmp "$T/servers.before" "$PREFIX/ServerList.mdb"

# A database that still holds a template an earlier version shipped gets the current one;
# the servers and a template the user changed stay.
servers() { sqlite3 "$1" 'select quote(ID), quote(DisplayName), quote(PostData) from ServerList'; }
template() {
    sqlite3 "$1" "select quote(SendData) || quote(ReplyData) || quote(ServerType) from senddata where port=$2"
}
sqlite3 "$PREFIX/ServerList.mdb" \
    "update senddata set SendData='ASC:0:0:0:8:4:210:22:47', ReplyData='S', ServerType='PostgreSQL'
     where port=5432; update senddata set ReplyData='ESMTP' where port=25"
servers "$PREFIX/ServerList.mdb" >"$T/servers.list"
mine25=$(template "$PREFIX/ServerList.mdb" 25)
sh "$UNPACKED/install.sh" --prefix "$PREFIX" >"$T/templates.log" 2>&1 \
    || { cat "$T/templates.log"; exit 1; }
check "an upgrade brings a shipped template up to date" \
    test "$(template "$PREFIX/ServerList.mdb" 5432)" = "$(template "$UNPACKED/ServerList.mdb" 5432)"
check "an upgrade keeps a template the user changed" \
    test "$(template "$PREFIX/ServerList.mdb" 25)" = "$mine25"
servers "$PREFIX/ServerList.mdb" >"$T/servers.after"
check "an upgrade keeps every server" cmp -s "$T/servers.list" "$T/servers.after"
cp -p "$PREFIX/ServerList.mdb" "$T/servers.before"
sh "$UNPACKED/install.sh" --prefix "$PREFIX" --no-autostart >"$T/noauto.log" 2>&1 \
    || { cat "$T/noauto.log"; exit 1; }
check "--no-autostart removes the login entry" absent "$AUTOSTART"

# --- the user service --------------------------------------------------------------------

UNIT=$XDG_CONFIG_HOME/systemd/user/qorvinmon.service
check "no service unit unless asked" absent "$UNIT"
sh "$UNPACKED/install.sh" --prefix "$PREFIX" --service >"$T/service.log" 2>&1 \
    || { cat "$T/service.log"; exit 1; }
check "--service writes the unit" test -f "$UNIT"
# One folder runs one monitor: a login start beside the service would be refused.
check "--service does not advise --autostart" sh -c '! grep -q -e "--autostart" "$1"' sh "$T/service.log"
# The folder name's quotes, backslash and dollar sign are escaped as the unit format wants.
check "the unit starts the installed program without a window" \
    grep -qxF 'ExecStart="'"$T"'/home/My Apps/qorvin \"mon\" \\$$HOME/qorvinmon" --headless' "$UNIT"
if ! systemctl --user show-environment >/dev/null 2>&1; then
    check "without a user manager the install says so" grep -q "No systemd user manager" "$T/service.log"
fi

# The unit's half-written copy goes however the install ends: here it is stopped while it
# reads the unit, which a named pipe holds back.
cp -p "$PREFIX/qorvinmon.service" "$T/qorvinmon.service"
rm "$PREFIX/qorvinmon.service"
mkfifo "$PREFIX/qorvinmon.service"
sh "$PREFIX/install.sh" --prefix "$PREFIX" --service >"$T/stopped.log" 2>&1 &
stopped=$!
exec 3>"$PREFIX/qorvinmon.service"
printf '[Unit]\n' >&3
tries=100
while [ ! -e "$UNIT.tmp.$stopped" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
done
check "the unit's copy is being written" test -e "$UNIT.tmp.$stopped"
kill -TERM "$stopped"
wait "$stopped" || true
exec 3>&-
check "a stopped install leaves no half-written unit" absent "$UNIT.tmp.$stopped"
rm "$PREFIX/qorvinmon.service"
cp -p "$T/qorvinmon.service" "$PREFIX/qorvinmon.service"

# --- folders that are not an install -------------------------------------------------------

# A folder of the user's that happens to hold files of those names is neither emptied nor
# written over, and the user-wide entries stay.
PAPERS=$T/home/papers
mkdir -p "$PAPERS"
for file in README.md LICENSE install.sh; do
    echo "the user's own $file" >"$PAPERS/$file"
done
cp -pR "$PAPERS" "$T/papers.before"
if sh "$UNPACKED/install.sh" --uninstall --prefix "$PAPERS" >"$T/papers-uninstall.log" 2>&1; then
    check "uninstalling a folder that is no install is refused" false
else
    check "uninstalling a folder that is no install is refused with a reason" \
        grep -q "holds no qorvinmon install" "$T/papers-uninstall.log"
fi
check "a refused uninstall keeps the menu entry" test -f "$ENTRY"
check "a refused uninstall keeps the service unit" test -f "$UNIT"
if sh "$UNPACKED/install.sh" --prefix "$PAPERS" >"$T/papers-install.log" 2>&1; then
    check "installing into a folder of the user's is refused" false
else
    check "installing into a folder of the user's is refused with a reason" \
        grep -q "already holds files" "$T/papers-install.log"
fi
check "the user's folder is kept as it was" same_folder "$T/papers.before" "$PAPERS"

# --- two installs ----------------------------------------------------------------------------

# The user-wide entries and the unit start the install made last; uninstalling the other
# one leaves them to it.
OTHER=$T/home/other/qorvinmon
sh "$UNPACKED/install.sh" --prefix "$OTHER" --autostart --service >"$T/other.log" 2>&1 \
    || { cat "$T/other.log"; exit 1; }
sh "$PREFIX/install.sh" --uninstall --prefix "$PREFIX" >"$T/first-uninstall.log" 2>&1 \
    || { cat "$T/first-uninstall.log"; exit 1; }
check "uninstalling one install removes its program" absent "$PREFIX/qorvinmon"
check "uninstalling one install keeps the other's menu entry" grep -qxF "Exec=$OTHER/qorvinmon" "$ENTRY"
check "uninstalling one install keeps the other's login entry" \
    grep -qxF "Exec=$OTHER/qorvinmon --tray" "$AUTOSTART"
check "uninstalling one install keeps the other's unit" \
    grep -qxF "ExecStart=\"$OTHER/qorvinmon\" --headless" "$UNIT"
check "uninstalling one install keeps the other's icons" \
    test -f "$XDG_DATA_HOME/icons/hicolor/48x48/apps/qorvinmon.png"
check "uninstalling one install names what it kept" grep -qxF "  $ENTRY" "$T/first-uninstall.log"
sh "$OTHER/install.sh" --uninstall --purge --prefix "$OTHER" >"$T/other-uninstall.log" 2>&1 \
    || { cat "$T/other-uninstall.log"; exit 1; }
check "the other install goes with its entries" absent "$ENTRY"
check "the other install goes with its unit" absent "$UNIT"
check "the other install goes with its folder" absent "$OTHER"

# --- uninstall ---------------------------------------------------------------------------

mkdir -p "$PREFIX/Skin"
echo "a skin of the user's" >"$PREFIX/Skin/mine.she"
sh "$UNPACKED/install.sh" --prefix "$PREFIX" --autostart --service >/dev/null 2>&1
sh "$PREFIX/install.sh" --uninstall --prefix "$PREFIX" >"$T/uninstall.log" 2>&1 \
    || { cat "$T/uninstall.log"; exit 1; }
check "uninstall removes the menu entry" absent "$ENTRY"
check "uninstall removes the login entry" absent "$AUTOSTART"
check "uninstall removes the service unit" absent "$UNIT"
for size in $ICON_SIZES; do
    check "uninstall removes the ${size}px icon" \
        absent "$XDG_DATA_HOME/icons/hicolor/${size}x$size/apps/qorvinmon.png"
done
for file in $TOOLS install.sh serverlist.sql README.md LICENSE \
    $(cd "$UNPACKED" && find Skin Sound -type f); do
    check "uninstall removes $file" absent "$PREFIX/$file"
done
check "uninstall removes the list of installed skins and sounds" absent "$PREFIX/.installed-assets"
check "uninstall keeps ServerList.mdb" cmp "$T/servers.before" "$PREFIX/ServerList.mdb"
check "uninstall keeps VivUrireConfig.ini" cmp "$T/settings.before" "$PREFIX/VivUrireConfig.ini"
check "uninstall keeps a file of the user's in Skin/" test -f "$PREFIX/Skin/mine.she"
check "uninstall names what it kept" grep -q '^  Skin/mine.she$' "$T/uninstall.log"

# --purge takes the servers and settings along but never a file of the user's.
sh "$UNPACKED/install.sh" --prefix "$PREFIX" >/dev/null 2>&1
sh "$UNPACKED/install.sh" --uninstall --purge --prefix "$PREFIX" >"$T/purge-kept.log" 2>&1 \
    || { cat "$T/purge-kept.log"; exit 1; }
check "--purge removes the servers and settings" absent "$PREFIX/ServerList.mdb"
check "--purge keeps a file of the user's" test -f "$PREFIX/Skin/mine.she"
check "--purge names the file it kept" grep -q '^  Skin/mine.she$' "$T/purge-kept.log"
check "--purge says why it kept the folder" grep -q "files the program did not install" \
    "$T/purge-kept.log"

sh "$UNPACKED/install.sh" --prefix "$PREFIX" >/dev/null 2>&1
rm -f "$PREFIX/Skin/mine.she"
# The history the program wrote, its journal and a damaged copy it set aside go too.
for file in History.db History.db-wal History.db-shm History.db.damaged-20260101-120000; do
    echo "history" >"$PREFIX/$file"
done
sh "$UNPACKED/install.sh" --uninstall --purge --prefix "$PREFIX" >"$T/purge.log" 2>&1 \
    || { cat "$T/purge.log"; exit 1; }
check "--purge removes the program folder with the user's files" absent "$PREFIX"
check "--purge does not call the history files the user's" \
    sh -c '! grep -q "did not install" "$1"' sh "$T/purge.log"

# --- as a user without privileges ---------------------------------------------------------

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    NOBODY=65534
    mkdir -p "$T/nobody" "$T/locked/qorvinmon"
    chown "$NOBODY:$NOBODY" "$T/nobody"
    chmod 755 "$T" "$T/downloads"
    as_nobody() {
        setpriv --reuid="$NOBODY" --regid="$NOBODY" --clear-groups \
            env HOME="$T/nobody" XDG_DATA_HOME="$T/nobody/data" XDG_CONFIG_HOME="$T/nobody/config" \
            sh "$UNPACKED/install.sh" "$@" </dev/null
    }
    if as_nobody --prefix "$T/locked/qorvinmon" >"$T/locked.log" 2>&1; then
        check "a folder the user cannot write is refused" false
    else
        check "a folder the user cannot write is refused with a reason" \
            grep -q "must be writable by you" "$T/locked.log"
    fi

    as_nobody --prefix "$T/nobody/qorvinmon" >"$T/nobody.log" 2>&1 \
        || { cat "$T/nobody.log"; exit 1; }
    check "as an ordinary user every skin is installed" \
        same_folder "$UNPACKED/Skin" "$T/nobody/qorvinmon/Skin"
    set -- $(cat /proc/sys/net/ipv4/ping_group_range)
    if [ "$NOBODY" -ge "$1" ] && [ "$NOBODY" -le "$2" ]; then
        check "no ICMP notice where the system allows ICMP sockets" \
            sh -c '! grep -q "Pings will fail" "$1"' sh "$T/nobody.log"
    else
        check "the ICMP notice names the cause" grep -q "net.ipv4.ping_group_range" "$T/nobody.log"
        check "the ICMP notice offers setcap" \
            grep -q "sudo setcap cap_net_raw+ep $T/nobody/qorvinmon/qorvinmon" "$T/nobody.log"
        check "the ICMP notice offers the sysctl line" \
            grep -q "sudo sysctl -w net.ipv4.ping_group_range='0 2147483647'" "$T/nobody.log"
        check "without a terminal nothing is changed unasked" \
            grep -q "again with --setcap" "$T/nobody.log"
    fi
else
    echo "skipped: the checks as another user need root and setpriv"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "PASS"
