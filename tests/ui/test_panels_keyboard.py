"""The panels over the window, used by the keyboard alone: each opens from
its button by Space with the focus on its first control, Tab and Shift+Tab
go round its own controls and never reach the page under its veil, and
Escape closes it with the focus back on its button.  Tab passes over what
the notice of the service's first message covers."""

import unittest

import qevui

# Each panel: its button's name, the controls Tab must reach in it (the
# one that takes the focus first), and whether Shift+Tab reaches its button
# from the one before sooner than Tab.
PANELS = [
    ("Port Forward List", ["Close", "Free All", "Copy All"], False),
    ("Invalid S5", ["Close", "Free All"], True),
    ("My Message", ["One-Click Read", "Close"], True),
]
# Controls of the page under the veils, which Tab must not reach while a
# panel shows.
PAGE = ["Setting", "Static Residential IPs", "Rotating Residential IPs", "Search", "Refresh", "Invalid S5",
        "Switch theme", "Personal Center"]


class PanelsKeyboardJourney(unittest.TestCase):
    def walk(self, app, button, controls, backwards):
        opener = app.tab_to("push button", qevui.tr(button), backwards=backwards)
        app.key("space")
        # The first control of the panel takes the focus.
        first = app.wait_focused("push button", qevui.tr(controls[0]))
        page = [qevui.tr(name) for name in PAGE]
        for key in ("Tab", "shift+Tab"):
            reached = [qevui.name_of(acc) for acc in app.tab_order(key=key, limit=30)]
            for control in controls:
                self.assertIn(qevui.tr(control), reached, "%s went through %s" % (key, reached))
            under = [name for name in reached if name in page]
            self.assertEqual(under, [], "%s left the panel of %r: %s" % (key, button, reached))
        app.screenshot("ui-panels-keyboard-%s.png" % button.lower().replace(" ", "-"))
        app.key("Escape")
        app.wait_hidden(first)
        app.wait_focused("push button", qevui.tr(button))
        self.assertTrue(qevui.focused(opener))

    def test_each_panel_by_tab_and_escape(self):
        with qevui.Client("panels-keyboard", signed_in=True) as app:
            app.close_advert()
            app.give_keyboard()
            # The notice of the first message hides the right end of the top
            # bar: Tab passes over the controls it covers.
            app.focus(app.find("push button", qevui.tr("Recharge")))
            app.key("Tab")
            app.wait_focused("page tab", qevui.tr("Proxy List"))
            app.focus(app.find("push button", qevui.tr("Known")))
            app.key("space")
            app.wait_gone("push button", qevui.tr("Known"))
            # The two list buttons stand over the today list.
            app.focus(app.find("page tab", qevui.tr("Today List")))
            app.key("space")
            app.find("push button", qevui.tr("Invalid S5"))
            for button, controls, backwards in PANELS:
                with self.subTest(panel=button):
                    self.walk(app, button, controls, backwards)


if __name__ == "__main__":
    qevui.main()
