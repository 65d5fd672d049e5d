// The port context menu of the list rows and the port menu it opens, in the
// started window: where they open, which rows they show, what a click on
// each row reaches, and how a press outside closes them.  A second fake
// stands in for the local proxy core, so that a chosen port is seen arriving
// at the core and coming back as used.
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "common/macro.h"
#include "pages/home/controller/home_controller.h"
#include "utils/crypto_utils.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>

#include <algorithm>

using qev::test::FakeReply;
using qev::test::FakeService;
using qev::test::WindowFixture;
using Json = nlohmann::ordered_json;

namespace {

// Requests to this path arrive at m_core, the fake of the local core, while those to the balance
// path below arrive at the window's own service, so each has to be counted on its own fake.
const QString kBindPath = QStringLiteral("/api/set_port_session");
const QString kIpBalancePath = QStringLiteral("/api/get_ip_balance");
const QString kLinePath = QStringLiteral("/i/get_line_list");

// The sample rows each have their own IP, taken from the ranges reserved for documentation, so a
// binding seen at the core can be traced to the row it came from.
LineModel proxyLine()
{
    LineModel line;
    line.ip = QStringLiteral("203.0.113.7");
    line.sn = QStringLiteral("sn-line-7");
    line.server = QStringLiteral("server-7");
    line.country = QStringLiteral("US");
    line.state = QStringLiteral("TX");
    line.city = QStringLiteral("Austin");
    return line;
}

// The time is taken anew on each call, so two of these rows may differ in it. Comparisons should
// use the fixed fields, as choosingAPortBindsItInTheCore() does with the IP.
TodayListModel todayLine()
{
    return TodayListModel(QStringLiteral("sn-today-8"), QStringLiteral("server-8"), QStringLiteral("203.0.113.8"),
                          QString::number(QDateTime::currentSecsSinceEpoch()), QStringLiteral("GB"),
                          QStringLiteral("England"), QStringLiteral("Greater London"), QStringLiteral("E1"));
}

// The status decides what the context menu offers: "Online" gives the forward entry, "Offline"
// leaves the menu empty.
FavoriteListModel favourite(const QString &status)
{
    FavoriteListModel f;
    f.ip = QStringLiteral("203.0.113.9");
    f.sn = QStringLiteral("sn-fav-9");
    f.server = QStringLiteral("server-9");
    f.country = QStringLiteral("DE");
    f.city = QStringLiteral("Berlin");
    f.status = status;
    return f;
}

StaticIPModel staticIp()
{
    StaticIPModel s;
    s.ip = QStringLiteral("198.51.100.4");
    s.region = QStringLiteral("US-Texas");
    return s;
}

// The row a menu is opened for, by name, with the row kind its view passes.
std::pair<IpMenuSource, int> rowOf(const QString &kind)
{
    // Just one member of the source is filled, the one that belongs to the kind. A kind that is
    // not in the list below leaves it empty, so a misspelt name in a data row shows as a menu
    // without its rows.
    IpMenuSource source;
    if (kind == QLatin1String("line"))
        source.line = proxyLine();
    else if (kind == QLatin1String("today"))
        source.today = todayLine();
    else if (kind == QLatin1String("favourite online"))
        source.favorite = favourite(QStringLiteral("Online"));
    else if (kind == QLatin1String("favourite offline"))
        source.favorite = favourite(QStringLiteral("Offline"));
    else if (kind == QLatin1String("static"))
        source.staticIp = staticIp();
    // Static IPs are passed as row kind 2, the rows of the other lists as 1.
    return {source, kind == QLatin1String("static") ? 2 : 1};
}

} // namespace

