"""The local port range chosen on the settings page outlives the client: the
range typed there and applied with "Used" is the one the page shows after
the client was closed and started again."""

import unittest

import qevui


class SettingsPortRangeJourney(unittest.TestCase):
    def field(self, app, key):
        """The settings page's text field named by the translation of `key`
        (its label beside it has the same name)."""
        return app.text_field(qevui.tr(key))

    def open_settings(self, app):
        app.close_advert()
        app.close_login_dialog()
        app.press(app.find("page tab", qevui.tr("Setting")))
        return self.field(app, "Begin Port:"), self.field(app, "Port Num:")

    def replace_text(self, app, field, text):
        app.focus(field)
        app.key("ctrl+a", "BackSpace")
        app.type_text(field, text)
        qevui.wait_until(lambda: app.text(field) == text, what="%r in the field" % text)

    def test_range_survives_a_restart(self):
        with qevui.Client("settings-port-range") as app:
            first = str(qevui.free_range(20))
            begin, count = self.open_settings(app)
            # The count first: the begin port typed after it does not shorten it.
            self.replace_text(app, count, "20")
            self.replace_text(app, begin, first)
            app.press(app.find("push button", qevui.tr("Used")))
            app.find(name=qevui.tr("Port Set succeeded"))

            app.restart_client()
            begin, count = self.open_settings(app)
            qevui.wait_until(lambda: app.text(begin) == first, what="the begin port after the restart")
            self.assertEqual(app.text(count), "20")


if __name__ == "__main__":
    qevui.main()
