#!/bin/bash
# The shipped request templates against the Debian servers people run.
#
# usage: realservers.sh <templateprobe> <qorvinmon_makedb> <serverlist.sql>
#
# Starts each server by hand on 127.0.0.1 (no init system), on a free port where the
# server allows it, with its configuration and log in a temporary folder. Then templateprobe
# probes every server with the template of the server's standard port through the monitor's
# own path, several task runs in a row, and each server's log is checked: a probe must pass
# every time and leave no warning or error there (beyond what the template's description
# owns up to). Everything started here is stopped by its PID, also when the test fails.
#
# Needs root (the servers run as their own system users). Runs in a mount namespace of its
# own, where /dev/log is a socket of this test, so servers that log only through syslog
# (telnetd, sshd) log into the temporary folder and the machine's /dev stays as it is.
set -u

ROUNDS=10

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the real-server test starts system servers as their own users and needs root"
    exit 77
fi
if [ $# -ne 3 ]; then
    echo "usage: $0 <templateprobe> <qorvinmon_makedb> <serverlist.sql>" >&2
    exit 2
fi
if [ -z "${QORVIN_REALSERVERS_NAMESPACE:-}" ]; then
    exec unshare --mount --propagation private \
        env QORVIN_REALSERVERS_NAMESPACE="$(readlink /proc/self/ns/mnt)" bash "$0" "$@"
fi

probe=$1
makedb=$2
script=$3
work=$(mktemp -d /tmp/qorvin-realservers.XXXXXX) || exit 2
chmod 755 "$work" # the servers' own users read their configuration here

pids=() # every process started here, stopped in reverse order at exit
stop_all() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    pids=()
}
# Processes of this test's mount namespace other than the test itself: whatever a server
# left behind after its PID was stopped. Only shell builtins here, so the search itself
# starts no process that it could find.
leftovers=()
find_leftovers() {
    local entry pid cmdline
    leftovers=()
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        [ "$pid" = $$ ] && continue
        [[ $entry/ns/mnt -ef /proc/$$/ns/mnt ]] || continue
        cmdline=''
        IFS= read -r -d '' cmdline <"$entry/cmdline" 2>/dev/null || [ -n "$cmdline" ] || continue
        leftovers+=("$pid $cmdline")
    done
}
cleanup() {
    local status=$? left
    stop_all
    sleep 0.5
    find_leftovers
    if [ ${#leftovers[@]} -gt 0 ]; then
        say "FAIL: still running after their servers were stopped:"
        for left in "${leftovers[@]}"; do
            say "    $left"
            kill -KILL "${left%% *}" 2>/dev/null
        done
        status=1
    fi
    # --one-file-system: never follows a mount out of the temporary folder
    rm -rf --one-file-system "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { printf '%s\n' "$*"; }

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

wait_for_port() { # port seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

as_user() { # user command...
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- "$@"
}
# For `spawn_as user command... &`: the background shell becomes the command, so $! is the
# server's own PID and stopping it stops the server.
spawn_as() {
    local user=$1
    shift
    exec setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- "$@"
}

have() { command -v "$1" >/dev/null 2>&1 || [ -x "$1" ]; }

# --- a private /dev with this test's syslog socket ------------------------------------
# A tmpfs is filled with bind mounts of the machine's /dev entries and then moved over
# /dev; only log is new. Nothing of the machine's /dev is ever reachable under $work.
setup_dev() {
    local fresh=$work/dev entry name
    # Only ever inside the namespace made above: the machine's own /dev is never covered.
    local own
    own=$(readlink /proc/self/ns/mnt) || return 1
    [ -n "$own" ] && [ "$own" != "$QORVIN_REALSERVERS_NAMESPACE" ] || return 1
    mkdir -p "$fresh" || return 1
    mount -t tmpfs -o mode=755 qorvin-dev "$fresh" || return 1
    for entry in /dev/* /dev/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        name=${entry##*/}
        if [ -L "$entry" ]; then
            cp -P "$entry" "$fresh/$name"
        elif [ -d "$entry" ]; then
            mkdir "$fresh/$name" && mount --rbind "$entry" "$fresh/$name"
        else
            touch "$fresh/$name" && mount --bind "$entry" "$fresh/$name"
        fi
    done
    ln -s "$work/syslog.sock" "$fresh/log"
    mount --move "$fresh" /dev
}

start_syslog() {
    python3 - "$work/syslog.sock" "$work/syslog.log" <<'EOF' &
import re, socket, sys, os
path, out = sys.argv[1:3]
levels = ["emerg", "alert", "crit", "err", "warning", "notice", "info", "debug"]
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(path)
os.chmod(path, 0o666)
with open(out, "a", buffering=1) as log:
    while True:
        text = s.recv(65536).decode("utf-8", "replace")
        m = re.match(r"<(\d+)>(.*)", text, re.S)
        if m:
            log.write(levels[int(m.group(1)) & 7] + " " + m.group(2).strip() + "\n")
EOF
    pids+=($!)
    local i
    for ((i = 0; i < 50; i++)); do
        [ -S "$work/syslog.sock" ] && return 0
        sleep 0.1
    done
    return 1
}

# --- the servers ---------------------------------------------------------------------
# Each start_* function starts one server and registers it with `server`:
#   server <name> <template port> <port> <log file> <bad lines> [<explained lines>]
# Lines the log gains while probing that match <bad lines> (an extended regular
# expression) fail the test, unless they match <explained lines>, which the template's
# description names. A log that several servers share gets `mine[<name>]`, the lines
# that are this server's.
names=()
declare -A tport port logfile bad explained mine locked_out skipped
vnc_displays=()
server() {
    names+=("$1")
    tport[$1]=$2
    port[$1]=$3
    logfile[$1]=$4
    bad[$1]=$5
    explained[$1]=${6:-}
}
skip() { # name reason
    skipped[$1]=$2
    say "SKIP $1: $2"
}
# The server just started in the background is remembered for stopping; it is up once its
# port answers.
started() { # name port seconds log
    pids+=($!)
    wait_for_port "$2" "$3" && return 0
    failed_start "$1" "$4"
    return 1
}
failed_start() { # name log
    say "FAIL $1: the server did not start; its log:"
    sed 's/^/    /' "$2" 2>/dev/null | tail -20
    start_failures+=("$1")
}
start_failures=()

syslog_bad='^(emerg|alert|crit|err|warning) '

start_ftp() {
    have vsftpd || { skip ftp "vsftpd is not installed"; return; }
    local d=$work/vsftpd p
    p=$(free_port)
    mkdir -p "$d/empty"
    cat >"$d/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$p
background=NO
anonymous_enable=NO
local_enable=YES
secure_chroot_dir=$d/empty
pam_service_name=vsftpd
syslog_enable=NO
xferlog_enable=YES
vsftpd_log_file=$d/vsftpd.log
dual_log_enable=YES
log_ftp_protocol=YES
EOF
    touch "$d/vsftpd.log"
    vsftpd "$d/vsftpd.conf" >>"$d/vsftpd.log" 2>&1 &
    started ftp "$p" 10 "$d/vsftpd.log" || return
    server ftp 21 "$p" "$d/vsftpd.log" 'OOPS|FAIL|[Ee]rror|[Ww]arning'
}

start_ssh() {
    have /usr/sbin/sshd || { skip ssh "openssh-server is not installed"; return; }
    local d=$work/sshd p
    p=$(free_port)
    mkdir -p "$d" /run/sshd
    ssh-keygen -q -t ed25519 -N '' -f "$d/host_ed25519" || { skip ssh "ssh-keygen failed"; return; }
    cat >"$d/sshd_config" <<EOF
ListenAddress 127.0.0.1:$p
HostKey $d/host_ed25519
PidFile $d/sshd.pid
SyslogFacility AUTH
LogLevel INFO
UsePAM no
EOF
    /usr/sbin/sshd -D -f "$d/sshd_config" >>"$d/stderr.log" 2>&1 &
    started ssh "$p" 10 "$d/stderr.log" || return
    server ssh 22 "$p" "$work/syslog.log" "$syslog_bad"
    mine[ssh]='sshd\['
}

start_telnet() {
    have /usr/sbin/telnetd || { skip telnet "inetutils-telnetd is not installed"; return; }
    have /usr/sbin/inetutils-inetd || { skip telnet "inetutils-inetd is not installed"; return; }
    local d=$work/inetd p
    p=$(free_port)
    mkdir -p "$d"
    # inetd names a service by name or number; the address restricts it to loopback.
    echo "127.0.0.1:$p stream tcp nowait root /usr/sbin/telnetd telnetd" >"$d/inetd.conf"
    /usr/sbin/inetutils-inetd -d "$d/inetd.conf" >>"$d/stderr.log" 2>&1 &
    started telnet "$p" 10 "$d/stderr.log" || return
    server telnet 23 "$p" "$work/syslog.log" "$syslog_bad" 'ttloop: +peer died'
    mine[telnet]='telnetd|inetd'
}

start_smtp() {
    have /usr/sbin/postfix || { skip smtp "postfix is not installed"; return; }
    local d=$work/postfix p
    p=$(free_port)
    mkdir -p "$d/etc" "$d/spool" "$d/data"
    chown postfix "$d/data"
    cat >"$d/etc/main.cf" <<EOF
compatibility_level = 3.6
myhostname = localhost.localdomain
mydestination = localhost
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
queue_directory = $d/spool
data_directory = $d/data
maillog_file = $d/maillog
maillog_file_prefixes = $d
alias_maps =
alias_database =
EOF
    cat >"$d/etc/master.cf" <<EOF
127.0.0.1:$p inet n - n - - smtpd
pickup    unix n - n 60 1 pickup
cleanup   unix n - n - 0 cleanup
qmgr      unix n - n 300 1 qmgr
tlsmgr    unix - - n 1000? 1 tlsmgr
rewrite   unix - - n - - trivial-rewrite
bounce    unix - - n - 0 bounce
defer     unix - - n - 0 bounce
trace     unix - - n - 0 bounce
verify    unix - - n - 1 verify
flush     unix n - n 1000? 0 flush
proxymap  unix - - n - - proxymap
smtp      unix - - n - - smtp
showq     unix n - n - - showq
error     unix - - n - - error
retry     unix - - n - - error
discard   unix - - n - - discard
local     unix - n n - - local
lmtp      unix - - n - - lmtp
anvil     unix - - n - 1 anvil
scache    unix - - n - 1 scache
postlog   unix-dgram n - n - 1 postlogd
EOF
    touch "$d/maillog"
    postfix -c "$d/etc" check >>"$d/stderr.log" 2>&1
    postfix -c "$d/etc" start-fg >>"$d/stderr.log" 2>&1 &
    started smtp "$p" 20 "$d/maillog" || return
    # start-fg waits for the master daemon as its child; the master is stopped itself.
    local master
    read -r master <"$d/spool/pid/master.pid" && pids+=("$master")
    server smtp 25 "$p" "$d/maillog" 'warning:|error:|fatal:|panic:|improper command pipelining|reject:'
}

start_http() {
    have nginx || { skip http "nginx is not installed"; return; }
    local d=$work/nginx p1 p2
    p1=$(free_port)
    p2=$(free_port)
    mkdir -p "$d/html" "$d/tmp"
    echo "qorvinmon" >"$d/html/index.html"
    cat >"$d/nginx.conf" <<EOF
pid $d/nginx.pid;
error_log $d/error.log info;
events {}
http {
    access_log $d/access.log;
    client_body_temp_path $d/tmp;
    proxy_temp_path $d/tmp;
    fastcgi_temp_path $d/tmp;
    uwsgi_temp_path $d/tmp;
    scgi_temp_path $d/tmp;
    server {
        listen 127.0.0.1:$p1;
        listen 127.0.0.1:$p2;
        root $d/html;
    }
}
EOF
    touch "$d/error.log"
    nginx -c "$d/nginx.conf" -g 'daemon off;' >>"$d/error.log" 2>&1 &
    started http "$p1" 10 "$d/error.log" || return
    local nginx_bad='\[(warn|error|crit|alert|emerg)\]'
    server http 80 "$p1" "$d/error.log" "$nginx_bad"
    server http8080 8080 "$p2" "$d/error.log" "$nginx_bad"
    mine[http]="127.0.0.1:$p1|server: 127.0.0.1, .*:$p1"
    mine[http8080]="127.0.0.1:$p2|server: 127.0.0.1, .*:$p2"
}

start_mail() {
    have dovecot || { skip pop3 "dovecot is not installed"; skip imap "dovecot is not installed"; return; }
    local d=$work/dovecot p1 p2
    p1=$(free_port)
    p2=$(free_port)
    mkdir -p "$d/run" "$d/state"
    : >"$d/users"
    cat >"$d/dovecot.conf" <<EOF
protocols = pop3 imap
listen = 127.0.0.1
base_dir = $d/run
state_dir = $d/state
log_path = $d/dovecot.log
ssl = no
disable_plaintext_auth = yes
default_internal_user = dovecot
default_login_user = dovenull
mail_location = mbox:~/mail
passdb {
  driver = passwd-file
  args = $d/users
}
userdb {
  driver = passwd-file
  args = $d/users
}
service pop3-login {
  inet_listener pop3 {
    port = $p1
  }
  inet_listener pop3s {
    port = 0
  }
}
service imap-login {
  inet_listener imap {
    port = $p2
  }
  inet_listener imaps {
    port = 0
  }
}
EOF
    touch "$d/dovecot.log"
    dovecot -F -c "$d/dovecot.conf" >>"$d/dovecot.log" 2>&1 &
    pids+=($!)
    wait_for_port "$p1" 10 && wait_for_port "$p2" 10 \
        || { failed_start pop3 "$d/dovecot.log"; return; }
    local dovecot_bad='(Warning|Error|Fatal|Panic):'
    server pop3 110 "$p1" "$d/dovecot.log" "$dovecot_bad"
    server imap 143 "$p2" "$d/dovecot.log" "$dovecot_bad"
    mine[pop3]='pop3'
    mine[imap]='imap'
}

start_cups() {
    have cupsd || { skip cups "cups is not installed"; return; }
    local d=$work/cups p
    p=$(free_port)
    mkdir -p "$d/etc/ppd" "$d/etc/ssl" "$d/log" "$d/cache" "$d/spool/tmp" "$d/state/certs"
    cat >"$d/etc/cupsd.conf" <<EOF
Listen 127.0.0.1:$p
LogLevel info
Browsing No
WebInterface Yes
DefaultAuthType Basic
<Location />
  Order allow,deny
  Allow all
</Location>
EOF
    cat >"$d/etc/cups-files.conf" <<EOF
ServerRoot $d/etc
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
CacheDir $d/cache
StateDir $d/state
RequestRoot $d/spool
TempDir $d/spool/tmp
ServerKeychain $d/etc/ssl
User lp
Group lp
SystemGroup lpadmin
FatalErrors none
EOF
    chown -R root:lp "$d"
    chmod -R go-w "$d"
    chmod 1770 "$d/spool/tmp"
    touch "$d/log/error_log"
    cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >>"$d/log/stderr" 2>&1 &
    started cups "$p" 20 "$d/log/error_log" || return
    server cups 631 "$p" "$d/log/error_log" '^[EWCA] '
}

start_mariadb() {
    have mariadbd || { skip mariadb "mariadb-server is not installed"; return; }
    local d=$work/mariadb p
    p=$(free_port)
    mkdir -p "$d/data"
    chown -R mysql:mysql "$d"
    as_user mysql mariadb-install-db --no-defaults --datadir="$d/data" \
        --auth-root-authentication-method=socket --skip-test-db >"$d/install.log" 2>&1 \
        || { failed_start mariadb "$d/install.log"; return; }
    # max_connect_errors is lowered from 100 so that the rounds below would see the
    # monitor's host blocked if its probes counted as broken logins.
    spawn_as mysql mariadbd --no-defaults --datadir="$d/data" --socket="$d/mysqld.sock" \
        --pid-file="$d/mysqld.pid" --port="$p" --bind-address=127.0.0.1 \
        --log-error="$d/error.log" --max-connect-errors=3 >>"$d/stderr.log" 2>&1 &
    started mariadb "$p" 60 "$d/error.log" || return
    # The account the template's description asks for: no password, no privileges.
    mariadb --no-defaults --socket="$d/mysqld.sock" -u root \
        -e "CREATE USER 'qorvinmon'@'127.0.0.1'; CREATE USER 'qorvinmon'@'localhost';" \
        >>"$d/stderr.log" 2>&1 || { failed_start mariadb "$d/stderr.log"; return; }
    server mariadb 3306 "$p" "$d/error.log" '\[(Warning|ERROR)\]|Aborted|Access denied|blocked'
}

start_postgresql() { # name ssl(on|off) auth method
    local name=$1 ssl=$2 auth=$3 bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    [ -n "$bin" ] && [ -x "$bin/postgres" ] || { skip "$name" "postgresql is not installed"; return; }
    local d=$work/$name p
    p=$(free_port)
    mkdir -p "$d"
    chown postgres:postgres "$d"
    as_user postgres "$bin/initdb" -D "$d/data" -U postgres --auth-local=trust \
        --auth-host="$auth" >"$d/initdb.log" 2>&1 || { failed_start "$name" "$d/initdb.log"; return; }
    if [ "$ssl" = on ]; then
        openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 2 \
            -keyout "$d/server.key" -out "$d/server.crt" >/dev/null 2>&1
        chown postgres:postgres "$d/server.key" "$d/server.crt"
        chmod 600 "$d/server.key"
    fi
    spawn_as postgres "$bin/postgres" -D "$d/data" -p "$p" -c listen_addresses=127.0.0.1 \
        -c unix_socket_directories="$d" -c ssl="$ssl" -c ssl_cert_file="$d/server.crt" \
        -c ssl_key_file="$d/server.key" >>"$d/postgres.log" 2>&1 &
    started "$name" "$p" 30 "$d/postgres.log" || return
    server "$name" 5432 "$p" "$d/postgres.log" \
        '(WARNING|ERROR|FATAL|PANIC):|could not|incomplete startup packet|unsupported|invalid'
}

start_vnc() { # name blacklist threshold (empty: the server's default)
    local name=$1 threshold=$2
    have Xtigervnc || { skip "$name" "tigervnc-standalone-server is not installed"; return; }
    have vncpasswd || { skip "$name" "tigervnc-tools (vncpasswd) is not installed"; return; }
    local d=$work/$name p n
    p=$(free_port)
    mkdir -p "$d"
    for n in $(seq 50 99); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    vnc_displays+=("$n")
    echo qorvinmon | vncpasswd -f >"$d/passwd" 2>/dev/null
    chmod 600 "$d/passwd"
    # The password file and security type of a desktop shared with vncserver.
    Xtigervnc ":$n" -rfbport "$p" -interface 127.0.0.1 -localhost -nolisten tcp \
        -SecurityTypes VncAuth -PasswordFile "$d/passwd" -geometry 640x480 \
        ${threshold:+-BlacklistThreshold "$threshold"} -Log '*:stderr:30' >>"$d/xvnc.log" 2>&1 &
    started "$name" "$p" 20 "$d/xvnc.log" || return
    # Display number taken: wait until the lock is ours before the next server looks.
    for _ in $(seq 50); do [ -e "/tmp/.X$n-lock" ] && break; sleep 0.1; done
    if [ -n "$threshold" ]; then
        server "$name" 5900 "$p" "$d/xvnc.log" 'blacklist|Too many|[Ff]ailure|[Ee]rror|[Ww]arning|[Ff]ailed'
    else
        server "$name" 5900 "$p" "$d/xvnc.log" '[Ee]rror|[Ww]arning'
        # Every probe is an unauthenticated connection: after five the server locks the
        # monitor's host out, and the row must turn red with the server's refusal.
        locked_out[$name]='Too many security failures'
    fi
}

start_redis() {
    have redis-server || { skip redis "redis-server is not installed"; return; }
    local d=$work/redis p
    p=$(free_port)
    mkdir -p "$d"
    chown redis:redis "$d"
    spawn_as redis redis-server --bind 127.0.0.1 --port "$p" --daemonize no --dir "$d" \
        --save '' --appendonly no --logfile "$d/redis.log" >>"$d/stderr.log" 2>&1 &
    started redis "$p" 10 "$d/redis.log" || return
    server redis 6379 "$p" "$d/redis.log" ' # '
}

start_memcached() {
    have memcached || { skip memcached "memcached is not installed"; return; }
    local d=$work/memcached p
    p=$(free_port)
    mkdir -p "$d"
    # -v: errors and warnings only; a clean probe logs nothing.
    memcached -u memcache -l 127.0.0.1 -p "$p" -U 0 -v >>"$d/memcached.log" 2>&1 &
    started memcached "$p" 10 "$d/memcached.log" || return
    server memcached 11211 "$p" "$d/memcached.log" '.'
}

# --- the run -------------------------------------------------------------------------
setup_dev || { say "FAIL: cannot make a private /dev for the servers' syslog"; exit 1; }
start_syslog || { say "FAIL: cannot start the syslog collector"; exit 1; }
"$makedb" "$script" "$work/ServerList.mdb" >/dev/null || { say "FAIL: cannot make the database"; exit 1; }

start_ftp
start_ssh
start_telnet
start_smtp
start_http
start_mail
start_cups
start_mariadb
start_postgresql postgresql-ssl on scram-sha-256
start_postgresql postgresql-nossl off md5
# As the template's description asks of a VNC server that is monitored for long, and as
# Debian sets it up (the monitor is then locked out).
start_vnc vnc 1000000
start_vnc vnc-default ""
start_redis
start_memcached

if [ ${#names[@]} -eq 0 ]; then
    say "SKIP: none of the servers could be started"
    [ ${#start_failures[@]} -eq 0 ] && exit 77
    exit 1
fi

# Start-up messages are not the probes' doing: only what the logs gain from here counts.
sleep 2
declare -A offset
for name in "${names[@]}"; do
    offset[$name]=$(stat -c %s "${logfile[$name]}")
done

targets=()
for name in "${names[@]}"; do
    targets+=("$name,${tport[$name]},127.0.0.1,${port[$name]}")
done
say "== probing ${#names[@]} servers, $ROUNDS task runs"
"$probe" "$work/ServerList.mdb" "$ROUNDS" "${targets[@]}" >"$work/probe.log" 2>&1
probe_status=$?
sleep 2 # the servers finish logging the last round

result=0
say "== results"
for name in "${names[@]}"; do
    new=$(tail -c +"$((offset[$name] + 1))" "${logfile[$name]}")
    if [ -n "${mine[$name]:-}" ]; then
        new=$(printf '%s\n' "$new" | grep -E -- "${mine[$name]}")
    fi
    bad_lines=$(printf '%s\n' "$new" | grep -E -- "${bad[$name]}")
    if [ -n "${explained[$name]}" ]; then
        bad_lines=$(printf '%s\n' "$bad_lines" | grep -Ev -- "${explained[$name]}")
    fi
    summary=$(grep -E "^$name passed " "$work/probe.log")
    if [ -n "${locked_out[$name]:-}" ]; then
        # Passes until the lockout, then red with the refusal.
        refused=$(grep -E "^$name [0-9]+ FAIL " "$work/probe.log")
        ok=yes
        [ -n "$refused" ] || ok=""
        printf '%s\n' "$refused" | grep -vq -- "${locked_out[$name]}" && ok=""
        grep -qE "^$name 1 PASS " "$work/probe.log" || ok=""
    else
        ok=yes
        grep -qE "^$name passed $ROUNDS of $ROUNDS\$" "$work/probe.log" || ok=""
    fi
    if [ -n "$bad_lines" ] || [ -z "$ok" ]; then
        say "FAIL $name (template of port ${tport[$name]}): ${summary:-no result}"
        grep -E "^$name (template|[0-9]+ FAIL)" "$work/probe.log" | head -3 | sed 's/^/    probe: /'
        [ -n "$bad_lines" ] && printf '%s\n' "$bad_lines" | head -5 | sed 's/^/    log: /'
        result=1
    elif [ -n "${locked_out[$name]:-}" ]; then
        say "ok   $name (template of port ${tport[$name]}): $summary, red while locked out"
    else
        say "ok   $name (template of port ${tport[$name]}): $summary"
    fi
    # What the server logged for the probes, for whoever reads the test's output.
    lines=$(printf '%s' "$new" | grep -c . || true)
    say "     $lines log line(s) during the probes; the last ones:"
    printf '%s\n' "$new" | grep . | tail -3 | sed 's/^/       /'
done
if [ $probe_status -ge 2 ]; then
    say "FAIL: the probe could not run:"
    sed 's/^/    /' "$work/probe.log"
    result=1
fi
for name in "${start_failures[@]}"; do
    say "FAIL $name: did not start"
    result=1
done
for name in "${!skipped[@]}"; do
    say "skipped $name: ${skipped[$name]}"
done
exit $result
