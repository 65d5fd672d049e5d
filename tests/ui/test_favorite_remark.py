"""A favourite with a remark, as a signed-in user makes one: star a line on
the today tab, find it on the favourites tab, open its remark editor with
the row's pencil, type a remark, confirm it, and read the new remark in the
line's row."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import qevui  # noqa: E402

REMARK = "office desk"


def main():
    with qevui.Client("favorite-remark", signed_in=True) as app:
        app.close_advert()
        app.press(app.find("page tab", qevui.tr("Today List"), timeout=20))

        # The signed-in start loads the today list; its rows are named by
        # their IP.
        today = app.find("list", qevui.tr("TodayList"), timeout=20)
        line = app.find("list item", re.compile(r"^\d+\.\d+\.\d+\.\d+$"), under=today, timeout=20)
        ip = qevui.name_of(line)
        app.press(app.find("push button", qevui.tr("Favorite"), under=line))
        app.find(None, qevui.tr("IP collection succeeded"), timeout=20)
        # The star follows the favourites.
        app.find("push button", qevui.tr("Unfavorite"), under=line, timeout=20)

        app.press(app.find("page tab", qevui.tr("Favorite List")))
        favourites = app.find("list", qevui.tr("Favorite List"))
        row = app.find("list item", ip, under=favourites)
        app.press(app.find("push button", qevui.tr("Edit remark"), under=row))
        field = app.text_field(qevui.tr("Please enter remarks"))
        # The favourite has no remark yet: the field opens empty.
        if app.text(field) not in ("", qevui.tr("Please enter remarks")):
            raise qevui.JourneyError("the remark field opened with %r" % app.text(field))
        app.type_text(field, REMARK)
        qevui.wait_until(lambda: app.text(field) == REMARK, what="the typed remark")
        app.press(app.find("push button", qevui.tr("Confirm")))
        app.wait_hidden(field)

        # The row shows the new remark, in the same place of the list.
        row = app.find("list item", ip, under=favourites)
        app.find(None, REMARK, under=row, timeout=20)
        app.screenshot("ui-favorite-remark.png")


if __name__ == "__main__":
    main()
