"""The whole client, as a person starts it: the time from starting its
process to the first painted frame of its window, and its resident memory
after 10 s of idling, signed in, with the proxy list showing 1,000 lines and,
in the same run, 10 lines.

Each round starts a virtual display (Xvfb), a SOCKS5 exit and the fake
service on free loopback ports, then the client (build/qev-s5-proxy) signed
in to the fake's account, without its accessibility bridge.  The first
painted frame is read off the display: the moment most of a grid of points
inside the window's place no longer show the bare screen.  The rounds of
the two list lengths take turns.

Run inside a D-Bus session with a keyring of its own (the stored login's
secret lives there):

  dbus-run-session -- bash scripts/in-test-session -- /usr/bin/python3 bench/client/client_bench.py [--rounds N]
"""

import argparse
import json
import os
import sqlite3
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "ui"))

import qevui  # noqa: E402

SCREEN = (1280, 800)
WINDOW = (1200, 720)
# After the first frame: the sign-in and the list's reply, then the idle
# time after which the memory is read.
SETTLE_S = 5.0
IDLE_S = 10.0


def grid():
    """Points inside the place of the window (centred on the screen)."""
    left, top = (SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2
    return [(left + WINDOW[0] * i // 8, top + WINDOW[1] * j // 8) for i in range(1, 8) for j in range(1, 8)]


def proc_status(pid):
    """VmRSS and VmHWM of a process, in MiB."""
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024.0
    return values


def cpu_seconds(pid):
    """User and system time a process has used, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


SCHEMA = [
    "CREATE TABLE lists (name TEXT NOT NULL, account TEXT NOT NULL, PRIMARY KEY (name, account))",
    "CREATE TABLE port_forward (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX port_forward_account ON port_forward (account, seq)",
    "CREATE TABLE today_list (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX today_list_account ON today_list (account, seq)",
    "CREATE TABLE api_today_list (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX api_today_list_account ON api_today_list (account, seq)",
    "CREATE TABLE api_history (seq INTEGER PRIMARY KEY, account TEXT NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX api_history_account ON api_history (account, seq)",
    "CREATE TABLE texts (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE moved (name TEXT PRIMARY KEY, digest TEXT NOT NULL)",
]


def history_entry(i, now):
    """One API history entry as a report leaves it."""
    return json.dumps({
        "sn": "c24tMTIzNDU2Nzg5MGFiY2RlZmdoaWprbG1ub3Bx%d" % i,
        "server": "eGx5VnlSJRYuJlVMflpwQykidFhTUlFSVFRWXVhdWVRdERAMHBxIAhAIBxsACA==",
        "ip": "203.0.%d.%d" % (i // 250 % 250, i % 250), "bind_time": str(now), "country": "US",
        "state": "WA", "city": "Seattle", "zip": "98101", "isp": "AS7922", "port": 40000 + i % 100,
        "status": "Online", "ping": "42", "usable": True}, separators=(",", ":"))


def write_history(database, entries):
    """A list database holding `entries` API history entries, as an earlier
    run left it after a clean quit (no WAL), then dropped from the page
    cache, as after a reboot."""
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(database + suffix):
            os.remove(database + suffix)
    db = sqlite3.connect(database)
    db.execute("PRAGMA journal_mode=WAL")
    for statement in SCHEMA:
        db.execute(statement)
    db.execute("INSERT INTO lists VALUES ('api_history', '')")
    now = int(time.time())
    db.executemany("INSERT INTO api_history VALUES (?, '', ?)",
                   ((entries - i, history_entry(i, now)) for i in range(entries)))
    db.commit()
    db.close()
    fd = os.open(database, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


class HistoryClient(qevui.Client):
    """A client whose list database holds a history of its own at start."""

    def __init__(self, *args, history=0, **kwargs):
        super().__init__(*args, **kwargs)
        self.history = history

    def _start_client(self):
        settings = self.settings_path()
        base, _ = os.path.splitext(os.path.basename(settings))
        write_history(os.path.join(os.path.dirname(settings), base + ".lists.sqlite"), self.history)
        super()._start_client()


def one_round(lines, round_number, history=0):
    points = grid()
    with HistoryClient("bench-client-%d" % lines, signed_in=True, screen=SCREEN, accessible=False,
                       fake_options=["--lines", str(lines)], history=history) as app:
        screen = qevui.ScreenImage(os.path.join(app.dir, "fb", "Xvfb_screen0"), live=True)
        bare = [screen.pixel(x, y) for x, y in points]
        if len(set(bare)) != 1:
            raise qevui.JourneyError("the screen was not bare when the client started")

        def painted():
            changed = sum(1 for (x, y), was in zip(points, bare) if screen.pixel(x, y) != was)
            return changed * 2 > len(points)
        qevui.wait_until(painted, timeout=30, what="the first painted frame", interval=0.002)
        first_frame = time.monotonic() - app.started_at

        time.sleep(SETTLE_S)
        cpu_before = cpu_seconds(app.pid)
        time.sleep(IDLE_S)
        cpu_idle = cpu_seconds(app.pid) - cpu_before
        memory = proc_status(app.pid)
        if round_number == 0:
            app.screenshot("bench-client-%d-lines.png" % lines)
        return {"first_frame_s": first_frame, "rss_mib": memory["VmRSS"], "hwm_mib": memory["VmHWM"],
                "idle_cpu_s": cpu_idle}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--history", default="",
                        help="stored API history sizes to compare, e.g. 0,50000,200000 (10 lines each)")
    args = parser.parse_args()
    if args.history:
        sizes = [int(n) for n in args.history.split(",")]
        runs = {n: [] for n in sizes}
        for r in range(args.rounds):
            for n in sizes:
                result = one_round(10, r, history=n)
                runs[n].append(result)
                print("round %d, history %6d: first frame %.3f s, RSS %.1f MiB (peak %.1f)"
                      % (r + 1, n, result["first_frame_s"], result["rss_mib"], result["hwm_mib"]), flush=True)
        print()
        print("median of %d rounds   first frame   RSS after idle   peak RSS" % args.rounds)
        for n in sizes:
            print("history %7d       %8.3f s     %8.1f MiB   %6.1f MiB"
                  % (n, statistics.median(x["first_frame_s"] for x in runs[n]),
                     statistics.median(x["rss_mib"] for x in runs[n]),
                     statistics.median(x["hwm_mib"] for x in runs[n])))
        return
    results = {10: [], 1000: []}
    for r in range(args.rounds):
        for lines in (10, 1000):
            result = one_round(lines, r)
            results[lines].append(result)
            print("round %d, %4d lines: first frame %.3f s, RSS %.1f MiB (peak %.1f), %.2f s CPU in %d s idle"
                  % (r + 1, lines, result["first_frame_s"], result["rss_mib"], result["hwm_mib"],
                     result["idle_cpu_s"], IDLE_S), flush=True)
    print()
    print("median of %d rounds      10 lines   1000 lines" % args.rounds)
    for key, label, unit in (("first_frame_s", "start to first frame", "s"), ("rss_mib", "RSS after idle", "MiB"),
                             ("hwm_mib", "peak RSS", "MiB"), ("idle_cpu_s", "CPU while idle", "s")):
        a = statistics.median(x[key] for x in results[10])
        b = statistics.median(x[key] for x in results[1000])
        print("%-22s %9.3f %12.3f  %s" % (label, a, b, unit))
    print("load average at the end: %.1f %.1f %.1f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))


if __name__ == "__main__":
    main()
