#!/usr/bin/env python3
"""Soak of the proxy core: many connections through one bound port of
qev-proxy-core to a microsocks exit (with login), in a mix of ways a
program ends a connection, then the same under a low descriptor limit.
Afterwards the core must serve new connections again and its descriptor
count and resident memory must be back near their baseline.

Kinds of connection (taking turns):
  whole      reads its 64 KiB reply to the end and closes
  slow       asks for 1 MiB, reads 4 KiB every 5 ms for a while, closes
  reset      sends its request and closes with a reset (SO_LINGER 0)
  half-close sends its request, shuts down its writing side, reads to the end
             (microsocks ends both ways then, so only the end is checked)
  freed      every 500th connection frees the port mid-transfer (del_port_session)
             and binds it again; the transfers running then may fail

    cmake --build build --target qev-proxy-core
    python3 bench/soak.py --build build            # --connections 5000 --parallel 200

Run by hand, never in CTest.  Everything listens on 127.0.0.1.
"""
import argparse, asyncio, json, os, resource, socket, struct, subprocess, sys, time, urllib.request

from relay_bench import free_port, rss_kib, wait_port

USER, PASSWORD = "alice", "secret"


def fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def post(api, path, form, timeout=10):
    req = urllib.request.Request(f"http://127.0.0.1:{api}{path}", data=form.encode(), method="POST")
    with urllib.request.urlopen(req, timeout=timeout) as r:
        return r.read()


async def target_server(port):
    """The far end: "N\n" asks for N bytes; the reply ends with the close."""
    async def serve(r, w):
        try:
            line = await r.readline()
            n = int(line.strip() or 0)
            block = b"x" * 65536
            while n > 0:
                w.write(block[:min(n, len(block))])
                n -= min(n, len(block))
                await w.drain()
            w.close()
        except (OSError, ValueError, asyncio.IncompleteReadError):
            w.close()
    return await asyncio.start_server(serve, "127.0.0.1", port, backlog=1024)


class Tally:
    def __init__(self):
        self.done = {}
        self.failed = {}
        self.freed_at = []  # when the port was freed
        self.near_free = 0  # failures within 2 s after a free

    def add(self, kind, ok):
        (self.done if ok else self.failed)[kind] = (self.done if ok else self.failed).get(kind, 0) + 1
        if not ok and self.freed_at and time.time() - self.freed_at[-1] < 2:
            self.near_free += 1

    def text(self):
        kinds = sorted(set(self.done) | set(self.failed))
        return ", ".join(f"{k} {self.done.get(k, 0)}/{self.done.get(k, 0) + self.failed.get(k, 0)}" for k in kinds)

    def failures(self):
        return sum(self.failed.values())


async def socks_open(port, target):
    r, w = await asyncio.open_connection("127.0.0.1", port)
    w.write(b"\x05\x01\x00")
    if await r.readexactly(2) != b"\x05\x00":
        raise RuntimeError("method refused")
    w.write(b"\x05\x01\x00\x01\x7f\x00\x00\x01" + struct.pack(">H", target))
    reply = await r.readexactly(10)
    if reply[1] != 0:
        raise RuntimeError(f"reply {reply[1]}")
    return r, w


async def read_all(r, expected):
    got = 0
    while True:
        chunk = await r.read(65536)
        if not chunk:
            return got == expected
        got += len(chunk)


async def one(kind, port, target, tally):
    try:
        r, w = await asyncio.wait_for(socks_open(port, target), 20)
        if kind == "whole":
            w.write(b"65536\n")
            ok = await asyncio.wait_for(read_all(r, 65536), 30)
        elif kind == "slow":
            w.write(b"1048576\n")
            got = 0
            for _ in range(20):
                got += len(await r.read(4096))
                await asyncio.sleep(0.005)
            ok = got > 0
        elif kind == "reset":
            w.write(b"1048576\n")
            await w.drain()
            w.get_extra_info("socket").setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            ok = True
        else:  # half-close
            w.write(b"65536\n")
            await w.drain()
            w.write_eof()
            # microsocks ends both ways when one side ends, so the reply may
            # come short; the stream must still end, not hang or reset.
            await asyncio.wait_for(read_all(r, 65536), 30)
            ok = True
        w.close()
        tally.add(kind, ok)
    except (OSError, RuntimeError, asyncio.IncompleteReadError, asyncio.TimeoutError):
        tally.add(kind, False)


