"""A start while the service cannot be reached, as at a login whose network
is not up yet: signed in to the demo account, a proxy line is bound to a
port; the client is closed, the service goes away and the client is opened
again.  The top bar keeps the account, the port carries nothing.  Twenty
seconds later the service returns, and within thirty seconds of its return
the top bar shows the account's balance and the saved port carries a page
again (curl --socks5), without anything pressed."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402

PAGE = b"hello after the outage"
# How long the service stays away, and how soon after its return the
# client is to be back.
OUTAGE_SECONDS = 20
BACK_WITHIN_SECONDS = 30


def fetch_through(address, url):
    """curl through the SOCKS5 port at `address`: the page, or None."""
    done = subprocess.run(["curl", "-s", "--max-time", "%d" % qevui.scaled(5), "--socks5", address, url],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=qevui.scaled(30))
    return done.stdout if done.returncode == 0 else None


def bound_address(app, port):
    """The port's address as the port-forward list shows it, the list closed again."""
    app.press(app.find("push button", "Port Forward List"))
    row = app.find("list item", re.compile(r"^[\d.]+:%d, Used, " % port))
    address = qevui.name_of(row).split(",")[0]
    app.press(app.find("push button", "Close"))
    app.wait_hidden(row)
    return address


def main():
    with qevui.HttpTarget(PAGE) as target:
        with qevui.Client("start-offline", signed_in=True) as app:
            app.close_advert()
            port = app.bind_first_proxy_line()
            address = bound_address(app, port)
            qevui.wait_until(lambda: fetch_through(address, target.url + "hello") == PAGE,
                             what="the page through port %d before the outage" % port)

            # The service goes away and the client starts anew without it.
            app.stop_fake()
            app.restart_client()
            balance = app.find("push button", qevui.tr("IP Balance:"), timeout=20)
            gone_since = time.monotonic()

            # Meanwhile the top bar keeps the stored account and the saved
            # port carries nothing: no core serves it yet.
            app.find("push button", qevui.tr("Personal Center"))
            if app.find_now("push button", qevui.tr("Log In")) is not None:
                raise qevui.JourneyError("the top bar offers Log In while the stored login waits")
            if fetch_through(address, target.url + "hello") is not None:
                raise qevui.JourneyError("port %d carried a page while the service was away" % port)

            time.sleep(max(0.0, OUTAGE_SECONDS - (time.monotonic() - gone_since)))
            app.start_fake_again()
            back_at = time.monotonic()

            # Back on its own: the balance of the demo account (100 IPs) and
            # the saved port.
            qevui.wait_until(lambda: "100" in (balance.description or ""), timeout=BACK_WITHIN_SECONDS,
                             what="the IP balance after the service returned")
            left = max(1.0, BACK_WITHIN_SECONDS - (time.monotonic() - back_at))
            qevui.wait_until(lambda: fetch_through(address, target.url + "hello") == PAGE, timeout=left,
                             interval=0.5, what="the page through port %d after the service returned" % port)
            app.screenshot("ui-start-offline.png")


if __name__ == "__main__":
    main()
