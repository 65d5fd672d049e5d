"""Drives the running client as its users meet it, over the accessibility bus.

A `Client` starts everything one journey needs and stops it again, also when
the journey fails:

  * a virtual display (Xvfb, on a display number it picks itself),
  * a SOCKS5 exit (microsocks) and the fake service on free loopback ports,
  * the client itself (build/qev-s5-proxy) with a settings folder of its own,
    pointed at the fake, with the proxy core's ports on free ports, and with
    its accessibility bridge on.

The journey then finds controls by role and name, presses them through their
accessible action, gives them focus and types into them with xdotool, and
reads their texts back.  When a journey fails, an image of the screen and the
logs of every program go to build/test-artifacts as ui-<journey>-*.

Run with the system's Python (/usr/bin/python3): its pyatspi binding is a
Debian package.  The accessibility bus of the D-Bus session is used when it
runs (CTest starts it once, see `python3 qevui.py bus-start`); otherwise the
client starts one of its own for the session and stops it at the end.

The same start, without the virtual display and the bus, is the demo that
`scripts/run --demo` runs:

  /usr/bin/python3 tests/ui/qevui.py demo [client options]
  /usr/bin/python3 tests/ui/qevui.py bus-start|bus-stop PIDFILE
"""

import atexit
import configparser
import ctypes
import fcntl
import math
import mmap
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import warnings
import zlib

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# pyatspi calls Atspi functions that Atspi calls deprecated; that is pyatspi's concern.
warnings.filterwarnings("ignore", message=r"Atspi\..* is deprecated", category=DeprecationWarning)
import pyatspi  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
BUILD_DIR = os.environ.get("QEV_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
ARTIFACTS_DIR = os.environ.get("QEV_TEST_ARTIFACTS", os.path.join(BUILD_DIR, "test-artifacts"))
TABLES_DIR = os.path.join(SOURCE_DIR, "src", "lang", "tables")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

DEMO_USER = "demo@qev.example"
DEMO_PASSWORD = "demo-pass"
# The client's preference file under its configuration folder.
SETTINGS_FILE = os.path.join("QEV", "QEV S5 Proxy.conf")



def _time_scale():
    """How many times longer than on a quiet machine this run may take:
    QEV_TEST_TIME_SCALE, which scripts/in-test-session and CTest set from the
    usable cores and the load when the run starts; 1 without it, and never
    below 1 (the waits are set for a quiet machine)."""
    given = os.environ.get("QEV_TEST_TIME_SCALE", "").strip()
    if not given:
        return 1.0
    try:
        value = float(given)
    except ValueError:
        print("QEV_TEST_TIME_SCALE=%s is not a number; the journey waits as on a quiet machine" % given,
              file=sys.stderr)
        return 1.0
    return max(1.0, value) if math.isfinite(value) else 1.0


TIME_SCALE = _time_scale()


def scaled(seconds):
    """`seconds` stretched by the time scale: every wait and time-out of the
    journeys (wait_until stretches its own)."""
    return seconds * TIME_SCALE


# What wait_until and the finders wait by default on a quiet machine.
DEFAULT_TIMEOUT = 10.0


class JourneyError(AssertionError):
    """A step of a journey did not come about in time."""


# --- Processes ---------------------------------------------------------------

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # A child ends when this process ends, also when it is killed outright
    # (a test's time-out), so that nothing it started outlives it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _start(argv, log_path, env=None, stdout_path=None, pass_fds=(), outlive=False):
    log = open(log_path, "ab")
    out = open(stdout_path, "ab") if stdout_path else log
    try:
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=log, env=env,
                                pass_fds=pass_fds, start_new_session=True,
                                preexec_fn=None if outlive else _die_with_parent)
    finally:
        log.close()
        if out is not log:
            out.close()


def _stop(process, grace=5.0):
    """Ends a process this module started: politely first, then for good."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, what="the condition", interval=0.05):
    """Calls `predicate` until it returns something true, and returns that;
    `timeout` is for a quiet machine and stretched by the time scale."""
    timeout = scaled(timeout)
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except GLib.Error:
            # An object that went away while it was being read.
            value = None
        if value:
            return value
        if time.monotonic() >= deadline:
            raise JourneyError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def wait_settled(value, quiet=1.0, timeout=DEFAULT_TIMEOUT, what="the value"):
    """Waits until `value()` has stayed the same for `quiet` seconds (both
    stretched by the time scale), and returns it: for work that ends
    without a sign of its own, such as a program's requests at its start."""
    seen = {"value": value(), "since": time.monotonic()}

    def still():
        now = value()
        if now != seen["value"]:
            seen["value"], seen["since"] = now, time.monotonic()
        return time.monotonic() - seen["since"] >= scaled(quiet)
    wait_until(still, timeout + quiet, what="%s to settle" % what)
    return seen["value"]


# --- Ports -------------------------------------------------------------------
#
# Every port a journey chooses for a program to bind later lies below the
# kernel's range for outgoing connections (ip_local_port_range), from 10000
# up: a port found free inside that range may be taken by any connection on
# the machine before its program binds it.  Journeys and the C++ tests run
# side by side (ctest -j, other checkouts of the project), and all of them
# take their ports the same way (tests/support/test_env.cpp does in C++ what
# _PortPool does here): the ports are cut into blocks, a process takes
# blocks of its own, each held by a lock (flock) on a file of one folder for
# as long as the process lives (the kernel lets go of it when the process
# ends, however it ends), and hands out only ports of its blocks that it
# finds free.

