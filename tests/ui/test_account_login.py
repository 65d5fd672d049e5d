"""Signing in and out with the keyboard alone, from a fresh settings folder:
"Log In" in the top bar opens the login dialog, the demo account is typed
into its fields and sent with its "Log In" button, the top bar shows the IP
balance of the account; "Log Out" in the personal centre brings "Log In"
back."""

import unittest

import qevui

PASSWORD_ROLES = ("password text", "text")


def tab_to(app, role, name, limit=60):
    """Presses Tab until the control with this role and name has the focus."""
    for _ in range(limit):
        acc = app.focused()
        if acc is not None and qevui._matches(acc, role, name):
            return acc
        app.key("Tab")
        qevui.wait_until(lambda: app.focused() is not None, what="the focus after Tab")
    raise qevui.JourneyError("Tab never reached %s %r" % (role, name))


def focused_field(app, name):
    """The focused field of this name (a password field may have either role), or None."""
    acc = app.focused()
    if acc is not None and qevui.role_of(acc) in PASSWORD_ROLES and qevui.name_of(acc) == name:
        return acc
    return None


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
            email = app.wait_focused("text", qevui.tr("Enter e-mail"))
            app.type_text(email, qevui.DEMO_USER)
            qevui.wait_until(lambda: app.text(email) == qevui.DEMO_USER, what="the typed e-mail")

            app.key("Tab")
            password = qevui.wait_until(lambda: focused_field(app, qevui.tr("Enter password")),
                                        what="the focus on the password field")
            app.type_text(password, qevui.DEMO_PASSWORD)
            # The password shows as dots, one per character typed.
            qevui.wait_until(lambda: len(app.text(password)) == len(qevui.DEMO_PASSWORD),
                             what="the typed password")
            self.assertNotIn(qevui.DEMO_PASSWORD, app.text(password))

            # Return in a field does not send; the dialog's "Log In" does.
            app.key("Return")
            tab_to(app, "push button", qevui.tr("Log In"))
            app.key("Return")
            app.wait_hidden(dialog)

            # Signed in: the top bar has the account's IP balance (the fake's
            # demo account holds 100 IPs) and the personal centre.
            qevui.wait_until(lambda: "100" in (balance.description or ""), timeout=20,
                             what="the IP balance in the top bar")
            app.wait_gone("push button", qevui.tr("Log In"))

            # Out again from the personal centre.
            tab_to(app, "push button", qevui.tr("Personal Center"))
            app.key("Return")
            tab_to(app, "push button", qevui.tr("Log Out"))
            app.key("Return")
            app.find("push button", qevui.tr("Log In"), timeout=20)
            app.wait_gone("push button", qevui.tr("Personal Center"))
            app.screenshot("ui-account-login.png")


if __name__ == "__main__":
    qevui.main()
