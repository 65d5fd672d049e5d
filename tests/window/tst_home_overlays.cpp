// The home page's service messages, update notice, partner panel and
// batch-forward confirmation in the started window against the fake
// service: what each shows, its controls by pointer and keyboard, the
// reloads at every opening, hostile HTML from the service, the pictures
// from the cache, and an image of each for a person to look at.
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "common/config.h"
#include "store/local_storage.h"
#include "pages/home/controller/home_controller.h"
#include "utils/feedback_overlay.h"

#include <QQuickItem>
#include <QQuickWindow>

using qev::test::FakeReply;
using qev::test::FakeService;
using qev::test::ToastLog;
using qev::test::UrlCatcher;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;

// Each test sets the fake service's replies, flips a flag on the page controller as the
// application would, waits until the QML items appear, and then reads them by object name. The
// window, service and controller are shared by the whole run, so a test relies on init() for a
// known start and has to set or clear what it depends on. Functions ending in _data supply the
// rows for the test whose name they extend.
class TstHomeOverlays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one.
    void init();
    void messagesOverlay();
    void messagesByKeyboard();
    void escapeClosesTheTopmostPanel_data();
    void escapeClosesTheTopmostPanel();
    void hostileMessageRendersWithoutItsScript();
    void updateNotice();
    void forcedUpdateStays();
    void escapeLeavesAForcedUpdateOpen_data();
    void escapeLeavesAForcedUpdateOpen();
    void partnerPanel();
    void batchConfirmation();

private:
    QString text(const QString &objectName) const { return m_app.textOf(objectName); }
    // A missing item gives an invalid QColor, and two invalid colours compare equal, so wait for
    // an item to exist before comparing its colour.
    QColor colour(const QString &objectName) const
    {
        QQuickItem *item = m_app.item(objectName);
        return item ? item->property("color").value<QColor>() : QColor();
    }
    // Counts requests since init() last cleared the record. The cast to int lets QCOMPARE, which
    // needs one type on both sides, take plain literals.
    int received(const QString &path) { return int(m_app.service().received(path).size()); }
    // Presses Tab until the named item has the focus; false when it never does.
    bool tabTo(const QString &objectName);
    // Writes an image of the window under the given name; false when no image could be saved.
    bool save(const QString &name);
    QString servedPicture(const QString &path, int width, int height, const QString &caption, const QString &colour);

    WindowFixture m_app;
    // Borrowed from the fixture and null until initTestCase() has started the window.
    HomePageController *c = nullptr;
    // Collects the addresses the page hands to the browser. Tests compare the whole list, so an
    // address opened by mistake fails them too.
    UrlCatcher m_urls;
};