// Most cases follow the same path: open() asks the controller for a menu, drawn() waits until the
// popup is on screen, and the helpers below then read places, texts and focus from the live
// window. The port table, the replies and the open menu are shared by the cases, and init() puts
// them back before each one.
class TstPortMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void contextMenuRows_data();
    void contextMenuRows();
    void menusStayInsideTheWindow_data();
    void menusStayInsideTheWindow();
    void portMenuListsThePortTable();
    void pressesOutsideCloseOneMenuAtATime();
    void popupFollowsTheHolder();
    void keysMoveThroughTheMenus();
    void choosingAPortBindsItInTheCore();
    void rangeRowOpensTheBatchConfirmation();
    void nothingStartsUnderTheLoadingIndicator_data();
    void nothingStartsUnderTheLoadingIndicator();
    void windowImages();

private:
    void open(const QString &kind, QPointF at);
    QObject *popup(const char *name) const;
    // A popup that is not found counts as not shown. This looks only at the present moment, so
    // after an action that takes effect later it belongs inside QTRY_VERIFY.
    bool shown(const char *name) const { return popup(name) && popup(name)->property("visible").toBool(); }
    // Waits until the popup shows, then for a frame, so that its rows are
    // laid out where they stand.
    bool drawn(const char *name) const
    {
        // Polls while the event loop keeps running, for up to 5000 ms as adjusted by scaled(), and
        // returns as soon as the popup is visible.
        if (!QTest::qWaitFor([&] { return shown(name); }, qev::test::scaled(5000)))
            return false;
        m_app.nextFrame();
        return true;
    }
    // Where a popup's box lies in the window.
    QRectF boxOf(const char *name) const;
    QRectF sceneRect(const QString &objectName) const;
    // isVisible() also takes the parents into account, so a row inside a hidden popup is not
    // visible. An item that is not found counts as not visible either.
    bool visible(const QString &objectName) const
    {
        QQuickItem *item = m_app.item(objectName);
        return item && item->isVisible();
    }
    // An item that is not found counts as truncated, so a check for text shown in full cannot pass
    // because the text is not there.
    bool truncated(const QString &objectName) const
    {
        QQuickItem *item = m_app.item(objectName);
        return !item || item->property("truncated").toBool();
    }
    QString text(const QString &objectName) const
    {
        QQuickItem *item = m_app.item(objectName);
        // The placeholder carries the name looked for, so a failed comparison prints which item
        // was not found instead of an empty string.
        return item ? item->property("text").toString() : QStringLiteral("<no item %1>").arg(objectName);
    }

    // Gives the object name of the item that receives the keys, or an empty string when nothing
    // has the focus or the item has no name.
    QString focused() const
    {
        QQuickItem *item = m_app.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    void acceptBindings();

    WindowFixture m_app;
    FakeService m_core;
    HomePageController *c = nullptr;
};

void TstPortMenu::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
    QVERIFY(m_core.listen());
    // The port is known only once the fake listens, so the setting is written after listen(). It
    // directs the application's core requests to m_core.
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), m_core.port());
}

// Runs before each case and each data row. It also closes a menu that an earlier case left open
// when one of its checks failed.
void TstPortMenu::init()
{
    m_app.reset();
    c->closeIpMenu();
    c->setLocalAddress(QStringLiteral("127.0.0.1"));
    // The stored table is emptied first and the list model is then filled from it. In the other
    // order the model would keep showing the ports of the case before.
    local_storage::freePortForwardList();
    c->portForwardList()->reset(local_storage::getPortForwardList());
    m_core.resetReplies();
    // The cases compare exact numbers of received requests, so the count has to begin at zero.
    m_core.clearReceived();
}

// Lets the core accept a binding. init() drops the replies before each case, so a case that binds
// a port has to call this itself.
void TstPortMenu::acceptBindings()
{
    // The body is sent in the form tavrinEncrypto() produces and not as plain JSON, hence the raw
    // reply.
    m_core.setReply(kBindPath, FakeReply::raw(CryptoUtils::tavrinEncrypto(QStringLiteral("{\"code\":0,\"msg\":\"ok\"}"))
                                                  .toUtf8()));
}

