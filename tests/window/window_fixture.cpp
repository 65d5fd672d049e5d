/*
 * Drives the client's window from inside the test process. start() brings up the fake service,
 * points the client at it, builds the app and waits for the window; after that, tests find items
 * by objectName, send them mouse and key events and read back what they show. Named clicks and
 * hovers pass through visibleCentre(), so a missing or hidden item gets no event and the caller
 * gets false. The controller, dialog stack and overlay are reached through shared accessors, so
 * what one test changes is still there for the next until reset() puts it back.
 */
#include "window_fixture.h"

#include "test_env.h"

#include "common/config.h"
#include "common/macro.h"
#include "controller_inject.h"
#include "my_app.h"
#include "pages/home/controller/home_controller.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"
#include "utils/window_utils.h"

#include <QAccessible>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <QCoroTask>

namespace qev::test {

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture()
{
    // Left to member destruction, the app would go only after this body, and so after
    // Inject::clear(). m_service is declared before m_app and outlives both steps.
    m_app.reset();
    Inject::clear();
}

bool WindowFixture::start()
{
    if (!m_service.listen())
        return false;
    // Comes before the app exists, so that the first requests of the start-up already go to the
    // fake.
    m_service.pointClientHere();
    // Should a test sign in, the proxy core takes free ports of this run.
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), freePort());
    QSettings().setValue(QLatin1String(Macro::kCoreUdpPortKey), freeUdpPort());

    m_app = std::make_unique<MyApp>(MyApp::startLocale());
    WindowUtil::setWindowSize(&m_app->engine());
    if (!m_app->build())
        return false;
    // window() can still be null while this polls, so it is tested before isExposed().
    if (!QTest::qWaitFor([this] { return window() && window()->isExposed(); }, qev::test::scaled(5000)))
        return false;
    // The start-up asks for the advert among its first requests, and ends
    // with the login dialog, since nobody is signed in; reset() closes it.
    const auto loginDialogOpen = [] {
        return DialogStack::instance().isOpen(QString::fromLatin1(dialogs::kLogin));
    };
    return QTest::qWaitFor([this] { return controller()->showActivePopup(); }, qev::test::scaled(5000))
           && QTest::qWaitFor(loginDialogOpen, qev::test::scaled(5000));
}

QQuickWindow *WindowFixture::window() const { return WindowUtil::window(); }

// Dereferences m_app, so it may be called only once start() has created the app.
QQmlEngine *WindowFixture::engine() const { return &m_app->engine(); }

// Looked up at each call, so the fixture holds no pointer that could outlive Inject::clear().
HomePageController *WindowFixture::controller() const { return Inject::find<HomePageController>(); }

void WindowFixture::reset()
{
    HomePageController &c = *controller();
    FeedbackOverlay::instance().dismiss();
    DialogStack::instance().closeAll();
    c.closeAllPopupView();
    // These names must match the controller's properties exactly: for an unknown name
    // setProperty() merely adds a dynamic property, and the layer would stay open.
    for (const char *layer : {"showPortForwardList", "showInvalidList", "showMessages", "showNote",
                              "showBatchForwardTip", "showTip", "showUpdate", "showActivePopup",
                              "showPartners", "showNoticeBanner"})
        c.setProperty(layer, false);
    c.setIsDark(false);
    // Each theme has its own choice in the left column, so both are put back whatever theme the
    // test ended in.
    c.leftNavigationViewModel()->DarkleftNavigationClick(LeftNavigationViewModel::Rotating);
    c.leftNavigationViewModel()->leftNavigationClick(LeftNavigationViewModel::Rotating);
    c.setShowTopBarBalance(true);
    c.setIsLogin(false);
    c.setLoginModel({});
    c.setBalanceError(false);
    if (window()->windowStates() & Qt::WindowMaximized)
        window()->showNormal();
    (void)QTest::qWaitFor([this] { return window()->size() == WindowUtil::startSize; }, qev::test::scaled(2000));
    // The parking point is fixed in window coordinates, so the pointer moves only after the wait
    // for the start size.
    moveTo(emptyGround());
    QTest::qWait(20);
}

// Searches depth first, a parent before its children. When several items share an objectName, as
// rows of a list may, the first in childItems() order wins.
QQuickItem *WindowFixture::find(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = find(child, objectName))
            return found;
    return nullptr;
}

QQuickItem *WindowFixture::item(const QString &objectName) const
{
    return window() ? find(window()->contentItem(), objectName) : nullptr;
}

// Does not look at visibility. An item 100 by 40 with its corner at (200, 50) gives (250, 70); a
// missing one gives (0, 0), which is also a valid point, so callers that must tell the two apart
// use visibleCentre().
QPoint WindowFixture::centreOf(const QString &objectName) const
{
    QQuickItem *found = item(objectName);
    if (!found)
        return {};
    return found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint();
}

