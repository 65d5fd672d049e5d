"""The service messages, signed in: open them from the top bar, read one by
the keyboard and see its unread dot go and its body in the pane, then mark
the rest read with One-Click Read and close the overlay."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402


def unread(app):
    """How many unread dots the message list shows."""
    return len(app.find_all(None, "Unread"))


def main():
    with qevui.Client("messages", signed_in=True) as app:
        # The advert veils the window: the messages open over the page once
        # it is closed.
        app.close_advert()
        app.press(app.find("push button", qevui.tr("My Message"), timeout=20))
        # The fake's two messages, both unread.
        first = app.find("list item", "New locations")
        app.find("list item", "Maintenance")
        qevui.wait_until(lambda: unread(app) == 2, what="two unread dots")

        app.give_keyboard()
        app.focus(first)
        app.key("Return")
        qevui.wait_until(lambda: unread(app) == 1, what="the read message's dot to go")
        app.find(None, "New exits in Tokyo.")
        app.screenshot("ui-messages-read-one.png")

        app.press(app.find("push button", qevui.tr("One-Click Read")))
        qevui.wait_until(lambda: unread(app) == 0, what="every dot to go")
        # The pane keeps the body read last.
        app.find(None, "New exits in Tokyo.")

        panel = app.find("dialog", qevui.tr("My Message"))
        app.press(app.find("push button", qevui.tr("Close"), under=panel))
        app.wait_gone("list item", "New locations")


if __name__ == "__main__":
    main()
