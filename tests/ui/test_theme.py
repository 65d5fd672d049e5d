"""Switching the theme: the top bar's theme button turns the window dark, and
light again."""

import unittest

import qevui


def brightness(colour):
    red, green, blue = colour
    return 0.299 * red + 0.587 * green + 0.114 * blue


class ThemeJourney(unittest.TestCase):
    def test_theme_button_switches_between_light_and_dark(self):
        with qevui.Client("theme") as app:
            app.close_advert()
            app.close_login_dialog()
            toggle = app.find("push button", qevui.tr("Switch theme"))
            # The left column's background, at its bottom left corner.
            column = lambda: brightness(app.colour_at(app.window, 8, -8))  # noqa: E731
            self.assertGreater(column(), 200, "the window starts light")

            app.press(toggle)
            qevui.wait_until(lambda: column() < 80, what="the window to turn dark")
            app.screenshot("ui-theme-dark.png")

            app.press(toggle)
            qevui.wait_until(lambda: column() > 200, what="the window to turn light again")


if __name__ == "__main__":
    qevui.main()