void TstPortMenu::open(const QString &kind, QPointF at)
{
    const auto [source, rowKind] = rowOf(kind);
    // Calls the popup controller directly with the right button, the pointer's place and the row,
    // so the case needs no filled list and no mouse press on a row.
    c->popups().showIpMenu(Qt::RightButton, true, at, rowKind, source);
    // Lets the event loop run once the menu has been asked for. It does not promise that the popup
    // is up, so callers still wait with drawn().
    QTest::qWait(20);
}

// Looks for a QObject because a Popup of Qt Quick Controls is not an Item itself. The search goes
// through all levels below the window.
QObject *TstPortMenu::popup(const char *name) const
{
    return m_app.window()->findChild<QObject *>(QLatin1String(name));
}

QRectF TstPortMenu::boxOf(const char *name) const
{
    QObject *menu = popup(name);
    auto *box = menu ? menu->property("background").value<QQuickItem *>() : nullptr;
    // Measures the popup's background, which covers the whole box with its padding, in window
    // coordinates. Without a popup or a background the result is an empty rectangle, which no
    // expected place equals.
    return box ? QRectF(box->mapToScene(QPointF(0, 0)), box->size()) : QRectF();
}

QRectF TstPortMenu::sceneRect(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    // An item that is not found gives a null rectangle. QRectF::contains() refuses one, so the
    // checks that a row lies inside its box fail in that case too.
    return item ? QRectF(item->mapToScene(QPointF(0, 0)), item->size()) : QRectF();
}

// The forward entry depends on the kind of row and, for favourites, on the status. The row for the
// whole port range belongs to lines of the proxy list alone.
void TstPortMenu::contextMenuRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<bool>("hasRange");
    QTest::newRow("proxy-list line") << "line" << true << true;
    QTest::newRow("today-list line") << "today" << true << false;
    QTest::newRow("favourite online") << "favourite online" << true << false;
    QTest::newRow("favourite not online: empty menu") << "favourite offline" << false << false;
    QTest::newRow("static IP") << "static" << true << false;
}

void TstPortMenu::contextMenuRows()
{
    QFETCH(QString, kind);
    QFETCH(bool, hasEntry);
    QFETCH(bool, hasRange);
    open(kind, QPointF(310, 240));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(!shown("portMenu"));
    // The point is far enough from the window's edges for the menu to open exactly at the pointer.
    // menusStayInsideTheWindow() covers the places where it has to move.
    QCOMPARE(boxOf("portContextMenu").topLeft(), QPointF(310, 240));

    QCOMPARE(visible(QStringLiteral("portMenuForwardRow")), hasEntry);
    QCOMPARE(visible(QStringLiteral("portMenuRangeRow")), hasRange);
    // The expected height is 16 for the box itself plus 30 for each row: 76 with both rows, 46
    // with the entry alone and 16 for the empty menu.
    const QRectF box = boxOf("portContextMenu");
    if (hasEntry) {
        QCOMPARE(text(QStringLiteral("portMenuForwardRow_text")), QStringLiteral("Forward Port To Proxy"));
        QVERIFY(!truncated(QStringLiteral("portMenuForwardRow_text")));
        QVERIFY(visible(QStringLiteral("portMenuForwardRow_arrow")));
        const QRectF forward = sceneRect(QStringLiteral("portMenuForwardRow"));
        QCOMPARE(forward.height(), 30.0);
        QVERIFY(box.contains(forward));
    }
    if (hasRange) {
        QCOMPARE(text(QStringLiteral("portMenuRangeRow_text")), QStringLiteral("Forwarding:40000 - 40099"));
        QVERIFY(!truncated(QStringLiteral("portMenuRangeRow_text")));
        const QRectF range = sceneRect(QStringLiteral("portMenuRangeRow"));
        QCOMPARE(range.height(), 30.0);
        // The second row starts exactly where the first ends, with no gap and no overlap.
        QCOMPARE(range.top(), sceneRect(QStringLiteral("portMenuForwardRow")).bottom());
        QVERIFY(box.contains(range));
    }
    // The box fits what it shows: both rows, one, or none.
    QCOMPARE(box.height(), 16.0 + (hasEntry ? 30 : 0) + (hasRange ? 30 : 0));
}

