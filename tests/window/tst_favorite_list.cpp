// The favourites page and the favourite remark editor in the started window:
// a line starred on the today list shows here, the rows' cells and fills,
// the star that removes a favourite, the remark editor opened from a row's
// pencil with its remark, saved in place or left, the header's columns
// sorted both ways, and an online favourite bound from its row's menu and
// carried by curl through the proxy core in process to a microsocks exit.
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "core_session.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "utils/public_methods.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using qev::test::FakeReply;
using qev::test::ToastLog;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;

namespace {

// The fake service files what it receives under the request path, so these strings serve both to
// count and read requests and to pick the call that a refusal set with setReply answers.
const QString kFetchPath = QStringLiteral("/api/fetch_collect_ips");
const QString kRemovePath = QStringLiteral("/api/del_collect_ip");
const QString kRemarkPath = QStringLiteral("/api/update_collect_ip");

FavoriteListModel favourite(const QString &ip, std::optional<QString> status, std::optional<QString> remark = {},
                            std::optional<QString> ping = QStringLiteral("47"),
                            std::optional<QString> isp = QStringLiteral("Comcast Cable"))
{
    FavoriteListModel f;
    f.ip = ip;
    f.sn = QStringLiteral("sn-") + ip;
    f.server = QStringLiteral("srv");
    f.country = QStringLiteral("US");
    f.state = QStringLiteral("NY");
    f.city = QStringLiteral("New York");
    f.postal = QStringLiteral("10001");
    f.bind_time = QStringLiteral("1700000000");
    f.status = std::move(status);
    f.remark = std::move(remark);
    f.ping = std::move(ping);
    f.isp = std::move(isp);
    return f;
}

// Drops zero width spaces (U+200B) from a cell's text, so that it can be compared with the plain
// value. The text is taken by value since QString::remove edits in place.
QString withoutBreaks(QString text) { return text.remove(QChar(0x200B)); }

// The IPs in the list's own order, which the sorting test reads as the result of a header click.
QStringList ipsOf(const GadgetListModel<FavoriteListModel> *list)
{
    QStringList ips;
    for (const FavoriteListModel &f : list->items())
        ips << f.ip;
    return ips;
}

} // namespace

class TstFavoriteList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void lineStarredOnTheTodayListShowsHere();
    void rowsShowTheirFavourites();
    void starRemovesWithoutAsking();
    void remarkEditorOpensWithTheRemarkAndSavesInPlace();
    void remarkEditorByKeyboard();
    void longListByPageKeys();
    void headerSortsEachColumnBothWays_data();
    void headerSortsEachColumnBothWays();
    void portMenuOffersPortsToOnlineFavouritesOnly();
    void onlineFavouriteBindsAndCarriesCurl();
    void windowImages();

private:
    QQuickItem *item(const QString &name) const { return m_app.item(name); }
    QString text(const QString &name) const { return withoutBreaks(m_app.textOf(name)); }
    bool shown(const QString &name) const { return m_app.shows(name); }
    bool click(const QString &name) { return m_app.clickWhenShown(name); }
    // The row's background is a separate item named after the row with "_box" added. A missing box
    // gives an invalid colour, which equals none of the expected fills, so the comparison fails
    // instead of reading through a null pointer.
    QColor fill(const QString &row) const
    {
        QQuickItem *box = item(row + QStringLiteral("_box"));
        return box ? box->property("color").value<QColor>() : QColor();
    }
    // Counts what the view shows, not what the controller's list holds; the two differ when signed
    // out. Without the view the answer is -1, so waiting for 0 rows cannot succeed merely because
    // the page is gone.
    int rowCount() const
    {
        QQuickItem *rows = item(QStringLiteral("favoriteRows"));
        return rows ? rows->property("count").toInt() : -1;
    }
    // Signed in to the fake's account, on the favourites tab.
    void openFavourites();
    // The favourites tab showing `list`.
    void showList(const QList<FavoriteListModel> &list);
    // The editor opened from row `row`'s pencil.
    void openEditor(int row);

    // One window serves every test here: it is started once, and init() puts its state back
    // between tests. The pointer below is taken from it after the start and is not owned by this
    // class.
    WindowFixture m_app;
    HomePageController *c = nullptr;
};

void TstFavoriteList::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
}

