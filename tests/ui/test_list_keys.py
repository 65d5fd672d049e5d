"""The proxy list of 1,000 lines and a toast, by keyboard and screen reader
alone: a row read over the bus tells its ping, ZIP and ISP; End makes the
last line the current row and Home the first, one press each; Tab and Escape
pressed while a toast shows reach the gift-code dialog under it."""

import re
import time
import unittest

import qevui

LINES = 1000
ROW = re.compile(r"^\d+\.\d+\.\*\*\*\.\*\*\*, ")


def current(acc):
    return qevui.states_of(acc).contains(qevui.pyatspi.STATE_SELECTED)


def reading(acc):
    """What a screen reader reads of a row: its name and its description."""
    return "%s. %s" % (qevui.name_of(acc), acc.description)


class ListKeysJourney(unittest.TestCase):
    def rows(self, app, proxy_list):
        """The rows shown, top to bottom."""
        shown = app.find_all("list item", ROW, under=proxy_list)
        return sorted(shown, key=lambda row: app.extents(row)[1])

    def wait_current(self, app, proxy_list, at, what):
        """Waits until the current row is the shown row at `at` (0 the top,
        -1 the bottom); what it reads."""
        def found():
            rows = self.rows(app, proxy_list)
            return reading(rows[at]) if rows and current(rows[at]) else None
        return qevui.wait_until(found, what=what)

    def toast_over_dialog(self, app, confirm):
        """Confirm of the empty gift-code field shows an info toast over the
        dialog; the toast."""
        app.focus(confirm)
        app.key("space")
        return app.find("alert", qevui.tr("please enter the Cdkey redeem code"), timeout=5)

    def test_long_list_and_toast_by_keyboard(self):
        with qevui.Client("list-keys", signed_in=True, fake_options=["--lines", str(LINES)]) as app:
            app.close_advert()
            proxy_list = app.find("list", qevui.tr("Proxy List"))
            row = app.find("list item", ROW, under=proxy_list, timeout=20)

            # A row reads every column under its title.
            for title, value in (("Ping", r"\d+"), ("ZIP", r"\S"), ("ISP", r"\S")):
                self.assertRegex(row.description, r"(^|, )%s: %s" % (re.escape(qevui.tr(title)), value),
                                 reading(row))

            # End and Home move the current row to the last line and back to
            # the first, one press each.
            app.give_keyboard()
            app.focus(proxy_list)
            first = self.wait_current(app, proxy_list, 0, "the first row current")
            app.key("End")
            last = self.wait_current(app, proxy_list, -1, "the last row current after End")
            self.assertNotEqual(last, first)
            # Down has nowhere to go from the last line.
            app.key("Down")
            time.sleep(0.5)
            self.assertEqual(self.wait_current(app, proxy_list, -1, "the last row still current"), last)
            app.screenshot("ui-list-keys-end.png")
            app.key("Home")
            self.assertEqual(self.wait_current(app, proxy_list, 0, "the first row current after Home"), first)

            # The gift-code dialog from the personal centre.
            app.focus(app.find("push button", qevui.tr("Personal Center")))
            app.key("Return")
            app.focus(app.find("menu item", qevui.tr("Redeem Cdkey")))
            app.key("Return")
            confirm = app.find("push button", qevui.tr("Confirm"))

            # Tab under the toast moves on among the dialog's controls.
            others = [qevui.tr("Close"), qevui.tr("please enter the Cdkey redeem code")]
            toast = self.toast_over_dialog(app, confirm)
            self.assertTrue(qevui.showing(toast))
            app.key("Tab")
            app.wait_focused(None, lambda name: name in others)

            # Escape under a toast shown anew closes the dialog.
            app.wait_hidden(toast)
            toast = self.toast_over_dialog(app, confirm)
            self.assertTrue(qevui.showing(toast))
            app.key("Escape")
            app.wait_hidden(confirm, timeout=5)
            app.screenshot("ui-list-keys-toast.png")


if __name__ == "__main__":
    qevui.main()
