"""What a screen reader says of the window and of the controls that are not
plain buttons, over the accessibility bus: the window bears the product's
name; the port context menu of a list row and the port menu it leads to
are menus of menu items, walked by the arrows and closed by Left and
Escape as menus are; the launch-at-login switch is a check box that says
whether it is on, and says it again when Space turns it."""

import os
import re
import unittest

import qevui

MENU_ROLES = ("menu", "popup menu")
LAUNCH = "Automatically launch QevS5Proxy when you turn on your device:"


def ancestors(acc):
    """The accessibles that hold `acc`, innermost first, up to the window."""
    found = []
    up = acc.parent
    while up is not None and qevui.role_of(up) != "application":
        found.append(up)
        up = up.parent
    return found


def checked(acc):
    return qevui.states_of(acc).contains(qevui.pyatspi.STATE_CHECKED)


def entries(folder):
    return os.listdir(folder) if os.path.isdir(folder) else []


class SpokenControlsJourney(unittest.TestCase):
    def assert_in_menu(self, item):
        """`item` is a menu item whose nearest holder is a menu, and no
        dialog holds it; that menu."""
        self.assertEqual(qevui.role_of(item), "menu item", qevui.describe(item))
        holders = ancestors(item)
        roles = [qevui.role_of(up) for up in holders]
        self.assertNotIn("dialog", roles, "%s is held by %s" % (qevui.describe(item), roles))
        self.assertIn(roles[0], MENU_ROLES, "%s is held by %s" % (qevui.describe(item), roles))
        return holders[0]

    def test_window_name_and_port_menus(self):
        with qevui.Client("spoken-menus", signed_in=True) as app:
            with self.subTest("the window's name"):
                self.assertEqual(qevui.role_of(app.window), "frame")
                self.assertEqual(qevui.name_of(app.window), "QEV S5 Proxy")
            app.close_advert()

            app.find("list item", re.compile(r"^\d+\.\d+\.\*\*\*\.\*\*\*, "), timeout=20)
            app.give_keyboard()
            app.focus(app.find("list", "Proxy List"))
            app.key("Menu")
            forward = app.find("menu item", qevui.tr("Forward Port To Proxy"))
            context = self.assert_in_menu(forward)
            range_row = app.find("menu item", re.compile("^" + re.escape(qevui.tr("Forwarding")) + r":\d+ - \d+$"))
            self.assertEqual(self.assert_in_menu(range_row).path, context.path)
            # The first row takes the keyboard; Down and Up walk the rows.
            app.wait_focused("menu item", qevui.tr("Forward Port To Proxy"))
            app.key("Down")
            app.wait_focused("menu item", qevui.name_of(range_row))
            app.key("Up")
            app.wait_focused("menu item", qevui.tr("Forward Port To Proxy"))

            # Right opens the port menu on its first port, Left closes it again.
            app.key("Right")
            port = app.find("menu item", re.compile(r"^\d+\(free\)$"))
            self.assertNotEqual(self.assert_in_menu(port).path, context.path)
            ports = app.find_all("menu item", re.compile(r"^\d+\((free|used)\)$"))
            self.assertGreater(len(ports), 1)
            app.wait_focused("menu item", qevui.name_of(ports[0]))
            app.key("Down")
            app.wait_focused("menu item", qevui.name_of(ports[1]))
            app.key("Left")
            app.wait_hidden(*ports)
            app.wait_focused("menu item", qevui.tr("Forward Port To Proxy"))

            # Escape closes one menu at a time.
            app.key("Right")
            app.find("menu item", re.compile(r"^\d+\(free\)$"))
            app.screenshot("ui-spoken-port-menu.png")
            app.key("Escape")
            app.wait_gone("menu item", re.compile(r"^\d+\(free\)$"))
            self.assertTrue(qevui.showing(forward))
            app.key("Escape")
            app.wait_hidden(forward, range_row)

    def test_launch_switch_says_its_state(self):
        with qevui.Client("spoken-launch") as app:
            app.close_advert()
            app.close_login_dialog()
            app.press(app.find("page tab", qevui.tr("Setting")))
            switch = app.find("check box", qevui.tr(LAUNCH))
            self.assertFalse(checked(switch))
            agent = os.path.join(app.environment()["HOME"], ".config", "autostart")

            app.focus(switch)
            with qevui.EventLog(app, "object:state-changed:checked") as events:
                app.key("space")
                qevui.wait_until(lambda: checked(switch), what="the switch on")
                qevui.wait_until(lambda: len(events.received(settle=0)) >= 1, what="the switch heard on")
                self.assertTrue(entries(agent), "no launch-at-login entry in %s" % agent)

                app.key("space")
                qevui.wait_until(lambda: not checked(switch), what="the switch off")
                qevui.wait_until(lambda: len(events.received(settle=0)) >= 2, what="the switch heard off")
                self.assertEqual(entries(agent), [])
            app.screenshot("ui-spoken-launch.png")


if __name__ == "__main__":
    qevui.main()