QString WindowFixture::textOf(const QString &objectName) const
{
    QQuickItem *found = item(objectName);
    return found ? found->property("text").toString() : QStringLiteral("<no item %1>").arg(objectName);
}

// isVisible() is also false when a parent is hidden, but it says nothing of an item scrolled out
// of view.
bool WindowFixture::shows(const QString &objectName) const
{
    QQuickItem *found = item(objectName);
    return found && found->isVisible();
}

QString WindowFixture::shownToolTip() const
{
    const auto shown = [](QObject *tip) {
        // The class name of a type written in QML carries a generated suffix, hence the match on
        // its beginning.
        return QByteArray(tip->metaObject()->className()).startsWith("KitToolTip") && tip->property("visible").toBool();
    };
    for (QObject *tip : window()->findChildren<QObject *>())
        if (shown(tip))
            return tip->property("text").toString();
    // The rows of a list are not QObject children of the window: their tool
    // tips are found through the items that made them.
    QList<QQuickItem *> items{window()->contentItem()};
    // A walk with its own stack: childItems() leads on to further items, while children() holds
    // the QObjects an item owns, where a tool tip that is not itself an item turns up.
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeLast();
        for (QObject *tip : item->children())
            if (shown(tip))
                return tip->property("text").toString();
        items.append(item->childItems());
    }
    return {};
}

std::optional<QPoint> WindowFixture::visibleCentre(const QString &objectName) const
{
    QQuickItem *found = item(objectName);
    if (!found || !found->isVisible())
        return std::nullopt;
    return centreOf(objectName);
}

bool WindowFixture::click(const QString &objectName)
{
    const std::optional<QPoint> point = visibleCentre(objectName);
    if (point)
        clickAt(*point);
    return point.has_value();
}

QString WindowFixture::walkByPageKeys(const QString &listName)
{
    QQuickItem *list = item(listName);
    if (!list)
        return QStringLiteral("no list ") + listName;
    const int count = list->property("count").toInt();
    list->forceActiveFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([list] { return list->hasActiveFocus(); }, qev::test::scaled(2000)))
        return QStringLiteral("the list took no focus");
    nextFrame();
    // A page: as many whole rows as the list shows.
    qreal rowHeight = 0;
    // The first visible row with a height stands for all, so the rows must be equally high. A list
    // 400 high with rows of 32 gives 12.5, cut to a page of 12.
    if (auto *rows = list->property("contentItem").value<QQuickItem *>())
        for (QQuickItem *row : rows->childItems())
            if (row->isVisible() && row->height() > 0) {
                rowHeight = row->height();
                break;
            }
    const int page = rowHeight > 0 ? int(list->height() / rowHeight) : 0;
    // Page Down twice must land on a real row short of the last. With pages of 12 and 36 rows the
    // moves reach 12 and 24, and the last row is 35. A page of 0, when no row was found, ends here
    // too.
    if (page < 2 || count < 3 * page)
        return QStringLiteral("%1 rows in pages of %2").arg(count).arg(page);
    struct Move
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // Each target counts from where the move before it ended, so the order matters: Home sets row
    // 0, from which the page keys give 12, 24 and 12 again for pages of 12.
    const Move moves[] = {{Qt::Key_End, {}, count - 1},          {Qt::Key_Home, {}, 0},
                          {Qt::Key_PageDown, {}, page},          {Qt::Key_PageDown, {}, 2 * page},
                          {Qt::Key_PageUp, {}, page},            {Qt::Key_End, Qt::ControlModifier, count - 1},
                          {Qt::Key_Home, Qt::ControlModifier, 0}};
    for (const Move &move : moves) {
        QTest::keyClick(window(), move.key, move.modifiers);
        nextFrame();
        const QString what = QKeySequence(int(move.modifiers) | int(move.key)).toString();
        const int current = list->property("currentIndex").toInt();
        if (current != move.row)
            return QStringLiteral("%1 made row %2 current, not %3").arg(what).arg(current).arg(move.row);
        auto *row = list->property("currentItem").value<QQuickItem *>();
        if (!row || !row->isVisible())
            return what + QStringLiteral(" left no current row shown");
        const QRectF shown(QPointF(0, 0), list->size());
        const QRectF at = row->mapRectToItem(list, QRectF(QPointF(0, 0), row->size()));
        // Half a pixel of slack allows for fractional positions: in a list 400 high, a row ending
        // at 400.3 passes and one ending at 401 fails.
        if (!shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
            return what + QStringLiteral(" left the current row out of view");
    }
    return {};
}

QString WindowFixture::accessibleDescription(const QString &objectName) const
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item(objectName));
    return face ? face->text(QAccessible::Description) : QStringLiteral("no item ") + objectName;
}