void TstHomeOverlays::initTestCase()
{
    // QVERIFY returns from this function on failure, so the controller is not fetched from a
    // window that did not start; Qt Test then skips the tests.
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstHomeOverlays::init()
{
    // The window is reset first and the request record cleared last, so requests already recorded
    // by then do not enter the counts a test compares. Replies go back to the defaults so that one
    // test's data does not reach the next.
    m_app.reset();
    m_urls.opened.clear();
    m_app.service().resetReplies();
    m_app.service().clearReceived();
}

bool TstHomeOverlays::tabTo(const QString &objectName)
{
    // The focus is looked at before each key press, so an item that already has it needs no Tab.
    // With 12 looks the item may be at most 11 presses away; the bound ends the search when the
    // focus cycles without meeting it.
    for (int i = 0; i < 12; ++i) {
        QQuickItem *focused = m_app.window()->activeFocusItem();
        if (focused && focused->objectName() == objectName)
            return true;
        QTest::keyClick(m_app.window(), Qt::Key_Tab);
    }
    return false;
}

bool TstHomeOverlays::save(const QString &name)
{
    // Parks the pointer in the last pixel of the 1200 by 720 window, so that no control is
    // pictured in its hovered look, then gives running transitions time to end.
    m_app.moveTo(QPoint(1199, 719));
    QTest::qWait(200);
    return !qev::test::saveWindowImage(m_app.window(), name).isEmpty();
}

QString TstHomeOverlays::servedPicture(const QString &path, int width, int height, const QString &caption,
                                       const QString &colour)
{
    // The returned address goes into the service's replies, so a picture has to be served before
    // the reply naming it is built.
    return m_app.service().servePng(path, FakeService::picture(width, height, caption, colour));
}

void TstHomeOverlays::messagesOverlay()
{
    const QString picture = servedPicture(QStringLiteral("/static/msg/tokyo.png"), 300, 90,
                                          QStringLiteral("Tokyo exits"), QStringLiteral("#4d79fa"));
    // Rows count from 0 while ids count from 1. Row 0 is complete, row 1 has nothing but an id and
    // must fall back to the default title and subtitle, and row 2 has no body.
    const Json messages = Json::array(
        {{{"id", 1}, {"title", "New locations in Japan and Korea for residential lines"},
          {"subtitle", "Tokyo, Osaka and Seoul"},
          {"describe", "<h3>New exits</h3><p>Lines in <b>Tokyo</b>, <i>Osaka</i> and Seoul are online. "
                       "See <a href=\"https://www.qev.example/locations\">the locations</a>.</p><img src=\"" +
                           picture.toStdString() + "\" width=\"300\" height=\"90\">"}},
         {{"id", 2}},
         {{"id", 3}, {"title", "Maintenance"}, {"subtitle", "Sunday 02:00"}}});
    m_app.service().setReply(QStringLiteral("/api/bulletin"), FakeReply::ok(messages));
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    // The controller outlives each test, so the list and the chosen body are emptied here; the
    // rows and the pane below can then come only from this reply.
    c->messageList()->clear();
    c->setSelectedMessageText(QString());

    // Every opening reloads the messages.
    c->setShowMessages(true);
    QTRY_COMPARE(received(QStringLiteral("/api/bulletin")), 1);
    // The request and the building of the cells are asynchronous. Waiting for the last of the
    // three rows means the direct checks that follow find the cells they name.
    QTRY_VERIFY(m_app.item(QStringLiteral("messageCell_2")));
    QCOMPARE(text(QStringLiteral("messageTitle")), QStringLiteral("My Message"));
    QCOMPARE(text(QStringLiteral("messageCellTitle_1")), QStringLiteral("Title"));
    QCOMPARE(text(QStringLiteral("messageCellSubtitle_1")), QStringLiteral("Subtitle"));
    QCOMPARE(text(QStringLiteral("messageCellSubtitle_0")), QStringLiteral("Tokyo, Osaka and Seoul"));
    QQuickItem *panel = m_app.item(QStringLiteral("messagePanel"));
    QCOMPARE(QSizeF(panel->width(), panel->height()), QSizeF(680, 445));
    // The panel is centred with integer division: x is (1200 - 680) / 2 = 260, and y is 275 / 2 =
    // 137, not 137.5.
    QCOMPARE(panel->mapToScene(QPointF(0, 0)), QPointF((1200 - 680) / 2, (720 - 445) / 2));
    // A read dot is recognised by having the panel's own colour, so this value stands for "read"
    // in the checks below. It holds for the light theme only, which is why the theme is switched
    // back before it is used again.
    const QColor background = colour(QStringLiteral("messagePanel"));
    QVERIFY(colour(QStringLiteral("messageDot_0")) != background);

    // A cell shows its body; its dot goes.
    QVERIFY(m_app.click(QStringLiteral("messageCell_0")));
    QCOMPARE(colour(QStringLiteral("messageDot_0")), background);
    QVERIFY(colour(QStringLiteral("messageDot_1")) != background);
    QVERIFY(text(QStringLiteral("messageBody")).contains(QLatin1String("<b>Tokyo</b>")));
    // The body's picture comes from the fake service, so the saved image waits a moment for it.
    QTest::qWait(300);
    QVERIFY(save(QStringLiteral("messages-light.png")));
    c->setIsDark(true);
    // Compared with the panel's present colour, not with the one kept above, because that was
    // taken in the light theme.
    QCOMPARE(colour(QStringLiteral("messageDot_0")), colour(QStringLiteral("messagePanel")));
    QVERIFY(save(QStringLiteral("messages-dark.png")));
    c->setIsDark(false);

    // The body's links go to the browser; the overlay stays.
    QQuickItem *body = m_app.item(QStringLiteral("messageBody"));
    // Emits the text item's signal directly, so the test does not depend on where the link lands
    // in the laid-out text.
    QMetaObject::invokeMethod(body, "linkActivated", Q_ARG(QString, QStringLiteral("https://www.qev.example/locations")));
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.qev.example/locations"))});
    QVERIFY(c->showMessages());

    // A message without a body shows an empty pane.
    QVERIFY(m_app.click(QStringLiteral("messageCell_1")));
    QCOMPARE(c->selectedMessageText(), QString());
    // Guards against the body of the message chosen before staying in the pane.
    QVERIFY(!text(QStringLiteral("messageBody")).contains(QLatin1String("Tokyo")));

    // One-Click Read clears every dot and leaves the pane.
    QVERIFY(m_app.click(QStringLiteral("messageCell_0")));
    QVERIFY(m_app.click(QStringLiteral("messageReadAll")));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(colour(QStringLiteral("messageDot_%1").arg(row)), background);
    QVERIFY(text(QStringLiteral("messageBody")).contains(QLatin1String("Tokyo")));

    // Closed and opened again: the read dots stay gone, a new message has
    // its dot, and the pane shows the body chosen last.
    QVERIFY(m_app.click(QStringLiteral("messageClose")));
    QVERIFY(!c->showMessages());
    QVERIFY(!m_app.item(QStringLiteral("messagePanel")));
    Json more = messages;
    // Put in front, the new message moves the old ones from rows 0 to 2 down to rows 1 to 3. The
    // read state has to follow the message and not its row, so afterwards only row 0 may have a
    // visible dot.
    more.insert(more.begin(), Json{{"id", 9}, {"title", "Spring offer"}, {"subtitle", "20% more IPs"}});
    m_app.service().setReply(QStringLiteral("/api/bulletin"), FakeReply::ok(more));
    c->setShowMessages(true);
    QTRY_COMPARE(received(QStringLiteral("/api/bulletin")), 2);
    // Row 3 exists only when all four messages are shown, so this waits for the new list and not
    // the three rows held from the first opening.
    QTRY_VERIFY(m_app.item(QStringLiteral("messageCell_3")));
    QVERIFY(colour(QStringLiteral("messageDot_0")) != background);
    for (int row = 1; row < 4; ++row)
        QCOMPARE(colour(QStringLiteral("messageDot_%1").arg(row)), background);
    QVERIFY(text(QStringLiteral("messageBody")).contains(QLatin1String("Tokyo")));
}

void TstHomeOverlays::messagesByKeyboard()
{
    // Sets no reply of its own: init() has restored the service's default messages, and the text
    // expected further down is the body of the second one.
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    c->messageList()->clear();
    c->setShowMessages(true);
    QTRY_VERIFY(m_app.item(QStringLiteral("messageCell_1")));
    // The focus moves into the overlay when it opens.
    QTRY_VERIFY(m_app.window()->activeFocusItem()
                && m_app.window()->activeFocusItem()->objectName() == QLatin1String("messageReadAll"));
    QVERIFY(tabTo(QStringLiteral("messageCell_0")));
    // Down moves the focus between cells without choosing one. Return then chooses row 1, and the
    // unread row 0 shows that having had the focus does not mark a message as read.
    QTest::keyClick(m_app.window(), Qt::Key_Down);
    QCOMPARE(m_app.window()->activeFocusItem()->objectName(), QStringLiteral("messageCell_1"));
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QCOMPARE(c->selectedMessageText(), QStringLiteral("<p>Maintenance finished.</p>"));
    QVERIFY(c->messageList()->at(1).isRead);
    QVERIFY(!c->messageList()->at(0).isRead);
    QVERIFY(tabTo(QStringLiteral("messageReadAll")));
    // Space is used here and Return on the close control, so both activating keys are covered.
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QVERIFY(c->messageList()->at(0).isRead);
    QVERIFY(tabTo(QStringLiteral("messageClose")));
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QVERIFY(!c->showMessages());
}

void TstHomeOverlays::escapeClosesTheTopmostPanel_data()
{
    // The panel open under the messages (the port-forward list) or over
    // them (the port-check tip), if any.
    QTest::addColumn<QString>("other");
    QTest::newRow("the messages alone") << "";
    QTest::newRow("the messages over the port-forward list") << "under";
    QTest::newRow("the port-check tip over the messages") << "over";
}

// Escape must close one panel per press, starting with the uppermost, and hand the focus to what
// lies beneath. The messages alone need one press; the rows with a second panel need two, with the
// state between them checked.
void TstHomeOverlays::escapeClosesTheTopmostPanel()
{
    QFETCH(QString, other);
    // True only when the focus is on something inside the panel: isAncestorOf() does not count the
    // panel itself. A missing panel or focus gives false, so the call can be polled while panels
    // open and close.
    const auto focusIn = [this](const QString &objectName) {
        QQuickItem *panel = m_app.item(objectName);
        QQuickItem *focused = m_app.window()->activeFocusItem();
        return panel && focused && panel->isAncestorOf(focused);
    };
    const auto focused = [this] {
        QQuickItem *item = m_app.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    if (other == u"under") {
        c->setShowPortForwardList(true);
        // The list must hold the focus before the messages cover it, since the test later expects
        // the focus to return there.
        QTRY_VERIFY(focusIn(QStringLiteral("portForwardListPanel")));
        c->setShowMessages(true);
    } else {
        // Opened by keyboard from the top bar.
        m_app.item(QStringLiteral("messagesButton"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_app.window(), Qt::Key_Return);
    }
    QTRY_VERIFY(c->showMessages());
    QTRY_VERIFY(focusIn(QStringLiteral("messagePanel")));
    if (other == u"over") {
        c->setShowTip(true);
        // Without this wait the Escape below could reach the messages while the tip is still
        // taking the focus.
        QTRY_VERIFY(focusIn(QStringLiteral("portCheckTip")));
    }

    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    if (other == u"over") {
        // The tip goes; the messages stay, with the keyboard.
        QTRY_VERIFY(!c->showTip());
        QVERIFY(c->showMessages());
        QTRY_VERIFY(focusIn(QStringLiteral("messagePanel")));
        QVERIFY(save(QStringLiteral("messages-after-escape-light.png")));
        // The second press, now that the tip is gone, is the one that closes the messages.
        QTest::keyClick(m_app.window(), Qt::Key_Escape);
    }
    QTRY_VERIFY(!c->showMessages());
    QTRY_VERIFY(!m_app.item(QStringLiteral("messagePanel")));
    if (other == u"under") {
        // The list under them stays, and has the keyboard again.
        QVERIFY(c->showPortForwardList());
        QTRY_VERIFY(focusIn(QStringLiteral("portForwardListPanel")));
        QTest::keyClick(m_app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!c->showPortForwardList());
    } else {
        QTRY_COMPARE(focused(), QStringLiteral("messagesButton"));
    }
}

void TstHomeOverlays::hostileMessageRendersWithoutItsScript()
{
    // One body with several kinds of unwanted content: an event attribute, a script element, a
    // script address in a link, a local file as picture, a frame and a style sheet. The harmless
    // words around them have to survive.
    const Json hostile = Json::array({{{"id", 5},
                                       {"title", "<b>Bold?</b>"},
                                       {"describe", "<p onclick=\"steal()\">Read <script>steal()</script>this"
                                                    "<a href=\"javascript:steal()\">now</a></p>"
                                                    "<img src=\"file:///etc/passwd\"><iframe src=\"https://x.example\">"
                                                    "</iframe><style>p{}</style>"}}});
    m_app.service().setReply(QStringLiteral("/api/bulletin"), FakeReply::ok(hostile));
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    c->setShowMessages(true);
    QTRY_COMPARE(c->messageList()->count(), 1);
    QTRY_VERIFY(m_app.item(QStringLiteral("messageCell_0")));
    // A title is plain text.
    QCOMPARE(text(QStringLiteral("messageCellTitle_0")), QStringLiteral("<b>Bold?</b>"));
    // Comparing the string is not enough: a rich text item would hold the same characters and
    // still draw them bold.
    QCOMPARE(m_app.item(QStringLiteral("messageCellTitle_0"))->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(m_app.click(QStringLiteral("messageCell_0")));
    // What the pane renders after the link style it puts first.
    const QString shown = text(QStringLiteral("messageBody")).section(QLatin1String("</style>"), 1).toLower();
    QVERIFY(shown.contains(QLatin1String("read")));
    // The word is passed as the failure message, so a failing run names what got through.
    for (const char *gone : {"script", "steal", "onclick", "javascript", "file:", "iframe", "style"})
        QVERIFY2(!shown.contains(QLatin1String(gone)), gone);
}

void TstHomeOverlays::updateNotice()
{
    UpdateModel update;
    // The flag is text, as the service sends it, and not a bool.
    update.force_update = QStringLiteral("false");
    update.down_url = QStringLiteral("https://down.qev.example/qev-2.4.0.dmg");
    update.desc = QStringLiteral("<p>Version 2.4.0</p><ul><li>Faster start of the local proxy core</li>"
                                 "<li>Favourites keep their remarks</li><li>Fixes in the today list</li></ul>"
                                 "<p onmouseover=\"x()\">Read the <a href=\"https://www.qev.example/news\">notes</a>."
                                 "<script>x()</script></p>");
    // The model is set before the notice is shown, so that the panel opens with these notes and
    // this address.
    c->setUpdateModel(update);
    c->setShowUpdate(true);
    QTRY_VERIFY(m_app.item(QStringLiteral("updatePanel")));
    QQuickItem *panel = m_app.item(QStringLiteral("updatePanel"));
    QCOMPARE(QSizeF(panel->width(), panel->height()), QSizeF(500, 240));
    QCOMPARE(text(QStringLiteral("updateHeading")), QStringLiteral("Time to update"));
    const QString notes = text(QStringLiteral("updateNotes"));
    QVERIFY(notes.contains(QLatin1String("Favourites keep their remarks")));
    // The notes go through cleaning as well: the script element and the event attribute must be
    // gone while the list items stay.
    QVERIFY(!notes.contains(QLatin1String("script")));
    QVERIFY(!notes.contains(QLatin1String("onmouseover")));
    QVERIFY(save(QStringLiteral("update-notice-light.png")));
    // The same light look in the dark theme.
    const QColor light = colour(QStringLiteral("updatePanel"));
    c->setIsDark(true);
    QCOMPARE(colour(QStringLiteral("updatePanel")), light);
    c->setIsDark(false);

    // "Remind me later" closes it; "Update and restart" closes it and opens
    // the download page; so does the close icon by keyboard.
    QVERIFY(m_app.click(QStringLiteral("updateLater")));
    QVERIFY(!c->showUpdate());
    // The list must be empty here, so that the single address found after "Update and restart" can
    // be put down to that button.
    QVERIFY(m_urls.opened.isEmpty());
    c->setShowUpdate(true);
    QTRY_VERIFY(m_app.item(QStringLiteral("updateNow")));
    QVERIFY(m_app.click(QStringLiteral("updateNow")));
    QVERIFY(!c->showUpdate());
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://down.qev.example/qev-2.4.0.dmg"))});
    c->setShowUpdate(true);
    QTRY_VERIFY(m_app.window()->activeFocusItem()
                && m_app.window()->activeFocusItem()->objectName() == QLatin1String("updateClose"));
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QVERIFY(!c->showUpdate());
    // Still the one address from "Update and restart": closing by keyboard opened nothing.
    QCOMPARE(m_urls.opened.size(), 1);
}

void TstHomeOverlays::forcedUpdateStays()
{
    UpdateModel update;
    update.force_update = QStringLiteral("true");
    update.down_url = QStringLiteral("https://down.qev.example/qev-3.0.0.dmg");
    update.desc = QStringLiteral("<p>Version 3.0.0 changes the way the service signs in.</p>"
                                 "<p>Please install it before you go on.</p>");
    c->setUpdateModel(update);
    c->setShowUpdate(true);
    QTRY_VERIFY(m_app.item(QStringLiteral("updatePanel")));
    c->setIsDark(true);
    QVERIFY(save(QStringLiteral("update-forced-dark.png")));

    // Created before the clicks so that it is there for the toasts they raise.
    ToastLog toasts;
    // Each of the three controls must leave the notice open and raise the same toast, which makes
    // three toasts. Only "updateNow" also opens the download page, which makes one address.
    for (const char *control : {"updateClose", "updateLater", "updateNow"}) {
        QVERIFY(m_app.click(QString::fromLatin1(control)));
        QVERIFY2(c->showUpdate(), control);
        // Takes the toast away, so that the next control is clicked with none left from the one
        // before.
        FeedbackOverlay::instance().dismiss();
    }
    QCOMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("Please update it before using")), 3);
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://down.qev.example/qev-3.0.0.dmg"))});
    // The page under it takes no clicks.
    QVERIFY(m_app.shows(QStringLiteral("panelVeil")));
    m_app.clickAt(QPoint(40, 40));
    QVERIFY(c->showUpdate());
}

void TstHomeOverlays::escapeLeavesAForcedUpdateOpen_data()
{
    QTest::addColumn<QString>("force");
    QTest::addColumn<bool>("forced");
    // Each way the service's text forces the update, and one that does not.
    QTest::newRow("true") << "true" << true;
    QTest::newRow("True with blanks") << "  True " << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("false") << "false" << false;
}

// Sends the flag through the service's reply and the start-up check instead of setting the model
// directly, so the reading of the text is tested too: "  True " must force the update despite its
// blanks and capital.
void TstHomeOverlays::escapeLeavesAForcedUpdateOpen()
{
    QFETCH(QString, force);
    QFETCH(bool, forced);
    const Json update{{"desc", "<p>Version 3.0.0</p>"},
                      {"down_url", "https://down.qev.example/qev-3.0.0.dmg"},
                      {"version", 9},
                      {"force_update", force.toStdString()}};
    m_app.service().setReply(QStringLiteral("/api/check_update"), FakeReply::ok(update));
    c->startup().checkUpdateRequest();
    QTRY_VERIFY(m_app.item(QStringLiteral("updatePanel")));
    QQuickItem *panel = m_app.item(QStringLiteral("updatePanel"));
    // The notice holds the keyboard.
    QTRY_VERIFY(m_app.window()->activeFocusItem() && panel->isAncestorOf(m_app.window()->activeFocusItem()));

    ToastLog toasts;
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    // A fixed wait, because a forced notice has to stay open: a polling check would succeed at
    // once, before a late close could show.
    QTest::qWait(200);
    QCOMPARE(c->showUpdate(), forced);
    QCOMPARE(m_app.item(QStringLiteral("updatePanel")) != nullptr, forced);
    QVERIFY(m_urls.opened.isEmpty());
    if (forced) {
        // Still usable by keyboard: the focus stays inside it.
        QVERIFY(m_app.window()->activeFocusItem() && panel->isAncestorOf(m_app.window()->activeFocusItem()));
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
    }
    // Escape cannot close a forced notice, so it is closed through the controller and does not
    // stay open into the next row.
    c->setShowUpdate(false);
}

void TstHomeOverlays::partnerPanel()
{
    const QString lab = servedPicture(QStringLiteral("/static/partner/lab.png"), 560, 110,
                                      QStringLiteral("Browser Lab"), QStringLiteral("#4d79fa"));
    const QString kit = servedPicture(QStringLiteral("/static/partner/kit.png"), 560, 110,
                                      QStringLiteral("Scrape Kit"), QStringLiteral("#2fb67c"));
    // The first two partners are complete. The third has a local file as picture and an empty
    // address, the fourth only an id and a name; both must be listed, but without a picture and
    // without opening anything.
    m_app.service().setReply(
        QStringLiteral("/api/get_partner_info"),
        FakeReply::ok(Json::array({{{"id", 1}, {"name", "Browser Lab"}, {"img", lab.toStdString()},
                                    {"jump_url", "https://lab.example"}},
                                   {{"id", 2}, {"name", "Scrape Kit"}, {"img", kit.toStdString()},
                                    {"jump_url", "https://kit.example"}},
                                   {{"id", 3}, {"name", "Local"}, {"img", "file:///etc/passwd"}, {"jump_url", ""}},
                                   {{"id", 4}, {"name", "No picture"}}})));
    // The list held is empty (the start-up's fetch found none): opening the
    // panel fetches it again.
    c->partnerList()->clear();
    c->setShowPartners(true);
    QTRY_COMPARE(c->partnerList()->count(), 4);
    QCOMPARE(received(QStringLiteral("/api/get_partner_info")), 1);
    QTRY_VERIFY(m_app.item(QStringLiteral("partnerItem_3")));
    // The pictures arrive after the cells exist, so their status is polled.
    QTRY_COMPARE(m_app.item(QStringLiteral("partnerItem_0"))->property("status").toInt(), 1);
    QTRY_COMPARE(m_app.item(QStringLiteral("partnerItem_1"))->property("status").toInt(), 1);
    // The local file address must not reach the picture item at all; its source is as empty as
    // that of the partner without a picture.
    QCOMPARE(m_app.item(QStringLiteral("partnerPicture_2"))->property("source").toUrl(), QUrl());
    QCOMPARE(m_app.item(QStringLiteral("partnerPicture_3"))->property("source").toUrl(), QUrl());
    QQuickItem *panel = m_app.item(QStringLiteral("homePartnerView"));
    // The panel covers the right half of the window, from x = 600 to 1200, over the full height of
    // 720.
    QCOMPARE(panel->mapToScene(QPointF(0, 0)), QPointF(600, 0));
    QCOMPARE(QSizeF(panel->width(), panel->height()), QSizeF(600, 720));
    QCOMPARE(text(QStringLiteral("partnerTitle")), QStringLiteral("Partner"));
    QVERIFY(save(QStringLiteral("partners-light.png")));

    QVERIFY(m_app.click(QStringLiteral("partnerItem_1")));
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://kit.example"))});
    QVERIFY(m_app.click(QStringLiteral("partnerItem_2")));
    QVERIFY(m_app.click(QStringLiteral("partnerItem_3")));
    // Still one address, the one from "Scrape Kit": the two partners without an address take the
    // click, open nothing and leave the panel showing.
    QCOMPARE(m_urls.opened.size(), 1);
    QVERIFY(c->showPartners());

    // Opened again, the pictures come from the cache; the list held is
    // not fetched again.
    QVERIFY(m_app.click(QStringLiteral("partnerClose")));
    QVERIFY(!c->showPartners());
    c->setShowPartners(true);
    QTRY_VERIFY(m_app.item(QStringLiteral("partnerItem_0")));
    QTRY_COMPARE(m_app.item(QStringLiteral("partnerItem_0"))->property("status").toInt(), 1);
    // Gives an unwanted second request time to arrive. The counts below cover both openings, since
    // the record is cleared only in init(), so 1 means the second opening asked for nothing.
    QTest::qWait(200);
    QCOMPARE(received(QStringLiteral("/static/partner/lab.png")), 1);
    QCOMPARE(received(QStringLiteral("/static/partner/kit.png")), 1);
    QCOMPARE(received(QStringLiteral("/api/get_partner_info")), 1);

    // By keyboard: the focus starts on the close icon, Tab reaches the pictures.
    QTRY_VERIFY(m_app.window()->activeFocusItem()
                && m_app.window()->activeFocusItem()->objectName() == QLatin1String("partnerClose"));
    QVERIFY(tabTo(QStringLiteral("partnerItem_0")));
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QCOMPARE(m_urls.opened.last(), QUrl(QStringLiteral("https://lab.example")));
}

void TstHomeOverlays::batchConfirmation()
{
    // The saved number of ports is the "100" expected in the confirmation and, after "Confirm", in
    // the request for lines. It is saved before the confirmation opens.
    config::saveBeginPort(QStringLiteral("40000"));
    config::savePortNum(QStringLiteral("100"));
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    // Loads the list from local storage, so the controller starts from what is stored there and
    // not from entries held in memory.
    c->portForwardList()->reset(local_storage::getPortForwardList());
    // Takes the user's route: the menu is shown for a line first, because forwardRange() is given
    // no line itself. Called three times, once for each way of leaving the confirmation.
    const auto openFromTheMenu = [this] {
        LineModel line;
        line.ip = QStringLiteral("203.0.113.9");
        line.sn = QStringLiteral("sn-1");
        IpMenuSource source;
        source.line = line;
        c->popups().showIpMenu(Qt::RightButton, true, QPointF(400, 300), 1, source);
        c->forwardRange();
    };
    openFromTheMenu();
    QTRY_VERIFY(m_app.item(QStringLiteral("batchPanel")));
    // Each showing reloads the messages.
    QTRY_COMPARE(received(QStringLiteral("/api/bulletin")), 1);
    QCOMPARE(text(QStringLiteral("batchCount")), QStringLiteral("100"));
    QCOMPARE(text(QStringLiteral("batchLine2")), QStringLiteral("consumed is"));
    QQuickItem *panel = m_app.item(QStringLiteral("batchPanel"));
    QCOMPARE(QSizeF(panel->width(), panel->height()), QSizeF(274, 180));
    c->setIsDark(true);
    QVERIFY(save(QStringLiteral("batch-confirm-dark.png")));
    c->setIsDark(false);

    QVERIFY(m_app.click(QStringLiteral("batchCancel")));
    QVERIFY(!c->showBatchForwardTip());
    openFromTheMenu();
    // The second showing brings the count to 2, which also tells it apart from the first.
    QTRY_COMPARE(received(QStringLiteral("/api/bulletin")), 2);
    QTRY_VERIFY(m_app.item(QStringLiteral("batchClose")));
    QVERIFY(m_app.click(QStringLiteral("batchClose")));
    QVERIFY(!c->showBatchForwardTip());
    // A short wait before checking for zero, so that a request sent by Cancel or by the close icon
    // would have arrived.
    QTest::qWait(100);
    QCOMPARE(received(QStringLiteral("/i/get_line_list")), 0);

    // "Confirm" by keyboard asks for as many lines as the range shown.
    openFromTheMenu();
    QTRY_VERIFY(m_app.window()->activeFocusItem()
                && m_app.window()->activeFocusItem()->objectName() == QLatin1String("batchClose"));
    QVERIFY(tabTo(QStringLiteral("batchConfirm")));
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QVERIFY(!c->showBatchForwardTip());
    QTRY_COMPARE(received(QStringLiteral("/i/get_line_list")), 1);
    // Ties the request to the saved setting: the number sent is the one the panel showed.
    QCOMPARE(m_app.service().received(QStringLiteral("/i/get_line_list")).first().field(QStringLiteral("num")),
             QStringLiteral("100"));
}

// Supplies the program's main function. The .moc file is included after it because a class with
// Q_OBJECT declared in a .cpp file needs its generated code compiled in the same file.
QEV_TEST_MAIN(TstHomeOverlays)
#include "tst_home_overlays.moc"
