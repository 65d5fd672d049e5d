#!/usr/bin/env python3
"""Relay bench: the core against a direct connection to the same exit, and
Dante doing the same chaining, in one run.

Exit and target: qev-bench-peers (Asio on a few threads, splice(2); the exit
takes pipelined bytes).  Two exits: one with user and password (the
product's case: direct with the client's login against the core), one
without login (so that Dante, which chains without a login here, has the
same exit).  Local programs: qev-bench-reader (1 MiB reads, parallel
streams, set-up times), curl (16 KiB reads; set-up times too), asyncio
sockets for the held connections.  The CPU time of the core (all its
threads) and of Dante (all its processes) is taken around each transfer.

Every measure runs on every row back to back within a round, so that each
figure has its direct twin from the same moment; the ratios are the medians
over the rounds of those pairs.

    python3 bench/relay_bench.py --build build
    python3 bench/relay_bench.py --build build --only setup --setups 4000 \
        --core before=/tmp/qev-proxy-core.before --plain-relay
"""
import argparse, asyncio, json, os, resource, socket, statistics, subprocess, sys, tempfile, time

GIB = 1 << 30
TICK = os.sysconf("SC_CLK_TCK")
# (label, streams, MiB per stream); the window of a parallel measure ends
# when the first stream is done.
STREAMS = [("1 MiB reads", 1, 1024), ("4 streams", 4, 512), ("16 streams", 16, 256)]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def dante(conf_dir, port, upstream=None):
    route = (f"route {{ from: 0.0.0.0/0 to: 0.0.0.0/0 via: 127.0.0.1 port = {upstream} "
             f"proxyprotocol: socks_v5 }}\n") if upstream else ""
    conf = os.path.join(conf_dir, f"danted-{port}.conf")
    with open(conf, "w") as f:
        f.write(f"""logoutput: /dev/null
internal: 127.0.0.1 port = {port}
external: 127.0.0.1
socksmethod: none
clientmethod: none
user.privileged: root
user.unprivileged: nobody
client pass {{ from: 127.0.0.0/8 to: 0.0.0.0/0 }}
socks pass {{ from: 127.0.0.0/8 to: 0.0.0.0/0 }}
{route}""")
    p = subprocess.Popen(["/usr/sbin/danted", "-f", conf, "-p", os.path.join(conf_dir, f"d{port}.pid")],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return p


def wait_port(port, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return
        except OSError:
            time.sleep(0.02)
    raise RuntimeError(f"nothing listens on {port}")


def cpu_seconds(pid):
    """CPU time of a process and its descendants (Dante forks): each live
    process's own time and that of its children that ended (and were
    waited for), so that a child that ends between two readings still
    counts."""
    children, own = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            own[int(entry)] = sum(int(x) for x in fields[11:15])
            children.setdefault(int(fields[1]), []).append(int(entry))
    total, todo = 0, [pid]
    while todo:
        process = todo.pop()
        total += own.get(process, 0)
        todo += children.get(process, [])
    return total / TICK


class Row:
    def __init__(self, name, port, login, pid=None):
        self.name, self.port, self.login, self.pid = name, port, login, pid
        self.figures = {}  # measure -> list of Gbit/s, one per round
        self.setups = {"reader": [], "curl": []}
        # The median of each batch, in the order the rows took turns.
        self.batches = {"reader": [], "curl": []}
        self.cpu, self.bytes = 0.0, 0

    def login_args(self):
        return list(self.login) if self.login else []

    def measure(self, target, fn):
        before = cpu_seconds(self.pid) if self.pid else 0
        gbps, moved = fn(target)
        if self.pid:
            self.cpu += cpu_seconds(self.pid) - before
            self.bytes += moved
        return gbps

    def stream(self, reader, target, streams, mib):
        def run(target):
            out = subprocess.run([reader, "stream", str(self.port), str(target), str(streams), str(mib)]
                                 + self.login_args(), capture_output=True, text=True, check=True).stdout.split()
            window, seconds, total = int(out[0]), float(out[1]), int(out[2])
            return window * 8 / seconds / 1e9, total
        return self.measure(target, run)

    def curl(self, target):
        def run(target):
            proxy = f"socks5://{':'.join(self.login) + '@' if self.login else ''}127.0.0.1:{self.port}"
            out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-x", proxy, "-w",
                                  "%{speed_download} %{size_download}", f"http://127.0.0.1:{target}/big"],
                                 capture_output=True, text=True, check=True).stdout.split()
            return float(out[0]) * 8 / 1e9, int(out[1])
        return self.measure(target, run)

    def setup(self, reader, target, count, keep=True):
        out = subprocess.run([reader, "setup", str(self.port), str(target), str(count)] + self.login_args(),
                             capture_output=True, text=True, check=True).stdout.split()
        if keep:
            self.setups["reader"] += [float(x) for x in out]
            self.batches["reader"].append(statistics.median(float(x) for x in out))

    def curl_setup(self, target):
        proxy = f"socks5://{':'.join(self.login) + '@' if self.login else ''}127.0.0.1:{self.port}"
        out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-x", proxy, "-w", "%{time_starttransfer}",
                              f"http://127.0.0.1:{target}/small"], capture_output=True, text=True, check=True).stdout
        self.setups["curl"].append(float(out))
        self.batches["curl"].append(float(out))


