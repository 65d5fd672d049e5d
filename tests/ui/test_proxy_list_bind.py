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
            # The signed-in start loads the service's lines: the rows are
            # named by their masked IP and their place.
            app.find("list item", re.compile(r"^\d+\.\d+\.\*\*\*\.\*\*\*, "), timeout=20)
            app.give_keyboard()
            app.tab_to("list", "Proxy List")

            # The context-menu key opens the first row's menu; its one row
            # leads to the ports.
            # (The menus' rows take the keyboard as they open; Qt 6.4 does
            # not report the focus of a row inside a popup on the bus.)
            app.key("Menu")
            app.find("menu item", "Forward Port To Proxy")
            app.key("Return")
            first = app.find(None, re.compile(r"^\d+\(free\)$"))
            port = int(qevui.name_of(first).split("(")[0])
            app.key("Return")
            app.find(None, "Extract Ip Success", timeout=20)
            app.wait_gone(None, "Extract Ip Success")

            # The port-forward list shows the port in use at the local
            # address that other programs are to use.
            app.press(app.find("push button", "Port Forward List"))
            row = app.find("list item", re.compile(r"^[\d.]+:%d, Used, " % port))
            address = qevui.name_of(row).split(",")[0]
            done = subprocess.run(
                ["curl", "-s", "--max-time", "10", "--socks5", address,
                 target.url + "hello"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            if done.returncode != 0 or done.stdout != b"hello through the port":
                raise qevui.JourneyError("curl through %s gave %d: %r %r"
                                         % (address, done.returncode, done.stdout, done.stderr))
            app.screenshot("ui-proxy-list-bind.png")
            app.press(app.find("push button", "Close"))
            app.wait_hidden(row)


if __name__ == "__main__":
    main()
