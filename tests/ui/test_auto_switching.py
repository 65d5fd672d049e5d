"""Automatic switching, signed in: open the automatic-switching tab, set one
port, start; the switching asks the running proxy core for a line, the core
binds it to the first port and reports it, and the client's today list takes
the extracted line, and a SOCKS5 client reaches a target through the port;
stop."""

import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402

# The fake service's first proxy line.
FIRST_LINE_IP = "198.51.100.10"


def field(app, key):
    """The page's text field named by the translation of `key`."""
    return app.text_field(qevui.tr(key))


def replace_text(app, acc, text):
    app.focus(acc)
    app.key("ctrl+a", "BackSpace")
    app.type_text(acc, text)
    qevui.wait_until(lambda: app.text(acc) == text, what="%r in the field" % text)


def stored_rows(app, table):
    """The rows of `table` in the client's list database, next to its
    preference file (the client writes a change at once, on a thread of its
    own), as one text; empty while there are none."""
    path = os.path.splitext(app._settings_path())[0] + ".lists.sqlite"
    if not os.path.exists(path):
        return ""
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        return "\n".join(row[0] for row in db.execute("SELECT json FROM %s" % table))
    except sqlite3.Error:
        return ""
    finally:
        db.close()



def main():
    with qevui.HttpTarget(b'hello through the switched port') as target:
        with qevui.Client("auto-switching", signed_in=True) as app:
            app.find("push button", qevui.tr("Search"), timeout=20)
            # The advert veils the page until it is closed.
            app.close_advert()
            app.press(app.find("page tab", qevui.tr("AutoProxy")))
            start = app.find("push button", qevui.tr("StartAutoProxy"))
            begin = field(app, "Begin Port:")
            qevui.wait_until(lambda: app.text(begin) == str(app.ports["begin"]), what="the first port of the range")
            replace_text(app, field(app, "Port Num:"), "1")

            app.press(start)
            stop = app.find("push button", qevui.tr("StopAutoProxy"), timeout=20)

            # The today list, reloaded a second after the fetch, takes the
            # line the core reported, and the core carries the first port to
            # that line's exit.  (The port table takes the lines that were
            # reported when the fetch's reply came, which this one's may
            # outrun; the next period's fetch enters them.)
            qevui.wait_until(lambda: FIRST_LINE_IP in stored_rows(app, "today_list"), timeout=20,
                             what="the extracted line in the today list")
            curl = subprocess.run(["curl", "-sS", "--max-time", "%d" % qevui.scaled(10),
                                   "--socks5", "127.0.0.1:%d" % app.ports["begin"],
                                   target.url],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=qevui.scaled(20))
            if curl.stdout != b"hello through the switched port":
                raise qevui.JourneyError("curl through the switched port: %r %r" % (curl.stdout, curl.stderr))
            app.screenshot("ui-auto-switching.png")

            app.press(stop)
            app.find("push button", qevui.tr("StartAutoProxy"))


if __name__ == "__main__":
    main()