// Qt Test runs this before each test function and again before each data row. Without it, replies
// set to refuse, recorded requests, list entries and remark texts would carry over to the next
// run. The sort has to go too: the header test expects its first click to sort ascending.
void TstFavoriteList::init()
{
    m_app.reset();
    m_app.service().resetReplies();
    m_app.service().clearReceived();
    c->favoriteIpList()->clear();
    c->favoriteListSortViewModel()->clearSort();
    c->settingViewModel()->setRemarkController(QString());
    c->setNoteRemark(QString());
}

void TstFavoriteList::openFavourites()
{
    // The login is saved to the config before the window is switched to signed in, so that the
    // stored account and the one on show are the same.
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    c->ispProxyTopNavigationClick(1, false);
    // The number in a tab's name is the value ispTab() takes once it is chosen: 3 for the
    // favourites, 2 for the today list. The waits after it hold the test until the page's rows
    // view exists, as callers look it up at once.
    QVERIFY(click(QStringLiteral("listTypeTab_3")));
    QTRY_COMPARE(c->ispTab(), 3);
    QTRY_VERIFY(item(QStringLiteral("favoriteRows")));
}

// Puts the entries straight into the controller's list, without a request to the service. The page
// is opened first and the list replaced after, then the view's count is awaited and one more frame
// let through, so that cells can be read and clicked when this returns.
void TstFavoriteList::showList(const QList<FavoriteListModel> &list)
{
    openFavourites();
    c->favoriteIpList()->reset(list);
    QTRY_COMPARE(rowCount(), list.size());
    m_app.nextFrame();
}

// Opens the editor the way a user does, by a click on the pencil. It returns when the panel shows;
// keyboard focus may reach the field later, so a test that depends on it waits for that itself.
void TstFavoriteList::openEditor(int row)
{
    QVERIFY(click(QStringLiteral("favoriteRow_%1_pencil").arg(row)));
    QTRY_VERIFY(shown(QStringLiteral("notePanel")));
    m_app.nextFrame();
}

void TstFavoriteList::lineStarredOnTheTodayListShowsHere()
{
    openFavourites();
    // The page itself asks for nothing.
    QCOMPARE(m_app.service().received(kFetchPath).size(), 0);
    QVERIFY(click(QStringLiteral("listTypeTab_2")));
    QTRY_VERIFY(shown(QStringLiteral("todayRow_0_star")));
    // A copy taken before the click, so that the favourite is compared with the line as it was
    // when starred.
    const TodayListModel line = c->todayIpList()->at(0);
    // Set up ahead of the click, so that the toast it causes is in the log.
    ToastLog toasts;
    QVERIFY(click(QStringLiteral("todayRow_0_star")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("IP collection succeeded")), 1);
    QTRY_COMPARE(c->favoriteIpList()->count(), 1);
    // (A toast holds the pointer while it shows.)
    FeedbackOverlay::instance().dismiss();

    QVERIFY(click(QStringLiteral("listTypeTab_3")));
    QTRY_COMPARE(rowCount(), 1);
    m_app.nextFrame();
    const FavoriteListModel f = c->favoriteIpList()->at(0);
    QCOMPARE(text(QStringLiteral("favoriteRow_0_ip_text")), line.ip);
    // toInt() gives 0 for an empty or non-numeric text, which lies outside the range, so a cell
    // without a number fails here as well.
    const int ping = text(QStringLiteral("favoriteRow_0_ping_text")).toInt();
    QVERIFY2(ping >= 30 && ping <= 98, qPrintable(QString::number(ping)));
    QCOMPARE(text(QStringLiteral("favoriteRow_0_country_code")), line.country);
    QCOMPARE(text(QStringLiteral("favoriteRow_0_city_text")), line.city);
    QCOMPARE(text(QStringLiteral("favoriteRow_0_isp_text")), line.isp.value_or(QString()));
    QCOMPARE(text(QStringLiteral("favoriteRow_0_extractTime_text")), public_methods::extractTimeText(f.bind_time));
    // The comparison above uses the application's own formatter, and two empty texts would pass
    // it. An unusable bind time does give an empty text, so a real one is asked for separately.
    QVERIFY(!text(QStringLiteral("favoriteRow_0_extractTime_text")).isEmpty());
    // Under "BindPort": the postal code.
    QCOMPARE(text(QStringLiteral("favoriteRow_0_postal_text")), line.postal);
    QCOMPARE(text(QStringLiteral("favoriteRow_0_online_text")), QStringLiteral("Online"));
    QCOMPARE(text(QStringLiteral("favoriteRow_0_remark_text")), QString());
    // Starred on the today list too.
    QVERIFY(click(QStringLiteral("listTypeTab_2")));
    QTRY_COMPARE(item(QStringLiteral("todayRow_0_star"))->property("text").toString(), QStringLiteral("Unfavorite"));
}

