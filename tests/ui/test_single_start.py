"""Two starts on one settings folder.  Signed in to the demo account, a
proxy line is bound to a port and another program takes the front of the
screen and the keyboard.  A second start with the same settings folder ends
within seconds with a line on the console, and the first client's window is
in front again with the keyboard; the second start asked the service
nothing, the bound port still carries a page through the first client's
core, and the preference file is as it was.  A second start from a shell
without the session's runtime folder, with a temporary folder of its own,
finds the client all the same and ends.  Then the client is killed
outright (SIGKILL), which leaves its lock and its socket file behind: the
next start runs all the same, and a second start after it hands over to it.
Last, where no lock can be made anywhere (the settings folder on a full
disk, no private folder of the user's), a start says so in a window of its
own and on the console, and ends."""

import os
import hashlib
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402

PAGE = b"hello from the first client"


def socket_path(settings_folder):
    """The local socket a client listens on for later starts with that
    settings folder (named as the client names it), in the user's private
    lock folder."""
    digest = hashlib.sha256(os.path.realpath(settings_folder).encode()).hexdigest()[:24]
    folder = os.environ.get("XDG_RUNTIME_DIR") or os.path.join(os.environ.get("TMPDIR") or "/tmp",
                                                                 "runtime-" + pwd.getpwuid(os.geteuid()).pw_name)
    return os.path.join(folder, "qev-s5-proxy-" + digest + ".socket")


def fetch_through(port, url):
    done = subprocess.run(["curl", "-s", "--max-time", "%d" % qevui.scaled(5), "--socks5", "127.0.0.1:%d" % port, url],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=qevui.scaled(30))
    return done.stdout if done.returncode == 0 else None


def windows_named(app, name):
    """The visible windows of that name (none yet: an empty list)."""
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=app.environment(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=qevui.scaled(qevui.DEFAULT_TIMEOUT), text=True)
    return done.stdout.split()


def client_window(app):
    return app._xdotool("search", "--sync", "--onlyvisible", "--pid", str(app.pid)).split()[0]


def focus_window(app):
    return app._xdotool("getwindowfocus").strip()


