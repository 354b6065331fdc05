# Shell functions of the desktop tests, sourced by them. The sourcing script sets WORK (its
# temporary folder) and defines fail MESSAGE, which reports and exits.

SKIPPED=77

stop_pid() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null || true
}

# poll_for SECONDS COMMAND...: runs the command every 0.1 s until it succeeds (true) or
# SECONDS * 10 runs have failed (false). The command must not poll itself: the count is one
# shell variable.
poll_for() {
    polls=$(($1 * 10))
    shift
    until "$@"; do
        polls=$((polls - 1))
        [ "$polls" -gt 0 ] || return 1
        sleep 0.1
    done
}

# wait_for SECONDS DESCRIPTION COMMAND...: poll_for, failing with the description.
wait_for() {
    wait_what=$2
    wait_seconds=$1
    shift 2
    poll_for "$wait_seconds" "$@" || fail "$wait_what"
}

# attempts TIMES DESCRIPTION COMMAND...: runs the command (an action that waits for its
# own effect) up to TIMES times until it succeeds; fails with the description.
attempts() {
    attempts_left=$1
    attempts_what=$2
    shift 2
    until "$@"; do
        attempts_left=$((attempts_left - 1))
        [ "$attempts_left" -gt 0 ] || fail "$attempts_what"
    done
}

# start_xvfb WIDTHxHEIGHT: a private X server on a free display, as DISPLAY, its process as
# xvfb_pid. -displayfd picks the display number and writes it once the server accepts
# clients. Exits SKIPPED when no X server can start here.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset \
        3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    xvfb_pid=$!
    tries=100
    until [ -s "$WORK/display" ]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "SKIPPED: no X server can start here (Xvfb ended):"
            cat "$WORK/xvfb.log"
            exit "$SKIPPED"
        fi
        tries=$((tries - 1))
        if [ "$tries" -eq 0 ]; then
            echo "SKIPPED: no X server can start here (Xvfb gave no display within 10 s):"
            cat "$WORK/xvfb.log"
            exit "$SKIPPED"
        fi
        sleep 0.1
    done
    DISPLAY=:$(head -n 1 "$WORK/display")
    export DISPLAY
}

# copy_program PROGRAM_FOLDER DATABASE: the program with its skins, sounds and a fresh
# database in $WORK/program, and in $WORK/bin an xdg-open that only writes the pages the
# program opens (the exit opens the maker's web page) into $WORK/opened-urls.
copy_program() {
    mkdir "$WORK/program" "$WORK/bin"
    cp -p "$1/qorvinmon" "$WORK/program/"
    cp -pR "$1/Skin" "$1/Sound" "$WORK/program/"
    cp -p "$2" "$WORK/program/ServerList.mdb"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened-urls"\n' "$WORK" >"$WORK/bin/xdg-open"
    chmod +x "$WORK/bin/xdg-open"
}