async def run_mix(count, parallel, port, target, api, exit_port, tally, free=True):
    kinds = ["whole", "slow", "reset", "half-close"]
    sem = asyncio.Semaphore(parallel)

    async def guarded(i):
        async with sem:
            await one(kinds[i % len(kinds)], port, target, tally)

    async def freer():
        # Free the port mid-transfer and bind it again, a few times.
        for _ in range(max(1, count // 500)):
            await asyncio.sleep(0.5)
            tally.freed_at.append(time.time())
            await asyncio.to_thread(post, api, "/api/del_port_session", f"port={port}")
            await asyncio.to_thread(post, api, "/api/set_static_port_session", f"port={port}&ip=127.0.0.1:{exit_port}")
            tally.add("freed", True)

    free_task = asyncio.create_task(freer()) if free else None
    await asyncio.gather(*(guarded(i) for i in range(count)))
    if free_task:
        await free_task


async def held(n, port, target, tally):
    """Opens n connections that wait for their reply; gives the open ones."""
    async def opened():
        try:
            r, w = await asyncio.wait_for(socks_open(port, target), 20)
            tally.add("held", True)
            return w
        except (OSError, RuntimeError, asyncio.IncompleteReadError, asyncio.TimeoutError):
            tally.add("held", False)
            return None
    return [w for w in await asyncio.gather(*(opened() for _ in range(n))) if w]


def figures(label, pid):
    f, m = fds(pid), rss_kib(pid)
    print(f"  {label:34s} descriptors {f:5d}   resident {m:7d} KiB", flush=True)
    return f, m


async def main_async(args):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    loop = asyncio.get_running_loop()
    # The target's writes to connections the programs reset are expected to fail.
    loop.set_exception_handler(lambda l, c: None if isinstance(c.get("exception"), ConnectionError)
                               else l.default_exception_handler(c))
    procs = []
    try:
        exit_port, target, api, port = free_port(), free_port(), free_port(), free_port()
        procs.append(subprocess.Popen(["microsocks", "-i", "127.0.0.1", "-p", str(exit_port), "-u", USER,
                                       "-P", PASSWORD], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        server = await target_server(target)
        wait_port(exit_port)
        core = subprocess.Popen([os.path.join(args.build, "qev-proxy-core")], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        procs.append(core)
        start = {"username": USER, "password": PASSWORD, "uuid": "soak", "startPort": port, "portNum": 1,
                 "apiPort": api, "innerIp": "127.0.0.1", "effectiveTime": 0, "userBalanceIpT": 0,
                 "udpPort": free_port()}
        core.stdin.write((json.dumps(start) + "\n").encode())
        core.stdin.flush()
        core.stdout.readline()
        post(api, "/api/set_static_port_session", f"port={port}&ip=127.0.0.1:{exit_port}")
        wait_port(port)

        # Warm up the reactors and their pools, then take the baseline.
        warm = Tally()
        await run_mix(200, 50, port, target, api, exit_port, warm, free=False)
        await asyncio.sleep(2)
        print(f"core pid {core.pid}; {args.connections} connections, {args.parallel} at a time")
        base_fd, base_rss = figures("baseline", core.pid)

        tally = Tally()
        t0 = time.time()
        mix = asyncio.create_task(run_mix(args.connections, args.parallel, port, target, api, exit_port, tally))
        peak_fd, peak_rss = 0, 0
        while not mix.done():
            await asyncio.sleep(0.5)
            peak_fd, peak_rss = max(peak_fd, fds(core.pid)), max(peak_rss, rss_kib(core.pid))
        await mix
        print(f"  mix: {tally.text()} in {time.time() - t0:.1f} s; failures seen by clients: {tally.failures()}"
              f" ({tally.near_free} within 2 s after a free)")
        print(f"  {'under load (peak)':34s} descriptors {peak_fd:5d}   resident {peak_rss:7d} KiB")
        await asyncio.sleep(3)
        figures("after the mix", core.pid)

        # The descriptor limit lowered under load: 256 for the core.
        resource.prlimit(core.pid, resource.RLIMIT_NOFILE, (256, hard))
        low = Tally()
        writers = await held(args.held, port, target, low)
        figures(f"{len(writers)} held at limit 256", core.pid)
        more = Tally()
        await run_mix(200, 50, port, target, api, exit_port, more, free=False)
        try:
            await asyncio.to_thread(post, api, "/api/del_port_session", f"port={port + 1}", 3)
            control = "answers"
        except OSError:
            control = "does not answer"
        print(f"  at the limit: {low.text()}; mix {more.text()}; control API {control}")
        for w in writers:
            w.close()
        await asyncio.sleep(3)
        after = Tally()
        await run_mix(200, 50, port, target, api, exit_port, after, free=False)
        print(f"  limit 256, held ones closed: {after.text()}")
        resource.prlimit(core.pid, resource.RLIMIT_NOFILE, (hard, hard))

        # Afterwards: new connections are served, the control API answers,
        # and the figures are back.
        await asyncio.sleep(3)
        try:
            post(api, "/api/del_port_session", f"port={port + 1}")
            control = True
        except OSError:
            control = False
        print(f"  control API answers afterwards: {control}")
        final = Tally()
        await run_mix(400, 50, port, target, api, exit_port, final, free=False)
        print(f"  afterwards: {final.text()}")
        await asyncio.sleep(3)
        end_fd, end_rss = figures("afterwards", core.pid)
        ok = control and final.failures() == 0 and end_fd <= base_fd + 8 and end_rss <= base_rss * 1.5 + 4096
        print("soak: " + ("ok" if ok else "FAILED") +
              f" (descriptors {base_fd} -> {end_fd}, resident {base_rss} -> {end_rss} KiB)")
        server.close()
        return 0 if ok else 1
    finally:
        for p in procs:
            p.kill()
            p.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--connections", type=int, default=5000)
    ap.add_argument("--parallel", type=int, default=200)
    ap.add_argument("--held", type=int, default=300, help="connections held open at the low limit")
    args = ap.parse_args()
    sys.exit(asyncio.run(main_async(args)))


if __name__ == "__main__":
    main()
