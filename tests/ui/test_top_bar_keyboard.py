"""The keyboard alone reaches every control of the top bar: Tab moves the
focus through them, signed out and signed in."""

import unittest

import qevui

# The top bar's controls by their accessible names, left to right.
SIGNED_OUT = ["BillingModel", "IP Balance:", "Recharge", "Log In", "Register", "Switch theme", "My Message"]
SIGNED_IN = ["BillingModel", "IP Balance:", "Recharge", "Personal Center", "Switch theme", "My Message"]


class TopBarKeyboardJourney(unittest.TestCase):
    def check_top_bar(self, app, keys, signed_in=True):
        app.close_advert()
        if not signed_in:
            # The login dialog keeps the focus among its own controls.
            app.close_login_dialog()
        else:
            # The notice of the service's first message covers the right end
            # of the bar, and Tab passes over what it covers.
            known = app.find("push button", qevui.tr("Known"))
            app.press(known)
            app.wait_hidden(known)
        expected = [qevui.tr(k) for k in keys]
        # The top bar follows the left column; the page's controls come after.
        reached = [qevui.name_of(acc) for acc in app.tab_order(until=expected[-1])]
        missing = [name for name in expected if name not in reached]
        self.assertEqual(missing, [], "Tab went through %s" % reached)
        # In reading order: left to right.
        order = [name for name in reached if name in expected]
        self.assertEqual(order, expected)

    def test_tab_reaches_the_top_bar_signed_out(self):
        with qevui.Client("top-bar-keyboard") as app:
            self.check_top_bar(app, SIGNED_OUT, signed_in=False)

    def test_tab_reaches_the_top_bar_signed_in(self):
        with qevui.Client("top-bar-keyboard-signed-in", signed_in=True) as app:
            self.check_top_bar(app, SIGNED_IN)


if __name__ == "__main__":
    qevui.main()