def stacking(app):
    """The display's top-level windows, bottom first (xwininfo lists the top one first)."""
    done = subprocess.run(["xwininfo", "-root", "-children"], env=app.environment(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=qevui.scaled(qevui.DEFAULT_TIMEOUT), text=True)
    return [int(found, 16) for found in re.findall(r"^\s+(0x[0-9a-f]+)", done.stdout, re.M)][::-1]


def above(app, upper, lower):
    order = stacking(app)
    return int(upper) in order and int(lower) in order and order.index(int(upper)) > order.index(int(lower))


def active(acc):
    return qevui.states_of(acc).contains(qevui.pyatspi.STATE_ACTIVE)


def requests(app):
    return [line for line in app.fake_output().splitlines() if line.startswith("request ")]


def second_start_from_another_shell(app):
    """A start without the desktop session's runtime folder (su, cron, ssh,
    a service), with a temporary folder of its own."""
    elsewhere = tempfile.mkdtemp(prefix="qev-ui-elsewhere-", dir="/tmp")
    try:
        return app.run_second_client(env_changes={"XDG_RUNTIME_DIR": None, "TMPDIR": elsewhere})
    except subprocess.TimeoutExpired:
        raise qevui.JourneyError("a second start without the runtime folder runs beside the first")
    finally:
        shutil.rmtree(elsewhere, ignore_errors=True)


NOBODY = 65534


def refused_without_a_lock(app):
    """The settings folder on a disk with room for no file, no runtime
    folder, and the private folders in the temporary folder another user's:
    the start says why it does not run, in a window of its own and on the
    console, naming the folders it tried, and ends when the window is
    closed.  Mounting and another user's folders need root."""
    if os.geteuid() != 0:
        print("the start without a lock is not tried: it needs root")
        return
    folder = os.path.dirname(app.settings_path())
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,nr_inodes=1", "qev-settings", folder]).returncode != 0:
        print("the start without a lock is not tried: no file system can be mounted here")
        return
    tmp = tempfile.mkdtemp(prefix="qev-ui-tmp-", dir="/tmp")
    try:
        for name in ("runtime-" + pwd.getpwuid(os.geteuid()).pw_name, "qev-s5-proxy-%d" % os.geteuid()):
            path = os.path.join(tmp, name)
            os.mkdir(path, 0o700)
            os.chown(path, NOBODY, NOBODY)
        process, refused = app.start_other_client("refused-client", {"XDG_RUNTIME_DIR": None, "TMPDIR": tmp})
        said = re.compile(r"does not start: no lock can be made for the settings in %s \(tried .*%s"
                          % (re.escape(folder), re.escape(os.path.join(tmp, "qev-s5-proxy-%d" % os.geteuid()))))
        app.find("label", said, under=refused)
        app.screenshot("ui-single-start-refusal.png")
        app.press(app.find("push button", "OK", under=refused))
        try:
            code = process.wait(qevui.scaled(15))
        except subprocess.TimeoutExpired:
            raise qevui.JourneyError("the refused start did not end when its window was closed")
        if code != 1:
            raise qevui.JourneyError("the refused start ended with %d" % code)
        if not said.search(app.log_text("refused-client")):
            raise qevui.JourneyError("the refused start did not say why on the console: %r"
                                     % app.log_text("refused-client"))
    finally:
        subprocess.run(["umount", folder])
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    with qevui.HttpTarget(PAGE) as target:
        with qevui.Client("single-start", signed_in=True, fake_options=["--log-requests"]) as app:
            app.close_advert()
            port = app.bind_first_proxy_line()
            qevui.wait_until(lambda: fetch_through(port, target.url + "hello") == PAGE,
                             what="the page through port %d" % port)
            ours = client_window(app)

            # Another program takes the front and the keyboard.
            other = subprocess.Popen(["xmessage", "-title", "another program", "another program"],
                                     env=app.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                theirs = qevui.wait_until(lambda: (windows_named(app, "^another program$") or [None])[0],
                                          what="the other program's window")

                def other_in_front():
                    if focus_window(app) == theirs and above(app, theirs, ours):
                        return True
                    app._xdotool("windowraise", theirs)
                    app._xdotool("windowfocus", theirs)
                    return False
                try:
                    qevui.wait_until(other_in_front, interval=0.3, what="the other program in front with the keyboard")
                except qevui.JourneyError:
                    raise qevui.JourneyError("focus %s, ours %s, theirs %s, stacking %s" % (
                        focus_window(app), ours, theirs, [hex(w) for w in stacking(app)]))
                qevui.wait_until(lambda: not active(app.window), what="the client's window no longer active")

                # Quiet first: what the client asks at start is done.
                asked = qevui.wait_settled(lambda: requests(app), quiet=2, what="the client's requests")
                with open(app.settings_path(), "rb") as f:
                    stored = f.read()

                started = time.monotonic()
                second = app.run_second_client()
                took = time.monotonic() - started
                said = second.stdout + second.stderr
                if second.returncode != 0:
                    raise qevui.JourneyError("the second start ended with %d: %s" % (second.returncode, said))
                if "another client runs with the settings in" not in said or "brought to the front" not in said:
                    raise qevui.JourneyError("the second start did not say it showed the first: %r" % said)
                if took > qevui.scaled(15):
                    raise qevui.JourneyError("the second start took %.1f s to end" % took)

                # The first client's window is in front with the keyboard.
                qevui.wait_until(lambda: focus_window(app) == ours, what="the keyboard back on the client")
                qevui.wait_until(lambda: above(app, ours, theirs), what="the client's window above the other")
                qevui.wait_until(lambda: active(app.window), what="the client's window active")
                app.screenshot("ui-single-start.png")

                # A start from another shell looks in the same settings
                # folder, finds it held and ends, though it cannot reach the
                # window.
                second = second_start_from_another_shell(app)
                said = second.stdout + second.stderr
                if second.returncode != 0 or "another client runs with the settings in" not in said:
                    raise qevui.JourneyError("the start from another shell did not end: %d %r"
                                             % (second.returncode, said))

                # Nothing else changed: the service was asked nothing, the
                # port carries a page through the first client's core, the
                # preference file is the same.
                if requests(app) != asked:
                    raise qevui.JourneyError("the service was asked %r during the second start"
                                             % requests(app)[len(asked):])
                if fetch_through(port, target.url + "hello") != PAGE:
                    raise qevui.JourneyError("port %d no longer carries the page" % port)
                with open(app.settings_path(), "rb") as f:
                    if f.read() != stored:
                        raise qevui.JourneyError("the second start changed the preference file")
            finally:
                other.terminate()
                other.wait()

            # Killed outright, the client leaves its lock and its socket; the
            # next start is not kept out by them, and listens in its turn.
            socket = socket_path(os.path.dirname(app.settings_path()))
            app.kill_client()
            if not os.path.exists(socket):
                raise qevui.JourneyError("no socket file was left by the killed client")
            app.start_client_again()
            app.find("push button", qevui.tr("Personal Center"), timeout=20)
            qevui.wait_until(lambda: fetch_through(port, target.url + "hello") == PAGE,
                             what="the saved port carrying the page after the start")
            second = app.run_second_client()
            said = second.stdout + second.stderr
            if second.returncode != 0 or "brought to the front" not in said:
                raise qevui.JourneyError("the start after the killed client did not hand over to it: %r" % said)

            app.kill_client()
            refused_without_a_lock(app)


if __name__ == "__main__":
    main()