async def hold_connections(socks, target_port, n):
    """Opens n SOCKS5 connections to the target's /hold and keeps them."""
    req = b"\x05\x01\x00\x01\x7f\x00\x00\x01" + target_port.to_bytes(2, "big")
    sem = asyncio.Semaphore(500)

    async def one():
        async with sem:
            r, w = await asyncio.open_connection("127.0.0.1", socks)
            w.write(b"\x05\x01\x00")
            await r.readexactly(2)
            w.write(req)
            reply = await r.readexactly(10)
            if reply[1] != 0:
                raise RuntimeError("refused")
            w.write(b"GET /hold HTTP/1.1\r\nHost: t\r\n\r\n")
            await w.drain()
            return w

    return await asyncio.gather(*(one() for _ in range(n)))


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def report(groups, rounds):
    """One table per exit: a line per measure, a column per row.  Transfers
    are medians over the rounds with the paired ratio to direct in brackets;
    set-ups are over all samples, with the ratio of the medians, and then
    paired: the median over the turns of each batch's median against
    direct's batch of the same turn (curl's batches are single set-ups)."""
    for group, (target, rows) in groups.items():
        direct = rows[0]
        print(f" {group}:")
        print(f"  {'':26s}" + "".join(f"{row.name:>22s}" for row in rows))
        for label, _, _ in STREAMS + [("curl", 1, 1024)]:
            if label not in direct.figures:
                continue
            cells = ""
            for row in rows:
                value = statistics.median(row.figures[label])
                ratio = statistics.median(r / d for r, d in zip(row.figures[label], direct.figures[label]))
                cells += f"{value:15.2f} ({ratio:4.2f})"
            print(f"  {label + ', Gbit/s':26s}{cells}")
        for client in ("reader", "curl"):
            if not direct.setups[client]:
                continue
            meds = [statistics.median(row.setups[client]) for row in rows]
            p99s = [sorted(row.setups[client])[max(0, int(len(row.setups[client]) * 0.99) - 1)] for row in rows]
            print(f"  {'set-up median, ' + client + ', ms':26s}"
                  + "".join(f"{m * 1e3:15.3f} ({m / meds[0]:4.2f})" for m in meds))
            print(f"  {'set-up p99, ' + client + ', ms':26s}"
                  + "".join(f"{p * 1e3:15.3f} ({p / p99s[0]:4.2f})" for p in p99s))
            # Each batch against direct's batch of the same turn.
            paired = [statistics.median(b / d for b, d in zip(row.batches[client], direct.batches[client]))
                      for row in rows]
            print(f"  {'set-up, ' + client + ', paired':26s}" + "".join(f"{'':15s} ({p:4.2f})" for p in paired))
        if not direct.figures:
            continue
        print(f"  {'CPU s per GiB relayed':26s}"
              + "".join(f"{row.cpu / (row.bytes / GIB):22.3f}" if row.pid and row.bytes else f"{'-':>22s}"
                        for row in rows))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--setups", type=int, default=1000,
                    help="set-up samples per row over all rounds with the reader; a fifth of that with curl")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--connections", type=int, default=5000)
    ap.add_argument("--peer-threads", type=int, default=4)
    ap.add_argument("--only", choices=("transfers", "setup", "memory"),
                    help="take one kind of measure only (set-up: reader and curl; memory: the held connections)")
    ap.add_argument("--plain-relay", action="store_true",
                    help="adds qev-bench-plain-relay (a minimal blocking relay) to the exit without login; set-up "
                         "rows only (--only setup): its fixed threads take one connection each, so parallel "
                         "streams would wait on each other")
    ap.add_argument("--core", action="append", default=[], metavar="NAME=PATH",
                    help="another qev-proxy-core binary measured as one more row (e.g. the build before a "
                         "change), paired with the others round by round")
    args = ap.parse_args()
    if args.plain_relay and args.only != "setup":
        ap.error("--plain-relay goes with --only setup")
    extra = [tuple(item.split("=", 1)) for item in args.core]
    if any(len(item) != 2 for item in extra):
        ap.error("--core takes NAME=PATH")
    take = {kind: args.only in (None, kind) for kind in ("transfers", "setup", "memory")}
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    tmp = tempfile.mkdtemp(prefix="qev-bench-")
    procs = []
    try:
        peers = os.path.join(args.build, "qev-bench-peers")
        reader = os.path.join(args.build, "qev-bench-reader")
        eport, tport, oport, tport2, dport = (free_port() for _ in range(5))
        threads = str(args.peer_threads)
        procs.append(subprocess.Popen([peers, str(eport), str(tport), "alice", "secret", threads], stdout=subprocess.DEVNULL))
        procs.append(subprocess.Popen([peers, str(oport), str(tport2), "-", "-", threads], stdout=subprocess.DEVNULL))
        for port in (eport, tport, oport, tport2):
            wait_port(port)
        dante_proc = dante(tmp, dport, upstream=oport)  # the peer: Dante chaining to the open exit
        procs.append(dante_proc)
        def start_core(path, user, exit_port):
            api, first = free_port(), free_port()
            core = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
            procs.append(core)
            start = {"username": user, "password": "secret" if user else "", "uuid": "bench",
                     "startPort": first, "portNum": 1, "apiPort": api, "innerIp": "127.0.0.1",
                     "effectiveTime": 0, "userBalanceIpT": 0, "udpPort": free_port()}
            core.stdin.write((json.dumps(start) + "\n").encode())
            core.stdin.flush()
            core.stdout.readline()
            subprocess.run(["curl", "-s", "-d", f"port={first}&ip=127.0.0.1:{exit_port}",
                            f"http://127.0.0.1:{api}/api/set_static_port_session"], check=True, capture_output=True)
            return core, first

        binaries = [("qev-proxy-core", os.path.join(args.build, "qev-proxy-core"))] + extra
        cores = {(name, exit): start_core(path, user, exit_port)
                 for name, path in binaries for exit, user, exit_port in (("login", "alice", eport), ("open", "", oport))}

        def core_rows(exit):
            return [Row(name, cores[(name, exit)][1], None, cores[(name, exit)][0].pid) for name, _ in binaries]

        plain = []
        if args.plain_relay:
            pport = free_port()
            relay = subprocess.Popen([os.path.join(args.build, "qev-bench-plain-relay"), str(pport), str(oport)])
            procs.append(relay)
            wait_port(pport)
            plain = [Row("plain relay", pport, None, relay.pid)]

        print(f"{os.cpu_count()} cores; load average at the start {load()}")
        groups = {
            "exit with login": (tport, [Row("direct", eport, ("alice", "secret"))] + core_rows("login")),
            "exit without login": (tport2, [Row("direct", oport, None)] + core_rows("open")
                                   + [Row("Dante", dport, None, dante_proc.pid)] + plain),
        }
        per_round = max(1, args.setups // args.rounds)
        for number in range(args.rounds if take["transfers"] or take["setup"] else 0):
            print(f"round {number + 1}: load average {load()}", flush=True)
            for group, (target, rows) in groups.items():
                for row in rows:
                    row.setup(reader, target, 3, keep=False)  # warm up
                if take["transfers"]:
                    for label, streams, mib in STREAMS:
                        for row in rows:
                            row.figures.setdefault(label, []).append(row.stream(reader, target, streams, mib))
                    for row in rows:
                        row.figures.setdefault("curl", []).append(row.curl(target))
                if take["setup"]:
                    # Set-up samples alternate between the rows in small
                    # batches (the reader) or one by one (curl).
                    for _ in range(10):
                        for row in rows:
                            row.setup(reader, target, max(1, per_round // 10))
                    for _ in range(per_round // 5):
                        for row in rows:
                            row.curl_setup(target)
        if take["transfers"] or take["setup"]:
            report(groups, args.rounds)
            print(f"load average at the end of the rounds {load()}")

        if not take["memory"]:
            return
        core, first = cores[("qev-proxy-core", "login")]
        before = rss_kib(core.pid)
        loop = asyncio.new_event_loop()
        writers = loop.run_until_complete(hold_connections(first, tport, args.connections))
        time.sleep(1)
        after = rss_kib(core.pid)
        print(f"{len(writers)} connections through one port: core RSS {before} KiB -> {after} KiB, "
              f"{(after - before) / len(writers):.2f} KiB per connection")
        for w in writers:
            w.close()
        loop.close()
    finally:
        for p in procs:
            p.terminate()
        for p in procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


if __name__ == "__main__":
    main()
