"""The rotating page's location filter with the keyboard alone: type in the
country box, choose the United States in its dropdown, search, switch to
the today list and back, and find the country box restored."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402



def box_text(app):
    """What the country box holds (an empty box reads as empty, not as its name)."""
    return app.find("text", "Country").queryText().getText(0, -1)


def main():
    with qevui.Client("workspace-filter", signed_in=True) as app:
        app.find("push button", "Search", timeout=20)
        # The advert veils the page until it is closed.
        app.close_advert()
        # The signed-in start loads the location tables.
        country = app.find("text", "Country")
        app.type_text(country, "U")
        qevui.wait_until(lambda: box_text(app) == "U", what="the typed country")

        # Down opens the dropdown at the box and moves into it.
        app.key("Down")
        # (The rows are found by their names: Qt 6.4 gives them the
        # push-button role.)
        app.wait_focused(None, "[US] United States")
        app.key("Return")
        app.wait_focused("text", "Country")
        qevui.wait_until(lambda: box_text(app) == "US", what="US in the country box")
        app.wait_gone(None, "[US] United States")

        app.tab_to("push button", "Search")
        app.key("Return")
        app.find(None, "ProxyList search success", timeout=20)
        app.wait_gone(None, "ProxyList search success")

        # Back through the boxes to the tab bar: the today list, whose own
        # filter is empty, then the proxy list again.
        app.tab_to("page tab", "Today List", backwards=True)
        app.key("space")
        app.find("check box", "Show Offline IP")
        qevui.wait_until(lambda: box_text(app) == "", what="the today list's empty filter")
        app.tab_to("page tab", "Proxy List", backwards=True)
        app.key("space")
        app.wait_gone("check box", "Show Offline IP")
        qevui.wait_until(lambda: box_text(app) == "US", what="the proxy list's country restored")
        app.screenshot("ui-workspace-filter.png")


if __name__ == "__main__":
    main()
