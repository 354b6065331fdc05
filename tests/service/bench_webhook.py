#!/usr/bin/env python3
"""Hostile webhook receivers against the real headless program: its resident size and how
long SIGTERM takes to end it, for each receiver, beside the same without a webhook.

    bench_webhook.py PROGRAM [PROGRAM ...]

Each PROGRAM is a qorvinmon executable with a ServerList.mdb beside it (the shipped one);
the script copies both into a temporary folder, leaves one server there that refuses
its connection (so the first run raises an alarm) and points [ALARM] WEBHOOK at a loopback
receiver that:
  none             - no webhook at all (the reference size);
  endless-body     - answers 200 with a head, then a body that never ends;
  endless-headers  - answers a status line, then header lines that never end;
  redirect-loop    - answers 307 back to itself;
  silent           - accepts the connection and never answers;
  wide-outage      - answers 200 at once, while 1,000 servers fail in the first run
                     (requests then counts the servers whose alarm arrived).
MODES=a,b (a comma-separated list of the above) runs only those. It prints, per program and
receiver: the largest resident size sampled over the seconds
after the alarm, the requests the receiver saw, and the time from SIGTERM to exit.
"""
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

WATCH_S = 8.0
# A program that grows past this is stopped early, so the machine keeps its memory.
LIMIT_KIB = 2 * 1024 * 1024


def refused_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Receiver:
    def __init__(self, mode):
        self.mode = mode
        self.requests = 0
        self.alarmed = set()
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(64)
        self.port = self.server.getsockname()[1]
        self.stopped = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.stopped:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        try:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                data += chunk
            self.requests += 1
            head, _, body = data.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            while len(body) < length:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                body += chunk
            if self.mode == "wide-outage":
                if b'"event":"alarm"' in body:
                    start = body.find(b'"id":') + 5
                    self.alarmed.add(int(body[start:body.find(b",", start)]))
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
            elif self.mode == "silent":
                while conn.recv(65536):
                    pass
            elif self.mode == "endless-body":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n")
                block = b"x" * 65536
                while not self.stopped:
                    conn.sendall(block)
            elif self.mode == "endless-headers":
                conn.sendall(b"HTTP/1.1 200 OK\r\n")
                block = (b"X-Filler: " + b"h" * 1000 + b"\r\n") * 64
                while not self.stopped:
                    conn.sendall(block)
            elif self.mode == "redirect-loop":
                conn.sendall(b"HTTP/1.1 307 Again\r\nLocation: http://127.0.0.1:%d/hook\r\n"
                             b"Content-Length: 0\r\n\r\n" % self.port)
        except OSError:
            pass
        finally:
            conn.close()


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def folder_for(program, webhook, servers=1):
    work = tempfile.mkdtemp(prefix="qorvinmon-webhook-")
    shutil.copy(program, os.path.join(work, "qorvinmon"))
    database = os.path.join(work, "ServerList.mdb")
    shutil.copy(os.path.join(os.path.dirname(program), "ServerList.mdb"), database)
    db = sqlite3.connect(database)
    db.execute("delete from ServerList")
    port = refused_port()
    for i in range(servers):
        db.execute("insert into ServerList (DisplayName, IPAddress, Port, PostData, ReplyData, "
                   "AddTime, InUse) values (?, '127.0.0.1', ?, 'PING', '+PONG', "
                   "'2026/12/1 9:00:00', 1)", ("refused%d" % i, port))
    db.commit()
    db.close()
    ini = "[SETTING]\r\nITIMERN=1\r\nIREPLYLIM=1\r\nIPINGLIM=5\r\n[SETUP]\r\nITIMEOUT=500\r\n"
    if webhook:
        ini += "[ALARM]\r\nWEBHOOK=%s\r\n" % webhook
    with open(os.path.join(work, "VivUrireConfig.ini"), "w") as f:
        f.write(ini)
    return work


def measure(program, mode):
    receiver = Receiver(mode) if mode != "none" else None
    webhook = "http://127.0.0.1:%d/hook" % receiver.port if receiver else None
    work = folder_for(program, webhook, 1000 if mode == "wide-outage" else 1)
    child = subprocess.Popen([os.path.join(work, "qorvinmon"), "--headless"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    end = time.monotonic() + WATCH_S
    while time.monotonic() < end and child.poll() is None:
        peak = max(peak, rss_kib(child.pid))
        if peak > LIMIT_KIB:
            break
        time.sleep(0.05)
    started = time.monotonic()
    child.send_signal(signal.SIGTERM)
    try:
        child.wait(timeout=30)
        stop_s = time.monotonic() - started
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        stop_s = float("inf")
    requests = receiver.requests if receiver else 0
    if mode == "wide-outage":
        requests = len(receiver.alarmed)
    if receiver:
        receiver.stopped = True
        receiver.server.close()
    shutil.rmtree(work, ignore_errors=True)
    return peak, requests, stop_s


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 64
    print("%-40s %-16s %12s %9s %9s" % ("program", "receiver", "peak RSS", "requests",
                                         "SIGTERM"))
    modes = ("none", "endless-body", "endless-headers", "redirect-loop", "silent", "wide-outage")
    for mode in [m for m in modes if m in os.environ.get("MODES", ",".join(modes)).split(",")]:
        for program in sys.argv[1:]:
            peak, requests, stop_s = measure(os.path.abspath(program), mode)
            capped = ">" if peak > LIMIT_KIB else " "
            print("%-40s %-16s %s%8.1f MB %9d %8.2f s" % (program[-40:], mode, capped,
                                                         peak / 1024.0, requests, stop_s),
                  flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
