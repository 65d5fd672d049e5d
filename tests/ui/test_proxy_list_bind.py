"""A proxy line bound to a local port with the keyboard alone: signed in to
the demo account, Tab to the proxy list, open the first row's port menu with
the context-menu key, choose the first free port, fetch a page through that
port with curl --socks5, and find the binding in the port-forward list."""

import http.server
import os
import re
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402


class Hello(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the library's name)
        body = b"hello through the port"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def tab_to(app, role, name, limit=60):
    """Presses Tab until the accessible with this role and name has the focus."""
    for _ in range(limit):
        acc = app.focused()
        if acc is not None and qevui._matches(acc, role, name):
            return acc
        app.key("Tab")
        qevui.wait_until(lambda: app.focused() is not None, what="the focus after Tab")
    raise qevui.JourneyError("Tab never reached %s %r" % (role, name))


def main():
    target = http.server.HTTPServer(("127.0.0.1", 0), Hello)
    threading.Thread(target=target.serve_forever, daemon=True).start()
    try:
        with qevui.Client("proxy-list-bind", signed_in=True) as app:
            app.close_advert()
            # The signed-in start loads the service's lines: the rows are
            # named by their masked IP and their place.
            app.find("list item", re.compile(r"^\d+\.\d+\.\*\*\*\.\*\*\*, "), timeout=20)
            app.give_keyboard()
            tab_to(app, "list", "Proxy List")

            # The context-menu key opens the first row's menu; its one row
            # leads to the ports.
            app.key("Menu")
            app.wait_focused(None, "Forward Port To Proxy")
            app.key("Return")
            first = app.wait_focused(None, re.compile(r"^\d+\(free\)$"))
            port = int(qevui.name_of(first).split("(")[0])
            app.key("Return")
            app.find(None, "Extract Ip Success", timeout=20)

            done = subprocess.run(
                ["curl", "-s", "--max-time", "10", "--socks5", "127.0.0.1:%d" % port,
                 "http://127.0.0.1:%d/hello" % target.server_port],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            if done.returncode != 0 or done.stdout != b"hello through the port":
                raise qevui.JourneyError("curl through port %d gave %d: %r %r"
                                         % (port, done.returncode, done.stdout, done.stderr))

            # The port-forward list shows the port in use.
            app.wait_gone(None, "Extract Ip Success")
            app.press(app.find("push button", "Port Forward List"))
            app.find("list item", re.compile(r"^%d, Used, " % port))
            app.screenshot("ui-proxy-list-bind.png")
            app.press(app.find("push button", "Close"))
            app.wait_gone("list item", re.compile(r"^%d, Used, " % port))
    finally:
        target.shutdown()


if __name__ == "__main__":
    main()