// The window is 1200 by 720, so the last point, 1199 by 719, is its outermost pixel and the menu
// has to move both ways. The other two rows need a move in one direction only.
void TstPortMenu::menusStayInsideTheWindow_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::newRow("right edge") << QPointF(1190, 200);
    QTest::newRow("bottom edge") << QPointF(400, 715);
    QTest::newRow("bottom-right corner") << QPointF(1199, 719);
}

void TstPortMenu::menusStayInsideTheWindow()
{
    QFETCH(QPointF, pointer);
    // A QRectF ends at its position plus its size, here 1200 and 720, and not one less as a QRect
    // does. The sums below rely on that.
    const QRectF window(QPointF(0, 0), m_app.window()->size());
    open(QStringLiteral("line"), pointer);
    QVERIFY(drawn("portContextMenu"));
    const QRectF box = boxOf("portContextMenu");
    QVERIFY2(window.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y())
                                                  .arg(box.width()).arg(box.height())));
    // Moved back only as far as needed.
    QCOMPARE(box.left(), std::min(pointer.x(), window.right() - box.width()));
    // With both rows the box is 76 high, so a pointer at 715 gives a top of 720 - 76 = 644, while
    // one at 200 stays where it is.
    QCOMPARE(box.top(), std::min(pointer.y(), window.bottom() - box.height()));

    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));
    // The port menu opens from an entry that is already close to the edge, so it has to find its
    // own place inside the window.
    QVERIFY(window.contains(boxOf("portMenu")));
}

void TstPortMenu::portMenuListsThePortTable()
{
    // Writes port 40002 to the stored table and hands the updated table to the list model, from
    // which the menu is expected to mark that port as used.
    c->portForwardList()->reset(local_storage::updatePortForwardList(
        1, QStringLiteral("40002"), QStringLiteral("203.0.113.50"), QStringLiteral("Austin"), QStringLiteral("US"),
        {.lineModel = proxyLine()}));
    // The menu is opened for a line of the today list although the port was taken by a proxy-list
    // line: used or free depends on the port and not on the row.
    open(QStringLiteral("today"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));
    // The context menu stays open beneath the port menu, which the place checks below need, as
    // they measure against its entry.
    QVERIFY(shown("portContextMenu"));

    // Beside the entry, its top 8 above the entry's top, at most 330 high.
    const QRectF entry = sceneRect(QStringLiteral("portMenuEntry"));
    const QRectF ports = boxOf("portMenu");
    QCOMPARE(ports.left(), entry.right());
    QCOMPARE(ports.top(), entry.top() - 8);
    QCOMPARE(ports.height(), 330.0);

    const QStringList expected{"40000(free)", "40001(free)", "40002(used)", "40003(free)"};
    for (const QString &want : expected) {
        // The first five characters are the port: "40002(used)" gives 40002, which also names the
        // item.
        const QString port = want.left(5);
        QCOMPARE(text(QStringLiteral("portMenuItem_%1_text").arg(port)), want);
        QCOMPARE(sceneRect(QStringLiteral("portMenuItem_") + port).height(), 48.0);
        QCOMPARE(m_app.item(QStringLiteral("portMenuItem_%1_text").arg(port))->property("font").value<QFont>()
                     .pixelSize(),
                 12);
    }
    int used = 0;
    // Counts in the model and not in the window, because a list view creates items only for the
    // rows in or near its visible part. Each match adds 1, as true converts to 1.
    for (const PortMenuItem &item : c->portMenuItems()->items())
        used += item.text.endsWith(QLatin1String("(used)"));
    QCOMPARE(c->portMenuItems()->count(), 100);
    QCOMPARE(used, 1);

    // A hundred ports do not fit: the list scrolls to the last one.
    QQuickItem *list = m_app.item(QStringLiteral("portMenuList"));
    QVERIFY(list);
    // The item for the last port does not exist until the list has been scrolled, so the text is
    // then awaited and not read at once.
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
    QTRY_COMPARE(text(QStringLiteral("portMenuItem_40099_text")), QStringLiteral("40099(free)"));
    QVERIFY(ports.contains(sceneRect(QStringLiteral("portMenuItem_40099"))));
}

