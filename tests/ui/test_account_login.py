"""Signing in and out with the keyboard alone, from a fresh settings folder:
"Log In" in the top bar opens the login dialog, the demo account is typed
into its fields, Return in the e-mail field moves to the password field and
Return there signs in, the top bar shows the IP balance of the account;
"Log Out" in the personal centre brings "Log In" back."""

import unittest

import qevui



def focused_control(app):
    """The control that has the keyboard focus: the innermost focused
    accessible (the dialog around it counts as focused too)."""
    found = None
    for acc in qevui.descendants(app.app):
        try:
            if qevui.focused(acc):
                found = acc
        except qevui.GLib.Error:
            continue
    return found


def wait_focused(app, role, name=None):
    def check():
        acc = focused_control(app)
        return acc if acc is not None and qevui._matches(acc, role, name) else None
    return qevui.wait_until(check, what="focus on %s named %r" % (role, name))


def tab_to(app, role, name, limit=60):
    """Presses Tab until the control with this role and name has the focus."""
    for _ in range(limit):
        acc = focused_control(app)
        if acc is not None and qevui._matches(acc, role, name):
            return acc
        app.key("Tab")
        qevui.wait_until(lambda: focused_control(app) is not None, what="the focus after Tab")
    raise qevui.JourneyError("Tab never reached %s %r" % (role, name))


# What a screen reader hears of a field while a person types into it.
HEARD = ("object:text-changed", "object:text-caret-moved", "object:property-change")
DOTS = "\u2022" * len(qevui.DEMO_PASSWORD)


def secrets_heard(events):
    """The texts that events carried with something other than the dots of a
    password field in them."""
    return [text for text in events.texts() if set(text) - {"\u2022"}]


class AccountLoginJourney(unittest.TestCase):
    def test_sign_in_and_out_by_keyboard(self):
        with qevui.Client("account-login") as app:
            app.close_advert()
            app.close_login_dialog()
            balance = app.find("push button", qevui.tr("IP Balance:"))

            # The top bar's "Log In" opens the dialog, whose first field
            # takes the focus.
            tab_to(app, "push button", qevui.tr("Log In"))
            app.key("Return")
            dialog = app.find("dialog", qevui.tr("Sign in to your account"))
            email = wait_focused(app, "text", qevui.tr("Enter e-mail"))
            with qevui.EventLog(app, *HEARD) as events:
                app.type_text(email, qevui.DEMO_USER)
                qevui.wait_until(lambda: app.text(email) == qevui.DEMO_USER, what="the typed e-mail")
                # (The log hears the typing: the caret moves on the bus.)
                self.assertIn("object:text-caret-moved", [kind for kind, _ in events.received()])

            # Return in the e-mail field moves on to the password field.
            app.key("Return")
            # The password field is a password field by role and is found by
            # its name; the bus reads its text as the dots the screen shows,
            # and no event a screen reader hears carries what was typed.
            password = wait_focused(app, "password text", qevui.tr("Enter password"))
            with qevui.EventLog(app, *HEARD) as events:
                app.type_text(password, qevui.DEMO_PASSWORD)
                qevui.wait_until(lambda: app.text(password) == DOTS, what="the typed password as dots")
                self.assertEqual(secrets_heard(events), [])
            self.assertNotIn(qevui.DEMO_PASSWORD, qevui.name_of(password) + (password.description or ""))

            # Return in the password field does what "Log In" does.
            app.key("Return")
            app.wait_hidden(dialog)

            # Signed in: the top bar has the account's IP balance (the fake's
            # demo account holds 100 IPs) and the personal centre.
            qevui.wait_until(lambda: "100" in (balance.description or ""), timeout=20,
                             what="the IP balance in the top bar")
            app.wait_gone("push button", qevui.tr("Log In"))

            # The focus left the dialog for the first page tab: the top bar's
            # "Log In" it came from went with the sign-in.
            tab = wait_focused(app, "page tab")
            self.assertTrue(qevui.showing(tab), qevui.describe(tab))

            # Out again from the personal centre.
            app.focus(app.find("push button", qevui.tr("Personal Center")))
            app.key("Return")
            app.focus(app.find("menu item", qevui.tr("Log Out")))
            app.key("Return")
            app.find("push button", qevui.tr("Log In"), timeout=20)
            app.wait_gone("push button", qevui.tr("Personal Center"))
            app.screenshot("ui-account-login.png")

    def test_registration_password_reads_as_dots(self):
        with qevui.Client("account-register-password") as app:
            app.close_advert()
            app.close_login_dialog()
            app.press(app.find("push button", qevui.tr("Register")))
            app.find("dialog", qevui.tr("Join QEVProxy Today"))
            password = app.text_field(qevui.tr("Minimum 6 characters"))
            self.assertEqual(qevui.role_of(password), "password text")
            with qevui.EventLog(app, *HEARD) as events:
                app.give_keyboard()
                app.type_text(password, qevui.DEMO_PASSWORD)
                qevui.wait_until(lambda: app.text(password) == DOTS, what="the typed password as dots")
                self.assertEqual(secrets_heard(events), [])

            # Shown by its eye, it reads as the screen shows it.
            app.press(app.find("push button", qevui.tr("Show password")))
            qevui.wait_until(lambda: app.text(app.text_field(qevui.tr("Minimum 6 characters"))) == qevui.DEMO_PASSWORD,
                             what="the shown password")


if __name__ == "__main__":
    qevui.main()
