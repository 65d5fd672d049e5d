"""What a screen reader reads of the text fields, over the accessibility bus:
in every view with fields (login, registration, the settings page, the
location filter, gift code, feedback, the remark editor) each field's text
is one run of attributes, the whole text, and the character, word, sentence
and line at, before and after each offset, the end and one past it
included, each come back within a second and fit the text."""

import re
import unittest

import qevui

# Words, a sentence's end and digits: a field keeps what its rule lets in.
SAMPLE = "ab cd. Ef 42"
FIELD_ROLES = ("text", "entry", "editbar", "password text")


def showing_fields(app, under=None):
    return [acc for acc in app.find_all(under=under) if qevui.role_of(acc) in FIELD_ROLES]


def dialog_of(acc):
    """The dialog that holds `acc`."""
    up = acc.parent
    while up is not None and qevui.role_of(up) != "dialog":
        up = up.parent
    if up is None:
        raise qevui.JourneyError("%s is in no dialog" % qevui.describe(acc))
    return up


def content(acc):
    return acc.queryText().getText(0, -1)


class FieldTextsJourney(unittest.TestCase):
    def check_fields(self, app, view, under=None, least=1):
        """Fills the showing fields of `view` that are empty, then reads each
        back as a screen reader does; the fields' names."""
        fields = qevui.wait_until(lambda: [f for f in showing_fields(app, under)] or None,
                                  what="the fields of %s" % view)
        self.assertGreaterEqual(len(fields), least, "%s: %s" % (view, [qevui.describe(f) for f in fields]))
        for field in fields:
            if content(field) == "":
                app.type_text(field, SAMPLE)
                qevui.wait_until(lambda: content(field) != "", what="text in %s" % qevui.describe(field))
            text = content(field)
            said = "%s in %s holding %r" % (qevui.describe(field), view, text)
            with self.subTest("attribute runs", field=said):
                runs = [qevui.attribute_run(field, offset)[1:] for offset in range(len(text) + 1)]
                self.assertEqual(set(runs), {(0, len(text))})
            with self.subTest("boundaries", field=said):
                self.assertEqual(qevui.boundary_faults(field), [])
        return [qevui.name_of(f) for f in fields]

    def test_signed_out_fields(self):
        with qevui.Client("field-texts-signed-out") as app:
            app.close_advert()
            login = app.find("dialog", qevui.tr("Sign in to your account"))
            names = self.check_fields(app, "the login dialog", under=login, least=2)
            self.assertIn(qevui.tr("Enter password"), names)
            app.close_login_dialog()

            app.press(app.find("push button", qevui.tr("Register")))
            register = app.find("dialog", qevui.tr("Join QEVProxy Today"))
            self.check_fields(app, "the registration dialog", under=register, least=3)
            app.give_keyboard()
            app.key("Escape")
            app.wait_hidden(register)

            # The location filter of the proxy list.
            filters = self.check_fields(app, "the proxy list", least=4)
            self.assertIn(qevui.tr("Country"), filters)

            app.press(app.find("page tab", qevui.tr("Setting")))
            begin = app.text_field(qevui.tr("Begin Port:"))
            self.check_fields(app, "the settings page", least=4)
            # The begin port as it stood, digits the page put there.
            self.assertRegex(content(begin), re.compile(r"^\d+$"))

    def test_signed_in_fields(self):
        with qevui.Client("field-texts-signed-in", signed_in=True) as app:
            app.close_advert()

            app.press(app.find("push button", qevui.tr("Personal Center")))
            app.press(app.find("menu item", qevui.tr("Redeem Cdkey")))
            gift = app.text_field(qevui.tr("please enter the Cdkey redeem code"))
            self.check_fields(app, "the gift-code dialog", under=dialog_of(gift))
            app.give_keyboard()
            app.key("Escape")
            app.wait_hidden(gift)

            app.press(app.find(None, qevui.tr("Feedback")))
            description = app.text_field(qevui.tr("Detailed description"))
            self.check_fields(app, "the feedback dialog", under=dialog_of(description), least=3)
            app.give_keyboard()
            app.key("Escape")
            app.wait_hidden(description)

            # The remark editor of a favourite: star a line of the today list first.
            app.press(app.find("page tab", qevui.tr("Today List"), timeout=20))
            today = app.find("list", qevui.tr("TodayList"), timeout=20)
            line = app.find("list item", re.compile(r"^\d+\.\d+\.\d+\.\d+$"), under=today, timeout=20)
            ip = qevui.name_of(line)
            app.press(app.find("push button", qevui.tr("Favorite"), under=line))
            app.find("push button", qevui.tr("Unfavorite"), under=line, timeout=20)
            app.press(app.find("page tab", qevui.tr("Favorite List")))
            row = app.find("list item", ip, under=app.find("list", qevui.tr("Favorite List")))
            app.press(app.find("push button", qevui.tr("Edit remark"), under=row))
            remark = app.text_field(qevui.tr("Please enter remarks"))
            self.check_fields(app, "the remark editor", under=dialog_of(remark))


if __name__ == "__main__":
    qevui.main()
