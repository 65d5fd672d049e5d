#!/usr/bin/env python3
"""Relay bench: the core against a direct connection to the same exit, and
Dante doing the same chaining, in one run.

Exit and target: qev-bench-peers (Asio, splice(2); the exit takes pipelined
bytes).  Two exits: one with user and password (the product's case: direct
with curl's login against the core), one without login (so that Dante, which
chains without a login here, has the same exit).  Local program: curl for
the transfer and the set-up times; asyncio sockets for the 5,000
connections.

    python3 bench/relay_bench.py --build build
"""
import argparse, asyncio, json, os, resource, socket, statistics, subprocess, sys, tempfile, time

BIG = 1 << 30  # bytes of the large transfer (as served by qev-bench-peers)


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


def curl(socks, url, fmt, login=None):
    proxy = f"socks5://{login + '@' if login else ''}127.0.0.1:{socks}"
    out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-x", proxy, "-w", fmt, url],
                         capture_output=True, text=True, check=True).stdout
    return float(out)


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--setups", type=int, default=300)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--connections", type=int, default=5000)
    args = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    tmp = tempfile.mkdtemp(prefix="qev-bench-")
    procs = []
    try:
        peers = os.path.join(args.build, "qev-bench-peers")
        eport, tport, oport, tport2, dport = (free_port() for _ in range(5))
        procs.append(subprocess.Popen([peers, str(eport), str(tport), "alice", "secret"], stdout=subprocess.DEVNULL))
        procs.append(subprocess.Popen([peers, str(oport), str(tport2), "-", "-"], stdout=subprocess.DEVNULL))
        for port in (eport, tport, oport, tport2):
            wait_port(port)
        procs.append(dante(tmp, dport, upstream=oport))  # the peer: Dante chaining to the open exit
        cores = {}
        for name, user, exit_port in (("login", "alice", eport), ("open", "", oport)):
            api, first = free_port(), free_port()
            core = subprocess.Popen([os.path.join(args.build, "qev-proxy-core")], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            procs.append(core)
            start = {"username": user, "password": "secret" if user else "", "uuid": "bench",
                     "startPort": first, "portNum": 1, "apiPort": api, "innerIp": "127.0.0.1",
                     "effectiveTime": 0, "userBalanceIpT": 0, "udpPort": free_port()}
            core.stdin.write((json.dumps(start) + "\n").encode())
            core.stdin.flush()
            core.stdout.readline()
            subprocess.run(["curl", "-s", "-d", f"port={first}&ip=127.0.0.1:{exit_port}",
                            f"http://127.0.0.1:{api}/api/set_static_port_session"], check=True, capture_output=True)
            cores[name] = (core, first)

        print(f"transfer of {BIG >> 20} MiB, then time to first byte of a small reply ({args.setups} runs)")
        groups = {
            "exit with login": (tport, [("direct", eport, "alice:secret"), ("qev-proxy-core", cores["login"][1], None)]),
            "exit without login": (tport2, [("direct", oport, None), ("qev-proxy-core", cores["open"][1], None),
                                            ("Dante", dport, None)]),
        }
        # Rounds interleave the rows, so that a busy moment of the machine
        # hits every row alike; the best transfer and all set-up samples count.
        results = {}
        for _ in range(args.rounds):
            for group, (target, rows) in groups.items():
                for name, port, login in rows:
                    big, small = f"http://127.0.0.1:{target}/big", f"http://127.0.0.1:{target}/small"
                    curl(port, small, "%{time_starttransfer}", login)  # warm up
                    speed = curl(port, big, "%{speed_download}", login)
                    samples = [curl(port, small, "%{time_starttransfer}", login)
                               for _ in range(args.setups // args.rounds)]
                    best, times = results.get((group, name), (0.0, []))
                    results[(group, name)] = (max(best, speed), times + samples)
        for group, (target, rows) in groups.items():
            print(f" {group}:")
            base = None
            for name, port, login in rows:
                speed, times = results[(group, name)]
                times.sort()
                med, p99 = statistics.median(times), times[int(len(times) * 0.99) - 1]
                if base is None:
                    base = (speed, med)
                print(f"  {name:15s} {speed / 1e6:8.1f} MB/s {speed / base[0] * 100:6.1f}%   "
                      f"set-up median {med * 1e3:6.3f} ms ({med / base[1]:.2f}x)  p99 {p99 * 1e3:6.3f} ms")

        core, first = cores["login"]
        before = rss_kib(core.pid)
        loop = asyncio.new_event_loop()
        writers = loop.run_until_complete(hold_connections(first, tport, args.connections))
        time.sleep(1)
        after = rss_kib(core.pid)
        print(f"{len(writers)} connections through one port: core RSS {before} KiB -> {after} KiB, "
              f"{(after - before) * 1024 / len(writers) / 1024:.2f} KiB per connection")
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