void TstFavoriteList::rowsShowTheirFavourites()
{
    // The six rows are, from 0: online with a remark, "online" in lower case, an empty status, no
    // status, one without ping, ISP and a usable time, and one bound at the epoch. The last has
    // "0", which is a number and must show a time, unlike "not a time".
    FavoriteListModel noPingNoIsp = favourite(QStringLiteral("198.51.100.5"), QStringLiteral("Online"), {},
                                              std::nullopt, std::nullopt);
    noPingNoIsp.bind_time = QStringLiteral("not a time");
    FavoriteListModel epoch = favourite(QStringLiteral("198.51.100.6"), QStringLiteral("Online"), QStringLiteral("x"));
    epoch.bind_time = QStringLiteral("0");
    showList({favourite(QStringLiteral("198.51.100.1"), QStringLiteral("Online"), QStringLiteral("office")),
              favourite(QStringLiteral("198.51.100.2"), QStringLiteral("online")),
              favourite(QStringLiteral("198.51.100.3"), QString()),
              favourite(QStringLiteral("198.51.100.4"), std::nullopt),
              noPingNoIsp, epoch});

    // Only exactly "Online" is online: the others are red, the same fill
    // whatever their place; neighbouring online rows take turns.
    const QColor red = item(QStringLiteral("favoriteRow_1_box"))->property("color").value<QColor>();
    // Qt reads eight digits as alpha first: 0a is 10 of 255, about 4 per cent, over the same
    // ff3b30 that the word "offline" has at full strength.
    QCOMPARE(red, QColor(QStringLiteral("#0aff3b30")));
    for (int row : {2, 3})
        QCOMPARE(fill(QStringLiteral("favoriteRow_%1").arg(row)), red);
    // The two online fills follow the row's index, not a count of online rows. Rows 0 and 4 are
    // even and share one fill though no online row lies between them; row 5 is odd and gets the
    // other.
    QCOMPARE(fill(QStringLiteral("favoriteRow_0")), QColor(QStringLiteral("#7fe5ecf6")));
    QCOMPARE(fill(QStringLiteral("favoriteRow_4")), QColor(QStringLiteral("#7fe5ecf6")));
    QCOMPARE(fill(QStringLiteral("favoriteRow_5")), QColor(QStringLiteral("#7ff7f9fb")));
    for (int row : {1, 2, 3}) {
        const QString name = QStringLiteral("favoriteRow_%1_online_text").arg(row);
        QCOMPARE(text(name), QStringLiteral("offline"));
        QCOMPARE(item(name)->property("color").value<QColor>(), QColor(QStringLiteral("#ff3b30")));
    }
    QCOMPARE(item(QStringLiteral("favoriteRow_0_online_text"))->property("color").value<QColor>(),
             QColor(QStringLiteral("#1fb25a")));
    // The IP in full, the remark, "32" and an empty ISP for none, no time
    // for a bind time that is no number, the epoch in local time.
    QCOMPARE(text(QStringLiteral("favoriteRow_0_ip_text")), QStringLiteral("198.51.100.1"));
    QCOMPARE(text(QStringLiteral("favoriteRow_0_remark_text")), QStringLiteral("office"));
    QCOMPARE(text(QStringLiteral("favoriteRow_0_ping_text")), QStringLiteral("47"));
    QCOMPARE(text(QStringLiteral("favoriteRow_4_ping_text")), QStringLiteral("32"));
    QCOMPARE(text(QStringLiteral("favoriteRow_4_isp_text")), QString());
    QCOMPARE(text(QStringLiteral("favoriteRow_4_extractTime_text")), QString());
    // The expected text is made at run time, so the test holds in any time zone: the epoch reads
    // "01-01 00:00:00" in UTC but "12-31 19:00:00" in New York.
    QCOMPARE(text(QStringLiteral("favoriteRow_5_extractTime_text")),
             QDateTime::fromSecsSinceEpoch(0).toString(QStringLiteral("MM-dd HH:mm:ss")));
    // On the accessibility bus a row is named by its IP.
    QCOMPARE(item(QStringLiteral("favoriteRow_0"))->property("accessibleName").toString(),
             QStringLiteral("198.51.100.1"));
    // Its description reads the columns under their titles, in column order
    // (the postal code under "Bind Port", as it shows); what a row lacks is
    // left out.
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("favoriteRow_0")),
             QStringLiteral("ProxyIP: 198.51.100.1, Ping: 47, Country: US, City: New York, ISP: Comcast Cable, "
                            "Extract Time: %1, Bind Port: 10001, Online: Online, Remark: office")
                 .arg(text(QStringLiteral("favoriteRow_0_extractTime_text"))));
    // This row has no ISP, no readable time and no remark, so those three titles are absent. Ping
    // stays, because the cell shows 32 in place of a missing value.
    QCOMPARE(m_app.accessibleDescription(QStringLiteral("favoriteRow_4")),
             QStringLiteral("ProxyIP: 198.51.100.5, Ping: 32, Country: US, City: New York, Bind Port: 10001, "
                            "Online: Online"));

    // Signed out: no rows, whatever the list holds.
    c->setIsLogin(false);
    QTRY_COMPARE(rowCount(), 0);
    QCOMPARE(c->favoriteIpList()->count(), 6);
}