void WindowFixture::nextFrame() const
{
    // The spy is in place before the frame is asked for, so its swap cannot be missed. update() is
    // needed because an idle window draws nothing and the wait would run out.
    QSignalSpy drawn(window(), &QQuickWindow::frameSwapped);
    window()->update();
    (void)QTest::qWaitFor([&] { return drawn.count() > 0; }, qev::test::scaled(5000));
}

bool WindowFixture::clickWhenShown(const QString &objectName)
{
    nextFrame();
    if (!QTest::qWaitFor([&] { return shows(objectName); }, qev::test::scaled(3000)))
        return false;
    // The item may have become visible before it was laid out; one more frame settles its place,
    // from which click() works out the point.
    nextFrame();
    return click(objectName);
}

bool WindowFixture::hover(const QString &objectName)
{
    const std::optional<QPoint> point = visibleCentre(objectName);
    if (point)
        moveTo(*point);
    return point.has_value();
}

void WindowFixture::clickAt(QPoint point)
{
    // The pointer arrives first, so hover handling has run by the time the button goes down.
    moveTo(point);
    QTest::mouseClick(window(), Qt::LeftButton, {}, point);
    QTest::qWait(10);
}

void WindowFixture::moveTo(QPoint point)
{
    QTest::mouseMove(window(), point);
    QTest::qWait(10);
}

bool WindowFixture::startCore(quint16 begin, int ports)
{
    HomePageController &c = *controller();
    config::saveLoginModel(m_service.accountLogin());
    config::saveIsLogin(true);
    config::saveBeginPort(QString::number(begin));
    config::savePortNum(QString::number(ports));
    // The end port is inclusive: 61000 with 5 ports gives 61000 to 61004.
    c.portForwardList()->reset(local_storage::updateBeginPortAndEndPort(begin, begin + ports - 1));
    showSignedIn(m_service.username(), m_service.username());
    // The core listens on the local address: loopback here.
    c.setLocalAddress(QStringLiteral("127.0.0.1"));
    bool started = false;
    c.core().start().then([&] { started = true; });
    // The flag tells only that the start attempt has ended; started() tells whether the core is
    // up, so both are needed.
    if (!QTest::qWaitFor([&] { return started; }, qev::test::scaled(15000)) || !c.core().started())
        return false;
    // Stays past the delay after which the ports are bound again, with 300 ms to spare.
    QTest::qWait(CoreBindings::kRebindDelayMs + 300);
    return true;
}

bool WindowFixture::stopCore()
{
    HomePageController &c = *controller();
    bool closed = false;
    c.core().close().then([&] { closed = true; });
    // The result is kept rather than returned at once, so that the steps below run even when the
    // close times out. The login that showSignedIn() put in the controller is left for reset().
    const bool done = QTest::qWaitFor([&] { return closed; }, qev::test::scaled(15000));
    S5ProxyPlugin::instance().closeProxy().waitForFinished();
    c.setLocalAddress(c.startupLocalAddress);
    config::saveLoginModel(std::nullopt);
    config::saveIsLogin(false);
    return done;
}

void WindowFixture::typeText(const QString &text) const
{
    for (const QChar ch : text) {
        // Qt's key codes for ASCII letters and digits equal the upper-case character, so 'a' gives
        // Key_A. Other characters go as Key_unknown, and the event's text carries them, as it
        // carries the case of a letter.
        const auto key = ch.unicode() < 0x80 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, window(), key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window(), key, QString(ch), Qt::NoModifier);
    }
}

bool WindowFixture::savePageInBothThemes(const QString &stem, int navItem)
{
    bool saved = true;
    for (const bool dark : {false, true}) {
        controller()->setIsDark(dark);
        // The call stands left of && so that it runs even after an earlier failure; the dark image
        // is still taken when the light one failed. The theme is set before it because the click
        // counts for the theme in force.
        saved = click(QStringLiteral("navItem_%1").arg(navItem)) && saved;
        QTest::qWait(100);
        const QString name = stem + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        saved = !saveWindowImage(window(), name).isEmpty() && saved;
    }
    controller()->setIsDark(false);
    return saved;
}

// Fills the controller only and stores nothing in the settings; startCore() saves the stored login
// itself. The model is set before the flag, so whatever reacts to the flag finds the user's data
// in place.
void WindowFixture::showSignedIn(const QString &username, const QString &email, const QString &payDesk)
{
    LoginInfoModel info;
    info.username = username;
    info.email = email;
    LoginModel login;
    login.info = info;
    if (!payDesk.isEmpty())
        login.pay_desk_url = payDesk;
    controller()->setLoginModel(login);
    controller()->setIsLogin(true);
}

} // namespace qev::test