void TstPortMenu::pressesOutsideCloseOneMenuAtATime()
{
    open(QStringLiteral("line"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));

    // A press on the context menu beneath is outside the port menu.
    m_app.clickAt(sceneRect(QStringLiteral("portMenuRangeRow")).center().toPoint());
    QTRY_VERIFY(!shown("portMenu"));
    // One press closes one level: the port menu goes, while the context menu and the controller's
    // open state stay.
    QVERIFY(shown("portContextMenu"));
    QVERIFY(c->ipMenuOpen());
    QVERIFY2(!c->showBatchForwardTip(), "the press went through to the range row");

    // Opens the port menu again, this time for a press that lies outside both menus. It must still
    // close the port menu alone.
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));
    m_app.clickAt(WindowFixture::emptyGround());
    QTRY_VERIFY(!shown("portMenu"));
    QVERIFY(shown("portContextMenu"));

    // Outside the context menu: dismissed, and the controller knows.
    m_app.clickAt(WindowFixture::emptyGround());
    QTRY_VERIFY(!shown("portContextMenu"));
    QVERIFY(!c->ipMenuOpen());
}

void TstPortMenu::keysMoveThroughTheMenus()
{
    const auto focused = [this] {
        QQuickItem *item = m_app.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    // Sends the key to the window, which passes it to the item with the focus, and gives the
    // handlers a moment to run before the next check.
    const auto key = [this](Qt::Key k) {
        QTest::keyClick(m_app.window(), k);
        QTest::qWait(20);
    };
    open(QStringLiteral("line"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    // The first row takes the keyboard; Down and Up move between the rows.
    QTRY_COMPARE(focused(), QStringLiteral("portMenuForwardRow"));
    key(Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("portMenuRangeRow"));
    key(Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("portMenuForwardRow"));

    // Return opens the port menu on its first port; Escape closes it alone
    // and the focus is back on the row that opened it.
    key(Qt::Key_Return);
    QVERIFY(drawn("portMenu"));
    QTRY_COMPARE(focused(), QStringLiteral("portMenuItem_40000"));
    key(Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("portMenuItem_40001"));
    key(Qt::Key_Escape);
    QTRY_VERIFY(!shown("portMenu"));
    QVERIFY(shown("portContextMenu"));
    // The focus has to return to the row that opened the port menu. Without that, the next arrow
    // key would not continue from there.
    QCOMPARE(focused(), QStringLiteral("portMenuForwardRow"));
    // Right opens it as Return does, and Left closes it again, as in a menu.
    key(Qt::Key_Right);
    QVERIFY(drawn("portMenu"));
    QTRY_COMPARE(focused(), QStringLiteral("portMenuItem_40000"));
    key(Qt::Key_Left);
    QTRY_VERIFY(!shown("portMenu"));
    QVERIFY(shown("portContextMenu"));
    QCOMPARE(focused(), QStringLiteral("portMenuForwardRow"));
    key(Qt::Key_Escape);
    QTRY_VERIFY(!shown("portContextMenu"));
    QVERIFY(!c->ipMenuOpen());

    // Space on the range row opens the batch confirmation.
    open(QStringLiteral("line"), QPointF(300, 180));
    // Waits for the first row to have the focus. Keys sent earlier would not reach the menu, and
    // Space would then not land on the range row.
    QTRY_COMPARE(focused(), QStringLiteral("portMenuForwardRow"));
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    QTRY_VERIFY(c->showBatchForwardTip());
    QTRY_VERIFY(!shown("portContextMenu"));
    // Closes the confirmation that this case opened.
    c->setShowBatchForwardTip(false);
}

void TstPortMenu::popupFollowsTheHolder()
{
    open(QStringLiteral("line"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));
    // Closes the menu through the controller and not with a press or a key: both popups have to
    // follow its state, the port menu included.
    c->closeIpMenu();
    QTRY_VERIFY(!shown("portContextMenu"));
    QVERIFY(!shown("portMenu"));

    // A new menu opens where the new pointer is, without the old port menu.
    open(QStringLiteral("today"), QPointF(520, 300));
    QVERIFY(drawn("portContextMenu"));
    QCOMPARE(boxOf("portContextMenu").topLeft(), QPointF(520, 300));
    QVERIFY(!shown("portMenu"));
    // The first menu had the range row and this one is for a today line, so a row left from the
    // old menu would show here.
    QVERIFY(!visible(QStringLiteral("portMenuRangeRow")));

    // The opposite direction to closeIpMenu(): the popup is dismissed by a key, and the
    // controller's state has to follow it.
    QTest::keyClick(m_app.window(), Qt::Key_Escape);
    QTRY_VERIFY(!c->ipMenuOpen());
    QVERIFY(!shown("portContextMenu"));
}

void TstPortMenu::choosingAPortBindsItInTheCore()
{
    acceptBindings();
    // Kept for comparison only. open() builds a row of its own with the same IP.
    const TodayListModel line = todayLine();
    open(QStringLiteral("today"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuItem_40001")));

    // Choosing a port closes both menus, not just the one that was clicked.
    QTRY_VERIFY(!shown("portMenu"));
    QTRY_VERIFY(!shown("portContextMenu"));
    QVERIFY(!c->ipMenuOpen());
    // The binding arrives some time after the click, so the request is awaited. The exact number
    // rules out a second binding from the same click.
    QTRY_COMPARE(m_core.received(kBindPath).size(), 1);
    const qev::test::ReceivedRequest bind = m_core.received(kBindPath).first();
    QCOMPARE(bind.field(QStringLiteral("port")), QStringLiteral("40001"));
    QCOMPARE(bind.field(QStringLiteral("client_ip")), line.ip);
    // Country, city and state are joined in that order with hyphens, and the space in "Greater
    // London" is dropped.
    QCOMPARE(bind.field(QStringLiteral("area")), QStringLiteral("GB-GreaterLondon-England"));

    // The port table records it, and the next menu shows the port as used.
    QTRY_VERIFY(std::any_of(c->portForwardList()->items().cbegin(), c->portForwardList()->items().cend(),
                            [&](const PortForwardModel &e) {
                                return e.port == QLatin1String("40001") && e.bindIP == line.ip;
                            }));
    m_app.reset();
    open(QStringLiteral("today"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
    QVERIFY(drawn("portMenu"));
    // The new menu reads the port table again, so the port bound a moment ago has changed from
    // free to used.
    QCOMPARE(text(QStringLiteral("portMenuItem_40001_text")), QStringLiteral("40001(used)"));
}

void TstPortMenu::rangeRowOpensTheBatchConfirmation()
{
    open(QStringLiteral("line"), QPointF(300, 180));
    QVERIFY(drawn("portContextMenu"));
    QVERIFY(m_app.click(QStringLiteral("portMenuRangeRow")));
    QTRY_VERIFY(c->showBatchForwardTip());
    // The number comes from the configuration. The literal below fixes its value at 100, which
    // fits the range 40000 to 40099 shown in the row.
    QCOMPARE(c->batchPortCountText(), config::getPortNum());
    QCOMPARE(c->batchPortCountText(), QStringLiteral("100"));
    QVERIFY(!c->ipMenuOpen());
    QTRY_VERIFY(!shown("portContextMenu"));
    QVERIFY(!shown("portMenu"));
}

void TstPortMenu::nothingStartsUnderTheLoadingIndicator_data()
{
    // What the indicator stands for: a binding from the proxy list that
    // waits on its balance (the focus back on the list), or a request shown
    // while the port menu was open (the focus on its first port); the key
    // pressed meanwhile.
    QTest::addColumn<bool>("binding");
    // Keys and modifiers are held as plain numbers in the table and turned back into their Qt
    // types when pressed.
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu key on the list") << true << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10 on the list") << true << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("Return in the port menu") << false << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Enter on the number pad is a key of its own in Qt, apart from Return, and comes with the
    // keypad modifier.
    QTest::newRow("Enter in the port menu") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space in the port menu") << false << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void TstPortMenu::nothingStartsUnderTheLoadingIndicator()
{
    QFETCH(bool, binding);
    QFETCH(int, pressed);
    QFETCH(int, modifiers);
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(m_app.window(), k, m);
        QTest::qWait(20);
    };
    // Counts the balance requests at the window's service. A binding from the proxy list asks for
    // the balance first, so this number shows that one has begun, before the core hears of it.
    const auto asked = [this] { return int(m_app.service().received(kIpBalancePath).size()); };
    acceptBindings();
    // Signs in both in the stored configuration and in the window, so that the line list can be
    // loaded. The end of the case clears the stored login again.
    config::saveLoginModel(m_app.service().accountLogin());
    config::saveIsLogin(true);
    m_app.showSignedIn(m_app.service().username(), m_app.service().username());
    c->ispProxyTopNavigationClick(1, false);
    c->loadLineList();
    QTRY_VERIFY(m_app.item(QStringLiteral("proxyRows")));
    // The list fills after loadLineList() has returned. It needs at least one row, as the Menu key
    // opens the menu for its current row.
    QTRY_VERIFY(m_app.item(QStringLiteral("proxyRows"))->property("count").toInt() > 0);
    QQuickItem *list = m_app.item(QStringLiteral("proxyRows"));

    // The port menu of the list's current row, by keyboard.
    list->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Menu);
    QVERIFY(drawn("portContextMenu"));
    QTRY_COMPARE(focused(), QStringLiteral("portMenuForwardRow"));
    key(Qt::Key_Return);
    QVERIFY(drawn("portMenu"));
    QTRY_COMPARE(focused(), QStringLiteral("portMenuItem_40000"));

    // The balance request is held without an answer, so the binding stays unfinished and its
    // indicator up for as long as the case needs. The reply has to be in place before Return
    // starts the binding.
    m_app.service().setReply(kIpBalancePath, FakeReply::hang());
    m_app.service().clearReceived();
    FeedbackOverlay &feedback = FeedbackOverlay::instance();
    if (binding) {
        // The focus is on port 40000, so this begins the binding that the final check finds at the
        // core.
        key(Qt::Key_Return);
        QTRY_COMPARE(asked(), 1);
        QTRY_VERIFY(!shown("portMenu") && !shown("portContextMenu"));
        // Gives the focus to the list explicitly, so that the Menu key or Shift+F10 is aimed at an
        // item that would otherwise open a menu.
        list->forceActiveFocus(Qt::TabFocusReason);
    } else {
        // Here the indicator comes up without a binding, and the port menu stays open with the
        // focus on its first port.
        feedback.showLoading();
    }
    QVERIFY(feedback.loading());
    QTRY_VERIFY(m_app.shows(QStringLiteral("feedbackLayer")));
    const QString before = focused();

    key(Qt::Key(pressed), Qt::KeyboardModifiers(modifiers));
    // The checks below expect that nothing changes and would pass at once, so a key that did take
    // effect is given time to show it.
    QTest::qWait(300);
    // No menu opened or closed, no balance asked, nothing bound.
    QCOMPARE(asked(), binding ? 1 : 0);
    QCOMPARE(m_core.received(kBindPath).size(), 0);
    // In the binding rows the menus closed when the port was chosen, in the others they are still
    // open. The key may change neither.
    QCOMPARE(c->ipMenuOpen(), !binding);
    QCOMPARE(shown("portMenu"), !binding);
    QCOMPARE(focused(), before);
    QVERIFY(feedback.loading());

    // Once the indicator has gone, the first binding ends, or the key binds.
    m_app.service().resetReplies();
    if (binding) {
        // Answers the request held since the binding began, so that the first binding carries on
        // to the core without another key.
        m_app.service().answerHeld(kIpBalancePath, FakeReply::ok(Json{{"ip_num", 5}}));
    } else {
        feedback.hideLoading();
        // The key must wait until the layer has gone, or it would be swallowed like the one
        // before. The replies were reset above, so the balance this binding asks for is no longer
        // held.
        QTRY_VERIFY(!m_app.shows(QStringLiteral("feedbackLayer")));
        key(Qt::Key(pressed), Qt::KeyboardModifiers(modifiers));
    }
    // Both ways end in one binding of port 40000: the one held until now, or the one the repeated
    // key starts on the first port.
    QTRY_COMPARE(m_core.received(kBindPath).size(), 1);
    QCOMPARE(m_core.received(kBindPath).first().field(QStringLiteral("port")), QStringLiteral("40000"));
    // Past the balances the binding asks for a second later, so that they
    // do not come into the next case; no second binding meanwhile.
    QTest::qWait(1500);
    QCOMPARE(m_core.received(kBindPath).size(), 1);
    // Takes down what is left of the indicator and clears the stored login, so that the next case
    // does not start signed in.
    feedback.dismiss();
    config::saveLoginModel(std::nullopt);
    config::saveIsLogin(false);
}

// Saves pictures of both menus in each theme. They are not compared with anything: the case checks
// only that the menus open, that the pointer reaches the rows and that each picture is written.
void TstPortMenu::windowImages()
{
    QQuickWindow *window = m_app.window();
    QCOMPARE(window->size(), QSize(1200, 720));
    // Marks one port as used, so that the pictures show both states in the list.
    c->portForwardList()->reset(local_storage::updatePortForwardList(
        1, QStringLiteral("40002"), QStringLiteral("203.0.113.50"), QStringLiteral("Austin"), QStringLiteral("US"),
        {.lineModel = proxyLine()}));
    // Waits a little before the picture is taken, so that the hover colour set just before is
    // drawn. A QVERIFY2 in a lambda returns from the lambda alone: a picture that cannot be saved
    // is recorded as a failure and the loop goes on.
    const auto save = [&](const QString &name) {
        QTest::qWait(150);
        QVERIFY2(!qev::test::saveWindowImage(window, name).isEmpty(), qPrintable(name));
    };
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        c->setIsDark(dark);
        open(QStringLiteral("line"), QPointF(420, 260));
        QVERIFY(drawn("portContextMenu"));
        QVERIFY(m_app.hover(QStringLiteral("portMenuRangeRow")));
        save(QStringLiteral("port-context-menu-%1.png").arg(theme));

        QVERIFY(m_app.click(QStringLiteral("portMenuForwardRow")));
        QVERIFY(drawn("portMenu"));
        QVERIFY(m_app.hover(QStringLiteral("portMenuItem_40001")));
        save(QStringLiteral("port-menu-%1.png").arg(theme));
        // Ends each round with the menus closed, so that the second theme is drawn by menus opened
        // after the change.
        c->closeIpMenu();
        QTRY_VERIFY(!shown("portContextMenu"));
    }
    // Goes back to the light theme, in which the loop began.
    c->setIsDark(false);
}

QEV_TEST_MAIN(TstPortMenu)
#include "tst_port_menu.moc"
