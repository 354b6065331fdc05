#!/bin/sh
# Benchmark of what the program costs while it waits, as a user starts it: the resident
# memory of the monitor and of every process it started, 2 s and 30 s after the start
# with the shipped server list, the processes of the program still running 25 s after the
# start, the monitor's processor time over a minute with its window hidden and
# monitoring off, and the resident memory after two task runs over 10,000 rows whose
# servers answer on loopback.
#
#   bench_memory [PROGRAM_FOLDER DATABASE ANSWERING_SERVER]
#
# PROGRAM_FOLDER holds qorvinmon (and qorvinmon_notice), DATABASE is the shipped
# ServerList.mdb, ANSWERING_SERVER the benchmark program that serves answering loopback
# servers (bench_taskcycle). Without arguments, this build's. It runs on a private
# desktop: its own Xvfb on a free display, icewm, a D-Bus session bus of its own.
set -eu

PROGRAM_FOLDER=${1:-@QORVINMON_PROGRAM_DIR@}
DATABASE=${2:-@QORVINMON_FRESH_DB@}
SERVER=${3:-@QORVINMON_BENCH_DIR@/bench_taskcycle}
ROWS=10000
export LC_ALL=C.UTF-8 # xprop prints the Chinese caption as text, not escapes
for tool in Xvfb icewm xdotool xprop wmctrl dbus-run-session sqlite3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "bench_memory skipped: $tool is missing"; exit 0; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qorvinmon-bench.XXXXXX")
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
pids="$pids $!"
tries=100
while [ ! -s "$WORK/display" ] && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
[ -s "$WORK/display" ] || { echo "bench_memory skipped: no X server starts here"; exit 0; }
DISPLAY=:$(head -n 1 "$WORK/display")
mkdir -m 700 "$WORK/runtime" "$WORK/home"
export DISPLAY XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home"
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
icewm >/dev/null 2>&1 &
pids="$pids $!"
sleep 2

"$SERVER" --serve >"$WORK/port" &
pids="$pids $!"
tries=50
while [ ! -s "$WORK/port" ] && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
PORT=$(head -n 1 "$WORK/port")

# descendants PID: the processes below it, from /proc.
descendants() {
    root=$1
    for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue
        pid=${stat#/proc/}
        set -- ${line##*) }
        echo "${pid%/stat} $2"
    done | awk -v root="$root" '{ parent[$1] = $2 }
        END { for (p in parent) { q = parent[p]; while ((q in parent) && q != root) q = parent[q];
                                  if (q == root) print p } }'
}
rss_mb() { # PID...: resident MB summed
    total=0
    for pid in "$@"; do
        kb=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
        total=$((total + ${kb:-0}))
    done
    echo $((total / 1024))
}
cpu_ticks() { # PID: user + system clock ticks
    line=$(cat "/proc/$1/stat")
    set -- ${line##*) }
    echo $((${12} + ${13}))
}

# start_program FOLDER: starts the monitor from there; sets app_pid.
start_program() {
    (
        cd "$1"
        exec dbus-run-session -- sh -c 'echo $$ >"$1" && exec ./qorvinmon' sh "$WORK/app.pid"
    ) >"$WORK/app.log" 2>&1 &
    session=$!
    pids="$pids $session"
    rm -f "$WORK/app.pid"
    tries=100
    while [ ! -s "$WORK/app.pid" ] && [ "$tries" -gt 0 ]; do sleep 0.05; tries=$((tries - 1)); done
    app_pid=$(cat "$WORK/app.pid")
    pids="$app_pid $pids"
}
stop_program() {
    kill "$app_pid" 2>/dev/null || true
    sleep 1
    for pid in $(descendants "$session"); do kill "$pid" 2>/dev/null || true; done
}
# main_window: the program's window whose caption names the program and its version.
main_window() {
    for window in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        case $(xprop -id "$window" _NET_WM_NAME 2>/dev/null) in
        *Qorvin服务器监控*版本*)
            echo "$window"
            return 0
            ;;
        esac
    done
    return 1
}

# --- the shipped list ------------------------------------------------------------------
mkdir "$WORK/program"
cp -pR "$PROGRAM_FOLDER/." "$WORK/program/"
rm -f "$WORK/program/VivUrireConfig.ini"
cp -p "$DATABASE" "$WORK/program/ServerList.mdb"
start_program "$WORK/program"
sleep 2
children=$(descendants "$app_pid")
# shellcheck disable=SC2086
printf '%-44s %6s MB (its processes: %s, %s MB)\n' "resident memory 2 s after the start" \
    "$(rss_mb "$app_pid")" "$(echo $children | wc -w)" "$(rss_mb $children)"
sleep 23
children=$(descendants "$app_pid")
printf '%-44s %s\n' "processes of the program 25 s after the start" \
    "$((1 + $(echo $children | wc -w)))"
sleep 5
children=$(descendants "$app_pid")
# shellcheck disable=SC2086
printf '%-44s %6s MB (its processes: %s, %s MB)\n' "resident memory 30 s after the start" \
    "$(rss_mb "$app_pid")" "$(echo $children | wc -w)" "$(rss_mb $children)"
if window=$(main_window); then
    wmctrl -i -c "$window" # the close box: hidden in the notification area
fi
sleep 2
before=$(cpu_ticks "$app_pid")
sleep 60
after=$(cpu_ticks "$app_pid")
hz=$(getconf CLK_TCK)
printf '%-44s %s %% of one core\n' "processor time, hidden, over a minute" \
    "$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", t / hz / 60 * 100 }')"
stop_program

# --- 10,000 answering rows -------------------------------------------------------------
mkdir "$WORK/rows"
cp -pR "$PROGRAM_FOLDER/." "$WORK/rows/"
cp -p "$DATABASE" "$WORK/rows/ServerList.mdb"
printf '[SETTING]\r\nITIMERN=3\r\n' >"$WORK/rows/VivUrireConfig.ini"
sqlite3 "$WORK/rows/ServerList.mdb" "delete from ServerList;
    with recursive n(i) as (select 1 union all select i + 1 from n where i < $ROWS)
    insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, InUse)
    select 'server ' || i, '127.0.0.1', $PORT, 'PING', 'PONG', 1 from n;"
start_program "$WORK/rows"
tries=300
while ! window=$(main_window) && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
sleep 1
printf '%-44s %6s MB\n' "resident memory with $ROWS rows loaded" "$(rss_mb "$app_pid")"
# "开始监控": the fifth command button, 96 x 40 pixels at 104-pixel steps from x = 8, 16
# below the menu bar (24 pixels).
xdotool mousemove --window "$window" $((8 + 4 * 104 + 48)) $((24 + 16 + 20)) click 1
# Two task runs: the caption shows the countdown after each.
runs=0
last=
tries=600
while [ "$runs" -lt 2 ] && [ "$tries" -gt 0 ]; do
    caption=$(xprop -id "$window" _NET_WM_NAME 2>/dev/null || true)
    case $caption in
    *任务正在进行*) last=running ;;
    *秒后开始下次任务*) [ "$last" = running ] && runs=$((runs + 1)); last=waiting ;;
    esac
    sleep 0.1
    tries=$((tries - 1))
done
sleep 2
peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$app_pid/status")
printf '%-44s %6s MB (peak %s MB; %s runs seen)\n' "resident memory after runs over $ROWS rows" \
    "$(rss_mb "$app_pid")" "$((peak / 1024))" "$runs"
stop_program
