"""A bound line checked from the today list by keyboard: signed in to the
demo account (traffic billing, so that the service records every extracted
line in the today list), bind the first proxy-list line to a local port
through the context-menu key, switch to the today list, find that line by
its port, Tab from the list to its "Check", press it and read the tip until
it says that the proxy on the port works.  The check fetches a local page
through the port, the SOCKS5 exit and back."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402


def ancestors(acc):
    """The accessibles that hold `acc`, nearest first."""
    found = []
    parent = acc.parent
    while parent is not None:
        found.append(parent)
        parent = parent.parent
    return found


def same(a, b):
    return a.path == b.path


def row_with_port(app, today, port):
    """The today-list row whose port column reads `port`."""
    def found():
        for row in app.find_all("list item", under=today):
            if app.find_now(None, str(port), under=row) is not None:
                return row
        return None
    return qevui.wait_until(found, timeout=20, what="a today-list row bound to port %d" % port)


def main():
    with qevui.HttpTarget(b'{"ip": "127.0.0.1"}') as target:
        settings = {"DefualDM": 1, "Core/PortCheckUrl": target.url + "check"}
        with qevui.Client("today-list-check", signed_in=True, settings=settings) as app:
            app.close_advert()
            # (Tab reaching the lists and the page tabs is the concern of
            # other journeys: here the focus goes to them at once.)
            port = app.bind_first_proxy_line(tab_to_list=False)

            # The today tab asks the service for the lines of this day; the
            # new one comes back bound to the port, with its "Check".
            app.press(app.find("page tab", "Today List"))
            today = app.find("list", qevui.tr("TodayList"), timeout=20)
            row = row_with_port(app, today, port)
            app.find(None, qevui.tr("Online"), under=row)

            # From the list, Tab goes through the rows' controls; the first
            # "Check" is the bound line's (bound lines come first).
            app.focus(today)
            check = app.tab_to("push button", qevui.tr("Check"))
            if not any(same(holder, row) for holder in ancestors(check)):
                raise qevui.JourneyError("Tab reached a Check of another row than the one bound to %d" % port)
            app.key("space")

            # The tip waits for the core's check, then tells it worked.
            app.find(None, qevui.tr("Tips"))
            app.find(None, qevui.tr("The network proxy is successfully used."), timeout=30)
            app.screenshot("ui-today-list-check.png")
            ok = app.find("push button", "OK")
            app.press(ok)
            app.wait_hidden(ok)


if __name__ == "__main__":
    main()