PORTS_LOWEST = 10000
PORT_BLOCK_SIZE = 200
# Blocks enough for a parallel run even on a machine whose outgoing range
# starts low, and the fewest ports a block is made of.
PORT_MIN_BLOCKS = 16
PORT_HANDFUL = 10
# How long a process waits for a block while every block is held.
PORT_BLOCK_WAIT_SECONDS = 60
PORT_LOCK_DIR = "/tmp/qev-ui-ports-%d" % os.getuid()
# How many of the proxy core's local ports the client binds, counted up
# from the first one: the settings page's default count.
CORE_PORT_COUNT = 100


def outgoing_port_range(path="/proc/sys/net/ipv4/ip_local_port_range"):
    """The first and the last port of the kernel's range for outgoing
    connections (Linux's default when it cannot be read)."""
    try:
        with open(path) as f:
            first, last = (int(word) for word in f.read().split())
        return first, last
    except (OSError, ValueError):
        return 32768, 60999


def port_blocks(first_outgoing):
    """How the ports from PORTS_LOWEST to `first_outgoing` are cut: (lowest,
    size, count), `count` blocks of `size` ports from `lowest` up; smaller
    blocks where the outgoing range starts low.  JourneyError with fewer than
    a handful of ports below it."""
    space = min(first_outgoing, 65536) - PORTS_LOWEST
    if space < PORT_HANDFUL:
        raise JourneyError("the kernel's range for outgoing connections starts at %d, leaving fewer than %d "
                           "ports from %d up below it" % (first_outgoing, PORT_HANDFUL, PORTS_LOWEST))
    size = max(PORT_HANDFUL, min(PORT_BLOCK_SIZE, space // PORT_MIN_BLOCKS))
    return PORTS_LOWEST, size, space // size


class _PortPool:
    """The blocks this process holds, and the ports it handed out and did
    not get back."""

    def __init__(self):
        self.lowest, self.size, self.count = port_blocks(outgoing_port_range()[0])
        # Block number to its open lock file.
        self._held = {}
        self._out = set()

    def take(self, count, kind):
        """The first of `count` consecutive ports of this process's blocks
        that can all be bound on 127.0.0.1 right now (TCP or UDP, by `kind`),
        none of them handed out and not given back; more blocks are taken as
        needed."""
        if count < 1 or count > self.size * self.count:
            raise JourneyError("%d ports in a row asked, the blocks from %d hold %d"
                               % (count, self.lowest, self.size * self.count))
        needed = -(-count // self.size)
        deadline = time.monotonic() + scaled(PORT_BLOCK_WAIT_SECONDS)
        while True:
            first = self._find_held(count, kind)
            if first is not None:
                return first
            if not self._take_blocks(needed):
                if time.monotonic() > deadline:
                    raise JourneyError("every block of %d ports from %d (locks in %s) stayed held by other "
                                       "processes for %d s" % (self.size, self.lowest, PORT_LOCK_DIR,
                                                               scaled(PORT_BLOCK_WAIT_SECONDS)))
                time.sleep(0.2)

    def give_back(self, first, count):
        """Ports handed out that their program no longer binds."""
        self._out.difference_update(range(first, first + count))

    def _first_of(self, block):
        return self.lowest + block * self.size

    def _find_held(self, count, kind):
        run_first = run_length = previous = 0
        for block in sorted(self._held):
            for port in range(self._first_of(block), self._first_of(block + 1)):
                if port != previous + 1:
                    run_length = 0
                previous = port
                if port in self._out or not _bindable(port, kind):
                    run_length = 0
                    continue
                if run_length == 0:
                    run_first = port
                run_length += 1
                if run_length == count:
                    self._out.update(range(run_first, run_first + count))
                    return run_first
        return None

    def _take_blocks(self, needed):
        # Runs of `needed` adjacent blocks not held yet, tried from a start
        # drawn at random so that processes starting together rarely try
        # the same file.
        os.makedirs(PORT_LOCK_DIR, mode=0o700, exist_ok=True)
        starts = list(range(0, self.count - needed + 1))
        random.SystemRandom().shuffle(starts)
        for start in starts:
            taken = []
            for block in range(start, start + needed):
                if block in self._held:
                    break
                # Not inherited by the programs the journey starts.
                lock = open(os.path.join(PORT_LOCK_DIR, "%d.lock" % self._first_of(block)), "a")
                try:
                    fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except OSError:
                    lock.close()
                    break
                self._held[block] = lock
                taken.append(block)
            else:
                return True
            for block in taken:
                self._held.pop(block).close()
        return False


def _bindable(port, kind):
    with socket.socket(socket.AF_INET, kind) as s:
        # As the programs bind: a port left in TIME_WAIT may be bound again.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


_pool = None


def _ports():
    global _pool
    if _pool is None:
        _pool = _PortPool()
    return _pool


def free_range(count, kind=socket.SOCK_STREAM):
    """The first of `count` consecutive ports on 127.0.0.1 that nothing uses
    right now and that no other journey hands out; this process hands each
    out once until give_back_range returns it."""
    return _ports().take(count, kind)


def give_back_range(first, count=1):
    """Ports from free_range that are no longer used: a later free_range may
    hand them out again."""
    _ports().give_back(first, count)


def free_port(kind=socket.SOCK_STREAM):
    """A port on 127.0.0.1 that nothing uses right now (see free_range)."""
    return free_range(1, kind)


def _accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


# --- The accessibility bus ---------------------------------------------------

def _session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def bus_running():
    """Whether the D-Bus session has an accessibility bus."""
    reply = _session_bus().call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                     GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, int(scaled(2000)), None)
    return reply.unpack()[0]


def _bus_address():
    reply = _session_bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                     GLib.VariantType("(s)"), Gio.DBusCallFlags.NO_AUTO_START, int(scaled(2000)), None)
    return reply.unpack()[0]


_own_bus = None


def ensure_bus():
    """Starts an accessibility bus for the D-Bus session unless one runs; one
    started here lasts as long as this process (its connection to the bus is
    made once)."""
    global _own_bus
    if _own_bus is None and not bus_running():
        _own_bus = start_bus(os.devnull)
        atexit.register(_stop, _own_bus)


def start_bus(log_path, outlive=False):
    """Starts the accessibility bus of the D-Bus session; its launcher."""
    launcher = _start([BUS_LAUNCHER, "--launch-immediately"], log_path, outlive=outlive)
    try:
        wait_until(lambda: launcher.poll() is None and bus_running() and _bus_address(),
                   what="the accessibility bus")
    except JourneyError:
        _stop(launcher)
        raise
    return launcher


# --- Screen images -----------------------------------------------------------

def _png(width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class ScreenImage:
    """The 24/32-bit true-colour XWD image that Xvfb keeps of its screen.
    A `live` image maps the file, so that its pixels are what the screen
    shows at the moment they are read."""

    def __init__(self, xwd_path, live=False):
        with open(xwd_path, "rb") as f:
            self._data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) if live else f.read()
        order = ">" if struct.unpack(">I", self._data[:4])[0] < 0x10000 else "<"
        h = struct.unpack(order + "25I", self._data[:100])
        header_size, self.width, self.height, byte_order, bpp, self._stride, ncolors = (
            h[0], h[4], h[5], h[7], h[11], h[12], h[19])
        if bpp != 32:
            raise ValueError("unsupported XWD image: %d bits per pixel" % bpp)
        self._start = header_size + ncolors * 12
        # Pixels are 0x00RRGGBB in the image's byte order.
        self._rgb = (2, 1, 0) if byte_order == 0 else (1, 2, 3)

    def pixel(self, x, y):
        """The (red, green, blue) of one pixel."""
        at = self._start + y * self._stride + x * 4
        return tuple(self._data[at + i] for i in self._rgb)

    def save_png(self, png_path):
        r, g, b = self._rgb
        rows = []
        for y in range(self.height):
            line = self._data[self._start + y * self._stride:self._start + y * self._stride + self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[r::4], line[g::4], line[b::4]
            rows.append(bytes(rgb))
        os.makedirs(os.path.dirname(png_path) or ".", exist_ok=True)
        with open(png_path, "wb") as f:
            f.write(_png(self.width, self.height, rows))
        return png_path


# --- Translations ------------------------------------------------------------

_tables = {}


def tr(key, language="en"):
    """The text of `key` in a translation table (en, zh_tw, vi, id), as the client shows it."""
    if language not in _tables:
        import json
        with open(os.path.join(TABLES_DIR, language + ".json"), encoding="utf-8") as f:
            _tables[language] = json.load(f)
    return _tables[language].get(key, key)


# --- Accessible objects ------------------------------------------------------

def role_of(acc):
    return acc.getRoleName()


def name_of(acc):
    return acc.name or ""


def states_of(acc):
    return acc.getState()


def showing(acc):
    s = states_of(acc)
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def focused(acc):
    return states_of(acc).contains(pyatspi.STATE_FOCUSED)


def describe(acc):
    try:
        return "%s %r" % (role_of(acc), name_of(acc))
    except GLib.Error:
        return "an accessible gone from the bus"


def _matches(acc, role, name):
    if role is not None and role_of(acc) != role:
        return False
    if name is None:
        return True
    actual = name_of(acc)
    if isinstance(name, re.Pattern):
        return name.search(actual) is not None
    if callable(name):
        return bool(name(actual))
    return actual == name


def descendants(root, max_depth=60):
    """Every accessible under `root`, in document (reading) order."""
    stack = [(root, 0)]
    while stack:
        acc, depth = stack.pop()
        if acc is not root:
            yield acc
        if depth >= max_depth:
            continue
        try:
            children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
        except GLib.Error:
            continue
        stack.extend((c, depth + 1) for c in reversed(children) if c is not None)


# --- Calls with a time limit of their own ------------------------------------

# The text boundaries of the bus's Text interface, by their AT-SPI numbers.
TEXT_BOUNDARIES = {"char": 0, "word start": 1, "word end": 2, "sentence start": 3, "sentence end": 4,
                   "line start": 5, "line end": 6}
# A second on a quiet machine: an answer that never comes fails at any scale.
ANSWER_TIMEOUT = scaled(1.0)

_a11y_connection = None


def _a11y_bus():
    global _a11y_connection
    if _a11y_connection is None:
        _a11y_connection = Gio.DBusConnection.new_for_address_sync(
            _bus_address(),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
    return _a11y_connection


def call_accessible(acc, interface, method, arguments, reply_type, timeout=ANSWER_TIMEOUT, what=None):
    """Calls `method` of `interface` ("org.a11y.atspi.Text", ...) on `acc`
    straight over the accessibility bus and waits at most `timeout` seconds
    for the answer, so that a client that never answers fails the journey
    instead of holding it; the answer's values.  `what` names the call in
    the failure (a client that hangs can no longer say what `acc` is)."""
    try:
        reply = _a11y_bus().call_sync(acc.app.bus_name, acc.path, interface, method, arguments,
                                      GLib.VariantType(reply_type), Gio.DBusCallFlags.NO_AUTO_START,
                                      int(timeout * 1000), None)
    except GLib.Error as error:
        if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
            raise JourneyError("%s got no answer within %.1f s" % (what or "%s%s" % (method, arguments), timeout))
        raise
    return reply.unpack()


def text_item(acc, method, offset, boundary, name=""):
    """What the Text interface's GetTextAtOffset, GetTextBeforeOffset or
    GetTextAfterOffset (`method`) answers for `offset` and a boundary named
    as in TEXT_BOUNDARIES: (text, start, end).  `name` says whose text it
    is in a failure."""
    return tuple(call_accessible(acc, "org.a11y.atspi.Text", method,
                                 GLib.Variant("(iu)", (offset, TEXT_BOUNDARIES[boundary])), "(sii)",
                                 what="%s(%d, %s) of %s" % (method, offset, boundary, name)))


def attribute_run(acc, offset):
    """The run of text attributes at `offset`: (attributes, start, end)."""
    return tuple(call_accessible(acc, "org.a11y.atspi.Text", "GetAttributes", GLib.Variant("(i)", (offset,)),
                                 "(a{ss}ii)"))


def boundary_faults(acc):
    """Asks a text for the character, word, sentence and line at, before and
    after each of its offsets, the end and one past it included, each answer
    within ANSWER_TIMEOUT; the answers that do not fit the text (an item
    that is not the text between its offsets, an item at an offset that
    does not hold it, one before that ends after it, one after that starts
    at or before it, a character longer than one), as readable lines.  An
    empty item with an empty span is "nothing there".  A missing answer
    fails at once."""
    text = acc.queryText().getText(0, -1)
    length = len(text)
    name = "%s holding %r" % (describe(acc), text)
    faults = []
    for offset in range(length + 2):
        for boundary in TEXT_BOUNDARIES:
            for method in ("GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"):
                item, start, end = text_item(acc, method, offset, boundary, name)
                said = "%s(%d, %s) = %r [%d, %d]" % (method, offset, boundary, item, start, end)
                if start == end and -1 <= start <= length:
                    # No item there (the end of the text, or nothing before the start).
                    if item:
                        faults.append(said + ": text without a span")
                    continue
                if not 0 <= start <= end <= length or item != text[start:end]:
                    faults.append(said + ": not the text between its offsets in %r" % text)
                elif method == "GetTextAtOffset" and offset < length and not start <= offset < end:
                    faults.append(said + ": does not hold the offset")
                elif method == "GetTextBeforeOffset" and end > offset:
                    faults.append(said + ": not before the offset")
                elif method == "GetTextAfterOffset" and start <= offset and offset < length:
                    faults.append(said + ": not after the offset")
                elif boundary == "char" and end - start > 1:
                    faults.append(said + ": more than one character")
    return faults


class EventLog:
    """The accessibility events of some kinds ("object:text-changed", ...)
    that one program sends while it is open, as a screen reader hears them:
    (kind, the data the event carries).  Use it as a context manager; call
    `received()` to take in what has come so far.  The bus is shared with
    whatever else runs in the session (other journeys too), so only the
    events of `client`'s process are kept."""

    def __init__(self, client, *kinds):
        self.pid = client.app.get_process_id()
        self.kinds = kinds
        self.events = []
        self._listener = Atspi.EventListener.new(self._record)

    def _record(self, event):
        try:
            if event.source is None or event.source.get_process_id() != self.pid:
                return
        except GLib.Error:
            # The sender went away before it could be asked.
            return
        data = event.any_data
        self.events.append((event.type, data if isinstance(data, str) else None))

    def __enter__(self):
        for kind in self.kinds:
            self._listener.register(kind)
        return self

    def __exit__(self, kind, error, trace):
        for registered in self.kinds:
            self._listener.deregister(registered)

    def received(self, settle=0.5):
        """Takes in the events that came, waiting `settle` seconds (on a quiet
        machine) for late ones."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + scaled(settle)
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return self.events
            time.sleep(0.02)

    def texts(self, settle=0.5):
        """The texts the events carried."""
        return [data for _, data in self.received(settle) if data]


def _focused_under(root):
    """The accessibles under `root` that report the keyboard focus, in
    document order; only showing ones are looked into (what has the focus
    shows, and so does all that holds it)."""
    stack = [root.getChildAtIndex(i) for i in reversed(range(root.childCount))]
    while stack:
        acc = stack.pop()
        if acc is None:
            continue
        try:
            state = acc.getState()
            if not (state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)):
                continue
            if state.contains(pyatspi.STATE_FOCUSED):
                yield acc
            stack.extend(acc.getChildAtIndex(i) for i in reversed(range(acc.childCount)))
        except GLib.Error:
            # An object that went away while it was being read.
            continue


class HttpTarget:
    """A web page on a free port of 127.0.0.1 that answers every GET with
    `body`, for fetching through a bound port.  Use it as a context manager;
    `url` is its address."""

    def __init__(self, body):
        import http.server
        import threading

        class Page(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the library's name)
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self._server = http.server.HTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self._server.server_port

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        self._server.shutdown()
        self._server.server_close()


def _on_bus(client):
    """The application of a client's process on the accessibility bus, once
    it is there; its texts are read afresh every time."""
    def found():
        if client.poll() is not None:
            raise JourneyError("the client ended at start with %s (see its log)" % client.returncode)
        desktop = pyatspi.Registry.getDesktop(0)
        # The list of applications is read afresh: no main loop runs here
        # to keep a cached one up to date.
        desktop.clear_cache()
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == client.pid:
                return app
        return None
    app = wait_until(found, what="the client on the accessibility bus")
    # Texts change while the journey runs: read them afresh every time.
    app.set_cache_mask(Atspi.Cache.NONE)
    return app


class Client:
    """The client on a virtual display against the fake service, for one journey.

    Use it as a context manager:

        with qevui.Client("theme") as app:
            app.press(app.find("push button", "Dark theme"))

    `signed_in` stores a login of the fake's account first, as an earlier run
    would have, so that the client signs in at start.  `settings` adds entries
    to the client's preference file ({"Section/Key": value}); `fake_options`
    are further options of the fake service.  With `accessible` false the
    client runs without its accessibility bridge and nothing is looked up on
    the bus (for measuring the client as most people run it).
    """

    def __init__(self, journey, signed_in=False, screen=(1280, 800), settings=None, virtual_display=True,
                 fake_options=(), accessible=True):
        self.journey = journey
        self.signed_in = signed_in
        self.screen_size = screen
        self.extra_settings = dict(settings or {})
        self.fake_options = list(fake_options)
        self.accessible = accessible
        # When the client's process was started (time.monotonic()).
        self.started_at = None
        # Without a virtual display the client shows on the display of the
        # session, and nothing is looked up on the accessibility bus (the demo).
        self.virtual_display = virtual_display
        self.dir = None
        self.display = None
        self.app = None
        self.window = None
        self.ports = {}
        self.fake_url = None
        self._fake_starts = 0
        self._processes = {}
        # The ports from free_range this client's programs bind, given back
        # when it stops.
        self._port_ranges = []

    # --- Start and stop ------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self._failed()
            self.stop()
            raise
        return self

    def __exit__(self, kind, error, trace):
        if kind is not None:
            self._failed()
        self.stop()
        return False

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="qev-ui-%s-" % self.journey)
        for sub in ("home", "config", "data", "cache", "fb"):
            os.makedirs(os.path.join(self.dir, sub))
        if self.virtual_display:
            if self.accessible:
                ensure_bus()
            self._start_display()
        self._write_core_ports()
        self._start_exit()
        self._start_fake()
        if self.virtual_display:
            self._start_client()

    def restart_client(self):
        """Closes the client and starts it again on the same settings folder,
        as a person who quits it and opens it anew; the fake service and the
        exit stay."""
        _stop(self._processes.pop("client", None))
        self.app = None
        self.window = None
        self._start_client()

    def kill_client(self):
        """Kills the client outright (SIGKILL), as a crash or `kill -9` does:
        nothing of its own ending runs."""
        client = self._processes.pop("client", None)
        if client is not None and client.poll() is None:
            client.kill()
            client.wait()
        self.app = None
        self.window = None

    def start_client_again(self):
        """Starts the client anew on the same settings folder (after
        kill_client), waiting for its window on the bus."""
        self._start_client()

    def run_second_client(self, timeout=30, env_changes=None):
        """Starts another client on the same display and settings folder,
        waits for it to end and gives its subprocess.CompletedProcess
        (stdout and stderr as text).  `env_changes` changes its environment
        ({name: value}, None to unset), as a start from another shell."""
        return subprocess.run([os.path.join(BUILD_DIR, "qev-s5-proxy")], stdin=subprocess.DEVNULL,
                              env=self._client_environment(env_changes), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=scaled(timeout), text=True, preexec_fn=_die_with_parent)

    def start_other_client(self, name, env_changes=None):
        """Starts another client on the same display and settings folder
        without waiting for it to end, and gives its process and its
        application on the accessibility bus (its console goes to the log
        `name`, see log_text).  It is stopped with the rest."""
        process = _start([os.path.join(BUILD_DIR, "qev-s5-proxy")], self._log(name),
                         env=self._client_environment(env_changes, accessible=True))
        self._processes[name] = process
        return process, _on_bus(process)

    def log_text(self, name):
        """What a program this client started wrote to its log `name`."""
        with open(self._log(name), encoding="utf-8", errors="replace") as f:
            return f.read()

    def settings_path(self):
        """The client's preference file."""
        return self._settings_path()

    def fake_output(self):
        """What the fake service printed so far (its first start)."""
        with open(self._log("fake-out"), encoding="utf-8") as f:
            return f.read()

    def stop_fake(self):
        """Stops the fake service: the client meets a service that cannot be
        reached."""
        _stop(self._processes.pop("fake", None))

    def start_fake_again(self):
        """Starts the fake service again at the address the client was
        pointed at; the client's settings are left as they are.  Its port
        is this journey's below the outgoing range, so no connection took
        it meanwhile; the fake listens with SO_REUSEADDR (QTcpServer on
        Unix), so what the client's connections left in TIME_WAIT does not
        keep it out either."""
        self._start_fake(port=self.ports["fake"], point_client=False)

    def stop(self):
        """Stops everything, the clients first; safe to call more than once."""
        last = ("fake", "exit", "display")
        for name in ["client"] + [other for other in self._processes if other not in last] + list(last):
            _stop(self._processes.pop(name, None))
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None
        while self._port_ranges:
            give_back_range(*self._port_ranges.pop())

    def _log(self, name):
        return os.path.join(self.dir, name + ".log")

    def environment(self):
        """The environment of the programs the journey starts: private folders, the display."""
        env = dict(os.environ)
        env.update({
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "XDG_DATA_HOME": os.path.join(self.dir, "data"),
            "XDG_CACHE_HOME": os.path.join(self.dir, "cache"),
        })
        if self.virtual_display:
            # A journey sees the same client on every machine.
            for var in ("QT_QPA_PLATFORM", "QT_ACCESSIBILITY", "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE"):
                env.pop(var, None)
            env.update({"HOME": os.path.join(self.dir, "home"), "LANG": "C.UTF-8"})
            if self.display:
                env["DISPLAY"] = self.display
        return env

    def _start_display(self):
        read_end, write_end = os.pipe()
        width, height = self.screen_size
        try:
            self._processes["display"] = _start(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
                 "-nolisten", "tcp", "-fbdir", os.path.join(self.dir, "fb")],
                self._log("xvfb"), env=self.environment(), pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + scaled(DEFAULT_TIMEOUT)
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            if not number.strip().isdigit():
                raise JourneyError("Xvfb did not start (see its log)")
            self.display = ":" + number.strip().decode()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _settings_path(self):
        return os.path.join(self.dir, "config", SETTINGS_FILE)

    def _write_core_ports(self):
        # The proxy core's local ports (counted up from the first), its
        # control API and its UDP port on free ports, so that journeys never
        # collide.
        self.ports["begin"] = free_range(CORE_PORT_COUNT)
        self._port_ranges.append((self.ports["begin"], CORE_PORT_COUNT))
        for name, kind in (("api", socket.SOCK_STREAM), ("udp", socket.SOCK_DGRAM)):
            self.ports[name] = free_port(kind)
            self._port_ranges.append((self.ports[name], 1))
        values = {"Core/ApiPort": self.ports["api"], "Core/UdpPort": self.ports["udp"],
                  "Core/DefaultBeginPort": self.ports["begin"]}
        values.update(self.extra_settings)
        settings = configparser.RawConfigParser()
        settings.optionxform = str
        for key, value in values.items():
            section, _, name = key.rpartition("/")
            section = section or "General"
            if not settings.has_section(section):
                settings.add_section(section)
            settings.set(section, name, str(value))
        os.makedirs(os.path.dirname(self._settings_path()), exist_ok=True)
        with open(self._settings_path(), "w", encoding="utf-8") as f:
            settings.write(f, space_around_delimiters=False)

    def _start_exit(self):
        for _ in range(5):
            port = free_port()
            self._port_ranges.append((port, 1))
            exit_process = _start(["microsocks", "-i", "127.0.0.1", "-p", str(port), "-u", DEMO_USER,
                                   "-P", DEMO_PASSWORD], self._log("exit"), env=self.environment())
            try:
                wait_until(lambda: exit_process.poll() is None and _accepts(port), timeout=3,
                           what="the SOCKS5 exit")
            except JourneyError:
                _stop(exit_process)
                continue
            self._processes["exit"] = exit_process
            self.ports["exit"] = port
            return
        raise JourneyError("microsocks did not start (see its log)")

    def _start_fake(self, port=None, point_client=True):
        # On a port of the journey's, which it keeps while the fake is away
        # (stop_fake, start_fake_again).
        if port is None:
            port = free_port()
            self._port_ranges.append((port, 1))
            self.ports["fake"] = port
        # Each start of the fake writes an output of its own.
        self._fake_starts += 1
        out = self._log("fake-out" if self._fake_starts == 1 else "fake-out-%d" % self._fake_starts)
        argv = [os.path.join(BUILD_DIR, "qev-fake-service"), "--port", str(port),
                "--exit", "127.0.0.1:%d" % self.ports["exit"]]
        if point_client:
            argv.append("--point-client")
            if self.signed_in:
                argv.append("--sign-in")
        argv += self.fake_options
        fake = _start(argv, self._log("fake"), env=self.environment(), stdout_path=out)
        self._processes["fake"] = fake

        def pointed():
            if fake.poll() is not None:
                raise JourneyError("the fake service ended at start (see its log)")
            with open(out, encoding="utf-8") as f:
                text = f.read()
            found = re.search(r"fake service on (\S+)", text)
            done = found and (not point_client or "client settings point here" in text)
            return found.group(1) if done else None
        self.fake_url = wait_until(pointed, what="the fake service")

    def _client_environment(self, changes=None, accessible=False):
        """A client's environment on the virtual display, with `changes`
        ({name: value}, None to unset)."""
        env = self.environment()
        env["QT_QPA_PLATFORM"] = "xcb"
        if accessible:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        for name, value in (changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def _start_client(self, arguments=()):
        argv = [os.path.join(BUILD_DIR, "qev-s5-proxy")] + list(arguments)
        if not self.virtual_display:
            self._processes["client"] = subprocess.Popen(argv, stdin=subprocess.DEVNULL, env=self.environment(),
                                                         preexec_fn=_die_with_parent)
            return
        self.started_at = time.monotonic()
        client = _start(argv, self._log("client"), env=self._client_environment(accessible=self.accessible))
        self._processes["client"] = client
        if not self.accessible:
            return
        self.app = _on_bus(client)
        self.window = wait_until(lambda: self.find_now("frame"), what="the client's window")
        self.give_keyboard()

    @property
    def pid(self):
        return self._processes["client"].pid

    # --- Finding and reading -------------------------------------------------

    def find_all(self, role=None, name=None, under=None, only_showing=True):
        """Every accessible with this role and name (a text, a compiled regex or a test)."""
        root = under if under is not None else self.app
        found = []
        for acc in descendants(root):
            try:
                if _matches(acc, role, name) and (not only_showing or showing(acc)):
                    found.append(acc)
            except GLib.Error:
                continue
        return found

    def find_now(self, role=None, name=None, under=None, only_showing=True):
        found = self.find_all(role, name, under, only_showing)
        return found[0] if found else None

    def find(self, role=None, name=None, under=None, timeout=DEFAULT_TIMEOUT, only_showing=True):
        """The first showing accessible with this role and name, waiting for it to appear."""
        return wait_until(lambda: self.find_now(role, name, under, only_showing), timeout,
                          "%s named %r" % (role or "an accessible", name))

    def wait_gone(self, role=None, name=None, under=None, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.find_now(role, name, under) is None, timeout,
                   "%s named %r to go" % (role or "an accessible", name))

    def wait_hidden(self, *accessibles, timeout=DEFAULT_TIMEOUT):
        """Waits until none of these accessibles shows any more."""
        def hidden(acc):
            try:
                return not showing(acc)
            except GLib.Error:  # gone from the bus
                return True
        wait_until(lambda: all(hidden(acc) for acc in accessibles), timeout,
                   "%s to go" % ", ".join(describe(acc) for acc in accessibles))

    def focus_chain(self):
        """The accessibles that report the keyboard focus, outermost first: a
        list reports it as well while its current row, or a control of a
        row, has it."""
        outer = next(_focused_under(self.app), None)
        return [] if outer is None else [outer] + list(_focused_under(outer))

    def focused(self):
        """The accessible that has keyboard focus (the innermost of the
        chain), or None."""
        chain = self.focus_chain()
        return chain[-1] if chain else None

    def _focused_as(self, role, name):
        """The accessible of the focus chain with this role and name, or None."""
        for acc in self.focus_chain():
            if _matches(acc, role, name):
                return acc
        return None

    def wait_focused(self, role=None, name=None, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self._focused_as(role, name), timeout,
                          "focus on %s named %r" % (role or "an accessible", name))

    def text_field(self, name, timeout=DEFAULT_TIMEOUT):
        """The showing text field with this name (Qt 6.4 gives a field one of
        several roles; a password field is a "password text"), waiting for it
        to appear."""
        def found():
            for acc in self.find_all(name=name):
                if role_of(acc) in ("text", "entry", "editbar", "password text"):
                    return acc
            return None
        return wait_until(found, timeout, "the field %r" % name)

    def text(self, acc):
        """The text an accessible shows: its text content where it has one, else its name."""
        try:
            t = acc.queryText()
            content = t.getText(0, -1)
            if content:
                return content
        except NotImplementedError:
            pass
        return name_of(acc)

    def texts(self, role=None, under=None):
        """The texts of the showing accessibles with this role, in reading order."""
        return [self.text(acc) for acc in self.find_all(role, under=under)]

    def names(self, role=None, under=None):
        """The names of the showing accessibles with this role, in reading order."""
        return [name_of(acc) for acc in self.find_all(role, under=under)]

    def tree(self, under=None):
        """The showing accessibles, indented, for messages and for looking around."""
        lines = []

        def walk(acc, depth):
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is None:
                    continue
                mark = "" if showing(child) else "  (hidden)"
                lines.append("%s%s%s" % ("  " * depth, describe(child), mark))
                walk(child, depth + 1)
        walk(under if under is not None else self.app, 0)
        return "\n".join(lines)

    # --- Acting ---------------------------------------------------------------

    def press(self, acc):
        """Runs the accessible's press action (the one a screen reader offers)."""
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "press", "click", "Toggle", "toggle"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        raise JourneyError("%s offers no press action (it offers %s)" % (describe(acc), names))

    def tab_order(self, key="Tab", limit=60, until=None):
        """Presses `key` until the focus comes round to the first control it
        reached, or reaches the control named `until`; those controls, in the
        order the key reached them."""
        reached = []
        current = self.focused()
        for _ in range(limit):
            previous = current.path if current is not None else None
            self.key(key)

            def moved():
                now = self.focused()
                return now if now is not None and now.path != previous else None
            current = wait_until(moved, what="the focus to move on %s after %s"
                                 % (key, [describe(a) for a in reached]))
            if reached and current.path == reached[0].path:
                return reached
            reached.append(current)
            if until is not None and name_of(current) == until:
                return reached
        raise JourneyError("the focus did not come round in %d presses of %s: %s"
                           % (limit, key, [describe(a) for a in reached]))

    def close_advert(self):
        """Closes the advert that the service shows at start."""
        advert = self.find("push button", "Winter offer")  # the fake's advert
        close = self.find("push button", tr("Close"))
        self.press(close)
        self.wait_hidden(advert, close)

    def tab_to(self, role, name, backwards=False, limit=60):
        """Presses Tab (or Shift+Tab) until the control with this role and name has the focus."""
        key = "shift+Tab" if backwards else "Tab"
        chain = self.focus_chain()
        for _ in range(limit):
            for acc in chain:
                if _matches(acc, role, name):
                    return acc
            self.key(key)
            chain = wait_until(self.focus_chain, what="the focus after %s" % key)
        raise JourneyError("%s never reached %s %r" % (key, role, name))

    def bind_first_proxy_line(self, tab_to_list=True):
        """Binds the first line of the proxy list to the first free port
        with the keyboard alone, and waits for the success toast; the port.
        Without `tab_to_list` the list is given the focus at once rather
        than reached by Tab from the window's start."""
        # The signed-in start loads the service's lines: the rows are named
        # by their masked IP and their place.
        self.find("list item", re.compile(r"^\d+\.\d+\.\*\*\*\.\*\*\*, "), timeout=20)
        self.give_keyboard()
        if tab_to_list:
            self.tab_to("list", "Proxy List")
        else:
            self.focus(self.find("list", "Proxy List"))
        # The context-menu key opens the first row's menu; its one row leads
        # to the ports.  (The menus' rows take the keyboard as they open;
        # Qt 6.4 does not report the focus of a row inside a popup on the
        # bus.)
        self.key("Menu")
        self.find("menu item", "Forward Port To Proxy")
        self.key("Return")
        first = self.find(None, re.compile(r"^\d+\(free\)$"))
        port = int(name_of(first).split("(")[0])
        self.key("Return")
        self.find(None, "Extract Ip Success", timeout=20)
        self.wait_gone(None, "Extract Ip Success")
        return port

    def close_login_dialog(self):
        """Closes the login dialog that a signed-out start shows, by Escape."""
        close = self.find("push button", tr("Close"))
        self.give_keyboard()
        self.key("Escape")
        self.wait_hidden(close)

    def give_keyboard(self):
        """Gives the client's window the display's keyboard focus."""
        window = self._xdotool("search", "--sync", "--onlyvisible", "--pid", str(self.pid)).split()[0]
        self._xdotool("windowfocus", window)
        wait_until(lambda: self._xdotool("getwindowfocus").strip() == window, what="the keyboard on the window")

    def focus(self, acc):
        """Moves keyboard focus to the accessible."""
        acc.queryComponent().grabFocus()
        wait_until(lambda: focused(acc), what="focus on %s" % describe(acc))

    def type_text(self, acc, text):
        """Types `text` into a field the way a person does: focus, then keys."""
        self.focus(acc)
        self._xdotool("type", "--delay", "5", text)

    def key(self, *keys):
        """Presses keys on the client's window (xdotool names: Tab, shift+Tab, Return, space, Escape)."""
        for k in keys:
            self._xdotool("key", k)

    def clipboard(self):
        """The text on the display's clipboard (what a paste would give)."""
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.environment(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=scaled(DEFAULT_TIMEOUT))
        return done.stdout.decode() if done.returncode == 0 else None

    def _xdotool(self, *args):
        done = subprocess.run(["xdotool"] + list(args), env=self.environment(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=scaled(DEFAULT_TIMEOUT))
        if done.returncode != 0:
            raise JourneyError("xdotool %s failed: %s" % (" ".join(args), done.stderr.decode(errors="replace")))
        return done.stdout.decode()

    # --- Images and failures -------------------------------------------------

    def screen(self):
        """The display's image as it is now."""
        return ScreenImage(os.path.join(self.dir, "fb", "Xvfb_screen0"))

    def screenshot(self, file_name):
        """Saves an image of the display under build/test-artifacts; its path."""
        return self.screen().save_png(os.path.join(ARTIFACTS_DIR, file_name))

    def extents(self, acc):
        """Where an accessible is on the display: (x, y, width, height)."""
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def colour_at(self, acc, dx, dy):
        """The colour the display shows at (dx, dy) inside an accessible's box
        (negative offsets count from its right and bottom edges)."""
        x, y, width, height = self.extents(acc)
        return self.screen().pixel(x + (dx if dx >= 0 else width + dx), y + (dy if dy >= 0 else height + dy))

    def _failed(self):
        # What a person needs to see why: the screen, the tree, the logs.
        if not self.dir:
            return
        prefix = "ui-%s-failure" % self.journey
        try:
            if self.display:
                print("screen image: %s" % self.screenshot(prefix + ".png"), file=sys.stderr)
        except Exception as error:  # the image is a help, not the result
            print("no screen image: %s" % error, file=sys.stderr)
        try:
            if self.app is not None:
                print("accessibility tree of the client:\n" + self.tree(), file=sys.stderr)
        except Exception as error:
            print("no accessibility tree: %s" % error, file=sys.stderr)
        os.makedirs(ARTIFACTS_DIR, exist_ok=True)
        for name in sorted(os.listdir(self.dir)):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.dir, name), os.path.join(ARTIFACTS_DIR, "%s-%s" % (prefix, name)))
                with open(os.path.join(self.dir, name), errors="replace") as f:
                    tail = f.read()[-2000:]
                if tail.strip():
                    print("--- %s (end) ---\n%s" % (name, tail), file=sys.stderr)


def main():
    """Runs the journeys of the calling file (unittest), keeping the warning
    filters of this module."""
    import unittest
    unittest.main(module="__main__", warnings=False)


# --- The demo ------------------------------------------------------------------

def _demo_main(arguments):
    """The client on this session's display against the fake service and a
    local SOCKS5 exit, with a settings folder of its own; everything stops
    when its window closes."""
    def end(signum, frame):
        raise SystemExit(128 + signum)
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, end)
    demo = Client("demo", virtual_display=False)
    try:
        demo.start()
        print("demo: fake service on %s, SOCKS5 exit on 127.0.0.1:%d, core API on port %d, first local port %d"
              % (demo.fake_url, demo.ports["exit"], demo.ports["api"], demo.ports["begin"]))
        print("demo: account %s, password %s; settings in %s (removed at the end)"
              % (DEMO_USER, DEMO_PASSWORD, demo._settings_path()))
        sys.stdout.flush()
        demo._start_client(arguments)
        code = demo._processes["client"].wait()
        return 128 - code if code < 0 else code
    except KeyboardInterrupt:
        return 130
    finally:
        demo.stop()


# --- The session's accessibility bus, for CTest -------------------------------

def _bus_main(command, pid_file):
    """`bus-start PIDFILE` starts the session's accessibility bus for every
    journey of a test run; `bus-stop PIDFILE` stops it again."""
    if command == "bus-start":
        if bus_running():
            return 0
        log_dir = os.path.dirname(os.path.abspath(pid_file))
        launcher = start_bus(os.path.join(log_dir, "a11y-bus.log"), outlive=True)
        with open(pid_file, "w") as f:
            f.write(str(launcher.pid))
        return 0
    if command == "bus-stop":
        try:
            with open(pid_file) as f:
                pid = int(f.read().strip())
        except (OSError, ValueError):
            return 0
        os.unlink(pid_file)
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if BUS_LAUNCHER.encode() not in f.read():
                    return 0
            os.kill(pid, signal.SIGTERM)
        except (OSError, ProcessLookupError):
            pass
        return 0
    print("usage: qevui.py demo [client options] | bus-start PIDFILE | bus-stop PIDFILE", file=sys.stderr)
    return 2


if __name__ == "__main__":
    if sys.argv[1:2] == ["demo"]:
        sys.exit(_demo_main(sys.argv[2:]))
    sys.exit(_bus_main(*sys.argv[1:3]) if len(sys.argv) == 3 else _bus_main("", ""))
