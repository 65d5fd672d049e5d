"""The extraction page with the keyboard alone: signed in, open the "API
Proxy" tab, type the country and the number of lines, generate the link,
copy it, and fetch the copied link with curl from the running proxy core,
which answers with the local addresses of the ports it bound."""

import os
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402


def field_text(app, name):
    """What the field named so holds (an empty one reads as empty, not as its name)."""
    return app.find("text", name).queryText().getText(0, -1)


def main():
    with qevui.Client("extraction-link", signed_in=True) as app:
        # The signed-in start shows the proxy list; the extraction page is a tab.
        app.find("push button", "Search", timeout=20)
        # The advert veils the page until it is closed.
        app.close_advert()
        tab = app.find("page tab", "API Proxy")
        app.focus(tab)
        app.key("space")
        app.find("push button", "Generate Link")
        qevui.wait_until(lambda: field_text(app, "Website:").startswith("http://"), what="the link")

        app.type_text(app.find("text", "Country"), "US")
        qevui.wait_until(lambda: "&country=US&" in field_text(app, "Website:"), what="the country in the link")
        # The extract number holds the link's count (1): replace it.
        count = app.find("text", "Extract Number:")
        app.focus(count)
        app.key("ctrl+a", "BackSpace", "2")
        qevui.wait_until(lambda: field_text(app, "Extract Number:") == "2", what="the typed count")
        qevui.wait_until(lambda: "?num=2&" in field_text(app, "Website:"), what="the count in the link")

        # Down the panel by Tab to its buttons.
        generate = app.find("push button", "Generate Link")
        app.focus(generate)
        app.key("Return")
        app.find(None, "Successfully generated")
        # (A toast holds the window's input while it shows.)
        app.wait_gone(None, "Successfully generated")
        app.key("Tab")
        app.wait_focused("push button", "Copy Link")
        app.key("Return")
        app.find(None, "Copy success!")
        shown = field_text(app, "Website:")
        copied = qevui.wait_until(lambda: app.clipboard() or None, what="the link on the clipboard")
        if copied != shown:
            raise qevui.JourneyError("the clipboard holds %r, the page shows %r" % (copied, shown))
        app.screenshot("ui-extraction-link.png")

        # The link's host is this machine's LAN address; the connection is
        # made on loopback, where the core listens too.
        link = urllib.parse.urlsplit(copied)
        query = urllib.parse.parse_qs(link.query, keep_blank_values=True)
        if query.get("country") != ["US"] or query.get("num") != ["2"] or query.get("t") != ["txt"]:
            raise qevui.JourneyError("unexpected query in %r" % copied)
        target = "%s:%d:127.0.0.1:%d" % (link.hostname, link.port, link.port)
        done = subprocess.run(["curl", "-sS", "--max-time", "%d" % qevui.scaled(20), "--connect-to", target, copied],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=qevui.scaled(30))
        lines = done.stdout.decode().split()
        first = int(query["port"][0])
        wanted = ["%s:%d" % (link.hostname, first), "%s:%d" % (link.hostname, first + 1)]
        if done.returncode != 0 or lines != wanted:
            raise qevui.JourneyError("curl gave %r (%s), not %r" % (lines, done.stderr.decode(), wanted))
        for port in (first, first + 1):
            if not qevui._accepts(port):
                raise qevui.JourneyError("nothing listens on the extracted port %d" % port)


if __name__ == "__main__":
    main()
