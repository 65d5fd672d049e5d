"""A proxy line bound to a local port with the keyboard alone: signed in to
the demo account, Tab to the proxy list, open the first row's port menu with
the context-menu key, choose the first free port, find the binding in the
port-forward list, and fetch a page through that port with curl --socks5."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402




def main():
    with qevui.HttpTarget(b'hello through the port') as target:
        with qevui.Client("proxy-list-bind", signed_in=True) as app:
            app.close_advert()
            port = app.bind_first_proxy_line()

            # The port-forward list shows the port in use at the local
            # address that other programs are to use.
            app.press(app.find("push button", "Port Forward List"))
            row = app.find("list item", re.compile(r"^[\d.]+:%d, Used, " % port))
            address = qevui.name_of(row).split(",")[0]
            done = subprocess.run(
                ["curl", "-s", "--max-time", "%d" % qevui.scaled(10), "--socks5", address,
                 target.url + "hello"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=qevui.scaled(30))
            if done.returncode != 0 or done.stdout != b"hello through the port":
                raise qevui.JourneyError("curl through %s gave %d: %r %r"
                                         % (address, done.returncode, done.stdout, done.stderr))
            app.screenshot("ui-proxy-list-bind.png")
            app.press(app.find("push button", "Close"))
            app.wait_hidden(row)


if __name__ == "__main__":
    main()