void TstFavoriteList::starRemovesWithoutAsking()
{
    openFavourites();
    qev::test::FakeService &fake = m_app.service();
    // Two of the fake's lines made favourites on the service.
    for (const char *ip : {"198.51.100.10", "198.51.100.11"})
        c->NewFavoerite(QString::fromLatin1(ip), QStringLiteral("sn"));
    // Each favourite added leads to one fetch of the list. Waiting for both fetches, then for both
    // entries and rows, leaves the list settled before a star is clicked.
    QTRY_COMPARE(fake.received(kFetchPath).size(), 2);
    QTRY_COMPARE(c->favoriteIpList()->count(), 2);
    QTRY_COMPARE(rowCount(), 2);
    FeedbackOverlay::instance().dismiss();
    // Copied, because the entry is gone from the list by the time its IP and serial are compared
    // with the request.
    const FavoriteListModel first = c->favoriteIpList()->at(0);

    // No question first: the request, the toast and the list without it.
    ToastLog toasts;
    fake.clearReceived();
    QVERIFY(click(QStringLiteral("favoriteRow_0_star")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Unfavorite succeeded")), 1);
    QCOMPARE(DialogStack::instance().topName(), QString());
    const QList<qev::test::ReceivedRequest> sent = fake.received(kRemovePath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].field(QStringLiteral("ip")), first.ip);
    QCOMPARE(sent[0].field(QStringLiteral("sn")), first.sn);
    QTRY_COMPARE(rowCount(), 1);
    QVERIFY(!ipsOf(c->favoriteIpList()).contains(first.ip));
    FeedbackOverlay::instance().dismiss();

    // A refusal: the error toast, and the favourite stays.
    fake.setReply(kRemovePath, FakeReply::envelope(1, QStringLiteral("Not now")));
    QVERIFY(click(QStringLiteral("favoriteRow_0_star")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Not now")), 1);
    // There is no event to wait for when something must not happen, so a short pause gives a
    // wrongly removed row time to disappear before the counts are read.
    QTest::qWait(50);
    QCOMPARE(c->favoriteIpList()->count(), 1);
    QCOMPARE(rowCount(), 1);
}

void TstFavoriteList::remarkEditorOpensWithTheRemarkAndSavesInPlace()
{
    // Row 1 differs from its neighbours in status, remark, ping and ISP, so a save that rebuilt
    // the entry from defaults or hit the wrong row would show. The list stays constant and
    // supplies the expected IPs and serials throughout.
    const QList<FavoriteListModel> list{
        favourite(QStringLiteral("198.51.100.1"), QStringLiteral("Online")),
        favourite(QStringLiteral("198.51.100.2"), QStringLiteral("Offline"), QStringLiteral("old"),
                  QStringLiteral("61"), QStringLiteral("Deutsche Telekom AG")),
        favourite(QStringLiteral("198.51.100.3"), QStringLiteral("Online"))};
    showList(list);
    qev::test::FakeService &fake = m_app.service();
    ToastLog toasts;

    // Opened with the row's remark in the field and the row in the holders.
    openEditor(1);
    QCOMPARE(item(QStringLiteral("noteField"))->property("text").toString(), QStringLiteral("old"));
    QCOMPARE(c->noteRemark(), QStringLiteral("old"));
    QCOMPARE((QStringList{c->noteIp(), c->noteSn(), c->noteServer(), c->noteCountry(), c->noteState(), c->noteCity(),
                          c->notePostal(), c->noteBindTime()}),
             (QStringList{list[1].ip, list[1].sn, list[1].server, list[1].country, list[1].state, list[1].city,
                          list[1].postal, list[1].bind_time}));
    QTRY_VERIFY(item(QStringLiteral("noteField"))->hasActiveFocus());

    // Typing, then Cancel: nothing sent, the remark kept; the next opening
    // shows the remark again, not what was typed.
    m_app.typeText(QStringLiteral(" desk"));
    // Typing reaches noteRemark at once, before any confirmation, and goes in at the end of the
    // text: "old" becomes "old desk". Reopening therefore has to fill the field from the row
    // again.
    QCOMPARE(c->noteRemark(), QStringLiteral("old desk"));
    QVERIFY(click(QStringLiteral("noteCancel")));
    QTRY_VERIFY(!c->showNote());
    QVERIFY(!shown(QStringLiteral("notePanel")));
    openEditor(1);
    QCOMPARE(item(QStringLiteral("noteField"))->property("text").toString(), QStringLiteral("old"));
    // The second way out of the editor. The request count below covers both this and Cancel.
    QVERIFY(click(QStringLiteral("noteClose")));
    QTRY_VERIFY(!c->showNote());
    QCOMPARE(fake.received(kRemarkPath).size(), 0);
    QCOMPARE(text(QStringLiteral("favoriteRow_1_remark_text")), QStringLiteral("old"));

    // Saves: the same remark untouched, a new one typed into an empty
    // field, an emptied field.  Each entry keeps its place, state, ping and
    // ISP; only its remark changes.
    struct Save
    {
        // One round of saving: the row to open, the text the field must show first, whether to
        // empty it, what to type, and the remark expected in the request and afterwards in the
        // list.
        int row;
        QString shownFirst;
        bool clear;
        QString typed;
        QString sent;
    };
    // The rounds build on one another: row 1 is saved unchanged as "old", row 0 goes from nothing
    // to "office", then row 1 is opened again, still with "old", and emptied.
    const QList<Save> saves{{1, QStringLiteral("old"), false, {}, QStringLiteral("old")},
                            {0, QString(), false, QStringLiteral("office"), QStringLiteral("office")},
                            {1, QStringLiteral("old"), true, {}, QString()}};
    for (const Save &save : saves) {
        openEditor(save.row);
        QCOMPARE(item(QStringLiteral("noteField"))->property("text").toString(), save.shownFirst);
        // Key presses go to whichever item has the focus, so the field must have it before
        // anything is selected or typed.
        QTRY_VERIFY(item(QStringLiteral("noteField"))->hasActiveFocus());
        if (save.clear) {
            QTest::keyClick(m_app.window(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(m_app.window(), Qt::Key_Backspace);
        }
        m_app.typeText(save.typed);
        // Requests add up over the rounds, so each round expects one more than it started with and
        // reads the last one.
        const int before = fake.received(kRemarkPath).size();
        // Taken afresh in each round, since earlier saves have already changed remarks in the
        // list.
        const QList<FavoriteListModel> shownBefore = c->favoriteIpList()->items();
        QVERIFY(click(QStringLiteral("noteConfirm")));
        // Checked without waiting: the editor closes within the click itself and does not stay
        // open for the service's answer.
        QVERIFY(!c->showNote());
        QTRY_COMPARE(fake.received(kRemarkPath).size(), before + 1);
        const qev::test::ReceivedRequest sent = fake.received(kRemarkPath).constLast();
        QCOMPARE(sent.field(QStringLiteral("ip")), list[save.row].ip);
        QCOMPARE(sent.field(QStringLiteral("sn")), list[save.row].sn);
        QCOMPARE(sent.field(QStringLiteral("remark")), save.sent);
        // An emptied remark is kept as an optional holding an empty text. That is not equal to
        // std::nullopt, which is what a favourite without a remark starts with.
        QTRY_COMPARE(c->favoriteIpList()->at(save.row).remark, std::optional<QString>(save.sent));
        QList<FavoriteListModel> expected = shownBefore;
        expected[save.row].remark = save.sent;
        QCOMPARE(c->favoriteIpList()->items(), expected);
        QTRY_COMPARE(text(QStringLiteral("favoriteRow_%1_remark_text").arg(save.row)), save.sent);
        // The next round begins with a click on a row, so the loading overlay has to be gone
        // first.
        QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    }
    QCOMPARE(text(QStringLiteral("favoriteRow_1_online_text")), QStringLiteral("offline"));
    QCOMPARE(text(QStringLiteral("favoriteRow_1_isp_text")), QStringLiteral("Deutsche Telekom AG"));
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);

    // A refused save says why; the remark stays as it was.
    fake.setReply(kRemarkPath, FakeReply::envelope(1, QStringLiteral("Remark refused")));
    openEditor(0);
    m_app.typeText(QStringLiteral(" 2"));
    QVERIFY(click(QStringLiteral("noteConfirm")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Remark refused")), 1);
    // The field would have held "office 2"; "office" is what the second round above had saved.
    QCOMPARE(c->favoriteIpList()->at(0).remark, std::optional<QString>(QStringLiteral("office")));
}

void TstFavoriteList::remarkEditorByKeyboard()
{
    showList({favourite(QStringLiteral("198.51.100.1"), QStringLiteral("Online"), QStringLiteral("a"))});
    // From the list, Tab reaches the row's star and then its pencil.
    item(QStringLiteral("favoriteRows"))->forceActiveFocus(Qt::TabFocusReason);
    QStringList reached;
    // Stops as soon as the pencil has the focus, so that Space then presses it. Six presses are
    // the limit, which ends the loop if Tab never gets there.
    for (int i = 0; i < 6 && !reached.contains(QStringLiteral("favoriteRow_0_pencil")); ++i) {
        QTest::keyClick(m_app.window(), Qt::Key_Tab);
        QQuickItem *focused = m_app.window()->activeFocusItem();
        reached << (focused ? focused->objectName() : QString());
    }
    // indexOf gives -1 for a name not reached. The first test is needed because -1 would count as
    // being before the pencil; a missing pencil fails the second, as no index is below -1.
    QVERIFY2(reached.indexOf(QStringLiteral("favoriteRow_0_star")) >= 0
                 && reached.indexOf(QStringLiteral("favoriteRow_0_star"))
                        < reached.indexOf(QStringLiteral("favoriteRow_0_pencil")),
             qPrintable(reached.join(u' ')));
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QTRY_VERIFY(shown(QStringLiteral("notePanel")));
    QTRY_VERIFY(item(QStringLiteral("noteField"))->hasActiveFocus());
    // Tab goes round the editor's controls and stays in it.
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(m_app.window(), Qt::Key_Tab);
        QQuickItem *focused = m_app.window()->activeFocusItem();
        order << (focused ? focused->objectName() : QString());
    }
    // Focus starts in the field, so four presses pass the three buttons and come back to it. A
    // fifth name, or an empty one, would mean focus had left the editor.
    QCOMPARE(order, (QStringList{"noteConfirm", "noteCancel", "noteClose", "noteField"}));
    // End places the caret behind the "a", so the typed letter gives "ab" wherever the caret stood
    // after Tab brought focus back. One more Tab then lands on noteConfirm, the first stop in the
    // order above.
    QTest::keyClick(m_app.window(), Qt::Key_End);
    m_app.typeText(QStringLiteral("b"));
    QTest::keyClick(m_app.window(), Qt::Key_Tab);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QTRY_VERIFY(!c->showNote());
    QTRY_COMPARE(c->favoriteIpList()->at(0).remark, std::optional<QString>(QStringLiteral("ab")));
}

void TstFavoriteList::longListByPageKeys()
{
    QList<FavoriteListModel> list;
    for (int i = 0; i < 120; ++i)
        list << favourite(QStringLiteral("198.51.%1.%2").arg(i / 100).arg(i % 100 + 1), QStringLiteral("Online"));
    showList(list);
    // The walk returns an empty text when it went well and otherwise what went wrong, which
    // becomes the failure message.
    const QString walk = m_app.walkByPageKeys(QStringLiteral("favoriteRows"));
    QVERIFY2(walk.isEmpty(), qPrintable(walk));
}

void TstFavoriteList::headerSortsEachColumnBothWays_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("ascending");
    QTest::addColumn<QString>("descending");
    // Entries by the first part of their IP, in the order of the table
    // below; ties keep their order.
    QTest::newRow("ProxyIP") << "favoriteHeader_ip" << "1,2,3" << "3,2,1";
    // The pings are 50, 40 and none. With none taken as 32, ascending is 32, 40, 50, which is
    // entries 3, 2, 1.
    QTest::newRow("Ping, none as 32") << "favoriteHeader_ping" << "3,2,1" << "1,2,3";
    QTest::newRow("Country") << "favoriteHeader_country" << "2,3,1" << "1,3,2";
    QTest::newRow("City") << "favoriteHeader_city" << "3,2,1" << "1,2,3";
    QTest::newRow("ISP") << "favoriteHeader_isp" << "3,1,2" << "2,1,3";
    // The times are 1000, 999 and 2000. As numbers 999 comes first, giving 2,1,3; compared as
    // text, "999" would come last and the order would be 1,3,2.
    QTest::newRow("Extract Time as a number") << "favoriteHeader_extractTime" << "2,1,3" << "3,1,2";
    // Postal codes compare as text, digits before letters: "10115", "73301", "EC1A".
    QTest::newRow("BindPort: the postal code") << "favoriteHeader_bindPort" << "3,1,2" << "2,1,3";
    // Entries 1 and 3 are both "Online". Descending keeps 1 ahead of 3, so the result is 1,3,2 and
    // not the ascending order reversed, which would be 3,1,2.
    QTest::newRow("Online: the status") << "favoriteHeader_online" << "2,1,3" << "1,3,2";
}

void TstFavoriteList::headerSortsEachColumnBothWays()
{
    QFETCH(QString, cell);
    const auto entry = [](const char *ip, const char *status, std::optional<QString> ping, const char *country,
                          const char *city, const char *isp, const char *bindTime, const char *postal) {
        FavoriteListModel f = favourite(QString::fromLatin1(ip), QString::fromLatin1(status), {}, ping,
                                        QString::fromLatin1(isp));
        f.country = QString::fromLatin1(country);
        f.city = QString::fromLatin1(city);
        f.bind_time = QString::fromLatin1(bindTime);
        f.postal = QString::fromLatin1(postal);
        return f;
    };
    showList({entry("1.0.0.1", "Online", QStringLiteral("50"), "US", "London", "Comcast", "1000", "73301"),
              entry("2.0.0.1", "Offline", QStringLiteral("40"), "DE", "Berlin", "Telekom", "999", "EC1A"),
              entry("3.0.0.1", "Online", std::nullopt, "GB", "Austin", "BT", "2000", "10115")});
    const auto order = [this] {
        QStringList firsts;
        for (const QString &ip : ipsOf(c->favoriteIpList()))
            firsts << ip.section(u'.', 0, 0);
        return firsts.join(u',');
    };
    QVERIFY(click(cell));
    // The list itself is sorted by the time the click returns, so its order is compared at once.
    // The view may catch up later, hence the wait for the first row's text.
    QTEST(order(), "ascending");
    QTRY_COMPARE(text(QStringLiteral("favoriteRow_0_ip_text")), c->favoriteIpList()->at(0).ip);
    QVERIFY(click(cell));
    QTEST(order(), "descending");
    QTRY_COMPARE(text(QStringLiteral("favoriteRow_0_ip_text")), c->favoriteIpList()->at(0).ip);
}

void TstFavoriteList::portMenuOffersPortsToOnlineFavouritesOnly()
{
    showList({favourite(QStringLiteral("198.51.100.1"), QStringLiteral("Online")),
              favourite(QStringLiteral("198.51.100.2"), QStringLiteral("ONLINE"))});
    // A primary click opens nothing.
    QVERIFY(m_app.click(QStringLiteral("favoriteRow_0_ping")));
    QTest::qWait(50);
    QVERIFY(!c->ipMenuOpen());
    // The menu opens for both rows, but only the first has an entry in it: "ONLINE" does not count
    // as online.
    for (int row : {0, 1}) {
        QTest::mouseClick(m_app.window(), Qt::RightButton, {},
                          m_app.centreOf(QStringLiteral("favoriteRow_%1_ping").arg(row)));
        QTRY_VERIFY(c->ipMenuOpen());
        QCOMPARE(c->ipMenuHasEntry(), row == 0);
        // Closed and awaited before the next row, as otherwise ipMenuOpen() would still be true
        // from this one and prove nothing about the second click.
        c->closeIpMenu();
        QTRY_VERIFY(!c->ipMenuOpen());
    }
}

void TstFavoriteList::onlineFavouriteBindsAndCarriesCurl()
{
    qev::test::CoreSession core(m_app, 4);
    QVERIFY(core.start());
    openFavourites();
    // One of the fake's lines, which lead to the exit, made a favourite.
    c->NewFavoerite(QStringLiteral("198.51.100.12"), QStringLiteral("sn"));
    QTRY_COMPARE(rowCount(), 1);
    FeedbackOverlay::instance().dismiss();
    m_app.nextFrame();

    ToastLog toasts;
    QTest::mouseClick(m_app.window(), Qt::RightButton, {}, m_app.centreOf(QStringLiteral("favoriteRow_0_ping")));
    QTRY_VERIFY(c->ipMenuOpen());
    QVERIFY(click(QStringLiteral("portMenuForwardRow")));
    // A menu item is named by its port number, so a range beginning at 20000 would make this
    // portMenuItem_20002. The same text later finds the entry in the port table.
    const QString port = QString::number(core.begin + 2);
    QVERIFY(click(QStringLiteral("portMenuItem_") + port));
    // Given ten seconds, more than the usual wait of the QTRY macros, because the toast comes only
    // once the bind has gone through.
    QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Success, QStringLiteral("Extract Ip Success")), 1, 10000);
    QTRY_VERIFY(!FeedbackOverlay::instance().loading());
    FeedbackOverlay::instance().dismiss();

    // The request enters at the chosen local port and must come out at the test's own target. The
    // exact body shows that the target answered, which the success toast alone would not.
    const coretest::ProcessResult curl =
        coretest::curlThrough(port.toUShort(), core.target.url(QStringLiteral("/hello")));
    QCOMPARE(curl.exitCode, 0);
    QCOMPARE(curl.out, QByteArray("hello from target"));
    // Recorded in the port table as a favourite's binding.
    const QList<PortForwardModel> &table = c->portForwardList()->items();
    const auto bound = std::find_if(table.cbegin(), table.cend(), [&](const PortForwardModel &p) {
        return p.port == port;
    });
    QVERIFY(bound != table.cend());
    QCOMPARE(bound->type, 3);
    QCOMPARE(bound->bindIP, std::optional<QString>(QStringLiteral("198.51.100.12")));
    core.stop();
}

void TstFavoriteList::windowImages()
{
    // Age is in minutes and sets two values: the bind time is that far before now, and the ping is
    // 30 plus the age modulo 60, so 12 gives 42 and 610 gives 40. An empty remark becomes no
    // remark at all.
    const auto entry = [](const char *ip, const char *status, const char *remark, const char *country,
                          const char *city, const char *isp, const char *postal, qint64 age) {
        FavoriteListModel f = favourite(QString::fromLatin1(ip), QString::fromLatin1(status),
                                        *remark ? std::optional(QString::fromUtf8(remark)) : std::nullopt,
                                        QString::number(30 + age % 60), QString::fromLatin1(isp));
        f.country = QString::fromLatin1(country);
        f.city = QString::fromLatin1(city);
        f.postal = QString::fromLatin1(postal);
        f.bind_time = QString::number(QDateTime::currentSecsSinceEpoch() - age * 60);
        return f;
    };
    showList({entry("203.0.113.7", "Online", "Office desktop", "US", "Austin", "Comcast Cable", "73301", 12),
              entry("198.51.100.23", "Online", "", "GB", "London", "BT", "EC1A", 47),
              entry("192.0.2.41", "Offline", "Old shop account", "DE", "Berlin", "Deutsche Telekom AG", "10115", 95),
              entry("203.0.113.88", "Online", "Tokyo tests", "JP", "Shinjuku", "NTT", "160-0022", 180),
              entry("198.51.100.5", "Online", "", "CA", "Toronto", "Rogers", "M5H", 260),
              entry("192.0.2.77", "Offline", "", "FR", "Paris", "Orange", "75001", 400),
              entry("203.0.113.19", "Online", "Streaming box in the living room", "US", "Los Angeles",
                    "Charter Communications", "90001", 610)});
    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("favourites"), 1));

    QTRY_COMPARE(rowCount(), 7);
    for (const bool dark : {false, true}) {
        c->setIsDark(dark);
        openEditor(0);
        // The pointer is still where it clicked the pencil; moving it to empty ground keeps hover
        // effects out of the picture.
        m_app.moveTo(WindowFixture::emptyGround());
        QTest::qWait(100);
        // An empty result means that no image was saved, which fails the test.
        QVERIFY(!qev::test::saveWindowImage(m_app.window(), dark ? QStringLiteral("remark-editor-dark.png")
                                                                 : QStringLiteral("remark-editor-light.png"))
                     .isEmpty());
        QVERIFY(click(QStringLiteral("noteCancel")));
        QTRY_VERIFY(!c->showNote());
    }
    c->setIsDark(false);
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QEV_TEST_MAIN(TstFavoriteList)
#include "tst_favorite_list.moc"
