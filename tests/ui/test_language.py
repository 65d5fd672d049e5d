"""Switching the language from the personal centre: the left navigation reads
in Traditional Chinese at once."""

import unittest

import qevui

NAVIGATION = ["Rotating Residential IPs", "Static Residential IPs", "Setting"]
HELP_LINKS = ["Documentation", "Videotutorial", "Feedback"]


class LanguageJourney(unittest.TestCase):
    def test_personal_centre_switches_the_navigation_to_traditional_chinese(self):
        with qevui.Client("language", signed_in=True) as app:
            app.close_advert()
            # The left column's page tabs come first; the workspace's follow.
            navigation = lambda: app.names("page tab")[:len(NAVIGATION)]  # noqa: E731
            self.assertEqual(navigation(), [qevui.tr(k) for k in NAVIGATION])

            app.press(app.find("push button", qevui.tr("Personal Center")))
            app.press(app.find("menu item", qevui.tr("Language")))
            app.press(app.find("menu item", "中文繁體"))

            chinese = [qevui.tr(k, "zh_tw") for k in NAVIGATION]
            self.assertNotEqual(chinese, [qevui.tr(k) for k in NAVIGATION])
            qevui.wait_until(lambda: navigation() == chinese,
                             what="the navigation in Traditional Chinese, %s" % chinese)
            for key in HELP_LINKS:
                app.find(name=qevui.tr(key, "zh_tw"))
            app.screenshot("ui-language-zh-tw.png")


if __name__ == "__main__":
    qevui.main()
