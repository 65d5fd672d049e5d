// The started application frame: window options, start locale, the feedback
// overlay and the dialog stack, as a user meets them.
#include "test_env.h"

#include "controller_inject.h"
#include "lang/translation_mgr.h"
#include "my_app.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "utils/window_utils.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
// A clickable area under the feedback layer, as the pages lie under it.
const char *kProbe = R"(
import QtQuick
import QtQuick.Window
import QevS5Proxy
Window {
    width: 400; height: 300; visible: true
    property int clicks: 0
    MouseArea { anchors.fill: parent; onClicked: clicks++ }
    FeedbackLayer { anchors.fill: parent }
}
)";
} // namespace

// The overlay, the dialog stack, the window held by WindowUtil and the settings are shared by the
// whole process, so a slot could see what an earlier one left. cleanup() resets the overlay, the
// stack and the settings; the slots that register a window of their own or fill the Inject
// container undo that themselves.
class TstFrame : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void startLocale_data();
    void startLocale();
    void windowStartsAt1200x720Centred();
    void maximiseToggles();
    void toastHidesAfterTwoSecondsAndBlocksInput();
    void loadingStaysUntilDismissed();
    void toastAndIndicatorKeepEachOther();
    void dialogStackOpensByNameAndClosesTop();
    void softwareRendererWithoutGraphicsDevice_data();
    void softwareRendererWithoutGraphicsDevice();
};

// Qt Test calls this after each slot and each data row, also when a failed check has left the slot
// early.
void TstFrame::cleanup()
{
    FeedbackOverlay::instance().dismiss();
    DialogStack::instance().closeAll();
    qev::test::clearSettings();
}

void TstFrame::startLocale_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    // An invalid QVariant stands for a missing key: startLocale() below then writes nothing.
    QTest::newRow("nothing stored") << QVariant() << "en" << "";
    QTest::newRow("traditional chinese")
        << QVariant(R"({"name":"中文繁體","languageCode":"zh","countryCode":"tw"})") << "zh" << "tw";
    QTest::newRow("not json") << QVariant("{broken") << "en" << "";
    // This is valid JSON, but the code is a number and not a string. Parsing succeeds, so the
    // fallback to "en" has to come from checking the field's type.
    QTest::newRow("wrong shape") << QVariant(R"({"languageCode":5})") << "en" << "";
}

void TstFrame::startLocale()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, language);
    QFETCH(QString, country);
    // QSettings objects for the same file share their values within a process, so the static
    // MyApp::startLocale() sees this one without a sync().
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("LanguageModel"), stored);
    const MyApp::Locale locale = MyApp::startLocale();
    QCOMPARE(locale.languageCode, language);
    QCOMPARE(locale.countryCode, country);
}

// Goes through the start in its order: stored language, locale, application object, window size on
// the engine, build(), and only then the window itself.
void TstFrame::windowStartsAt1200x720Centred()
{
    QSettings().setValue(QStringLiteral("LanguageModel"),
                         R"({"name":"中文繁體","languageCode":"zh","countryCode":"tw"})");
    MyApp app(MyApp::startLocale());
    WindowUtil::setWindowSize(&app.engine());
    QVERIFY(app.build());
    QCOMPARE(TranslationMgr::instance().languageCode(), QStringLiteral("zh"));
    QCOMPARE(TranslationMgr::instance().countryCode(), QStringLiteral("tw"));

    QQuickWindow *window = WindowUtil::window();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    // The window system applies size and position after the show request, so the geometry is read
    // only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(1200, 720));
    QCOMPARE(window->minimumSize(), QSize(1200, 720));
    QCOMPARE(window->color(), QColor(Qt::transparent));
    // The product's name, in every language, for window lists and screen readers.
    QCOMPARE(window->title(), QStringLiteral("QEV S5 Proxy"));
    QVERIFY(!(window->flags() & Qt::Tool));
    // The available geometry leaves out panels and task bars, so the expected centre can differ
    // from that of the whole screen.
    const QRect available = window->screen()->availableGeometry();
    // Platforms may place the frame rather than the content: allow its width.
    const QPoint offset = window->geometry().center() - available.center();
    // manhattanLength() adds both distances: an offset of (3,-5) gives 8 and passes, (5,4) gives 9
    // and fails.
    QVERIFY2(offset.manhattanLength() <= 8, qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));

    QVERIFY(!qev::test::saveWindowImage(window, QStringLiteral("main-window.png")).isEmpty());
    // The container is emptied while app still exists, as app is destroyed only when the slot
    // returns.
    Inject::clear();
}

// Uses a bare window in place of the full application, since windowMaximize() works on whichever
// window was registered with WindowUtil.
void TstFrame::maximiseToggles()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 1200; height: 720 }", QUrl());
    // create() hands the object to the caller, hence the unique_ptr. It is declared after the
    // engine and so is destroyed before it. A QML error or a root that is no window gives null.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY(window);
    WindowUtil::setWindow(window.get());
    // The QML does not set visible, so the window has to be shown from here; otherwise the wait
    // below times out.
    WindowUtil::applyStartOptions(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    WindowUtil util;
    QVERIFY(!(window->windowStates() & Qt::WindowMaximized));
    util.windowMaximize();
    // The state changes through the window system, some time after the call. Waiting here makes
    // sure that the second call starts from a maximised window.
    QTRY_VERIFY(window->windowStates() & Qt::WindowMaximized);
    util.windowMaximize();
    QTRY_VERIFY(!(window->windowStates() & Qt::WindowMaximized));
    // WindowUtil must not keep a pointer to a window that is destroyed at the end of this slot.
    WindowUtil::setWindow(nullptr);
}

void TstFrame::toastHidesAfterTwoSecondsAndBlocksInput()
{
    QQmlEngine engine;
    // Lets the probe's import of QevS5Proxy, which holds FeedbackLayer, resolve from the
    // compiled-in resources.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kProbe, QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QPoint centre(200, 150);

    // This click proves that the probe's MouseArea is reached without a toast, so a count that
    // stays at 1 later is the layer's doing.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    QTRY_COMPARE(window->property("clicks").toInt(), 1);

    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    // The spy must exist before showSuccess(): the signal comes during that call, and the count is
    // checked without waiting.
    QSignalSpy shown(&overlay, &FeedbackOverlay::displayed);
    overlay.showSuccess(QStringLiteral("Extract Ip Success"));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<FeedbackOverlay::Kind>(), FeedbackOverlay::Success);
    auto *layer = window->findChild<QQuickItem *>(QStringLiteral("feedbackLayer"));
    QVERIFY(layer);
    QTRY_VERIFY(layer->isVisible());
    auto *box = layer->findChild<QQuickItem *>(QStringLiteral("feedbackBox"));
    QCOMPARE(box->property("radius").toReal(), 10.0);
    QCOMPARE(box->property("color").value<QColor>(), QColor(0x43, 0x55, 0x6B));

    qev::test::saveWindowImage(window.get(), QStringLiteral("toast.png"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    // Together with the wait below this brackets the two seconds: the toast must still be up after
    // one second and be gone within two more.
    QTest::qWait(1000);
    QCOMPARE(window->property("clicks").toInt(), 1); // blocked, and not dismissed by the tap
    QVERIFY(overlay.shown());
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.shown(), 2000);
    QVERIFY(!layer->isVisible());

    // The count goes to 2 and not 3, so the blocked click was dropped and not kept for later.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    QTRY_COMPARE(window->property("clicks").toInt(), 2);
}

void TstFrame::loadingStaysUntilDismissed()
{
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    QVERIFY(overlay.loading());
    // Longer than the two seconds of a toast, so a toast's timer applied to the indicator would
    // show here.
    QTest::qWait(2500);
    QVERIFY(overlay.loading());
    // The toast covers the indicator, so loading() turns false although hideLoading() was not
    // called.
    overlay.showError(QStringLiteral("Connection timed out!"));
    QVERIFY(!overlay.loading());
    QCOMPARE(overlay.kind(), FeedbackOverlay::Error);
    QCOMPARE(overlay.text(), QStringLiteral("Connection timed out!"));
    // Hiding the toast alone would bring the indicator back; dismiss() ends both.
    overlay.dismiss();
    QVERIFY(!overlay.shown());
}

// The overlay remembers a toast and an indicator side by side and shows the later one. Ending one
// uncovers the other if that is still due.
void TstFrame::toastAndIndicatorKeepEachOther()
{
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    // A toast covered by another request's indicator comes back when that
    // request ends.
    overlay.showError(QStringLiteral("IP check refused"));
    overlay.showLoading();
    QVERIFY(overlay.loading());
    overlay.hideLoading();
    QCOMPARE(overlay.kind(), FeedbackOverlay::Error);
    QCOMPARE(overlay.text(), QStringLiteral("IP check refused"));

    // A toast over the indicator is not taken away when its request ends.
    overlay.showLoading();
    // The error toast of the first block may still be waiting. This one replaces it, so nothing
    // comes back once it has timed out.
    overlay.showInfo(QStringLiteral("Port Set succeeded"));
    overlay.hideLoading();
    QCOMPARE(overlay.kind(), FeedbackOverlay::Info);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.shown(), 3000);

    // The indicator of a request still running comes back after a toast.
    overlay.showLoading();
    overlay.showSuccess(QStringLiteral("Extract Ip Success"));
    QVERIFY(!overlay.loading());
    // No second showLoading() is made: the indicator returns by itself when the toast's two
    // seconds are over.
    QTRY_VERIFY_WITH_TIMEOUT(overlay.loading(), 3000);
    overlay.hideLoading();
    QVERIFY(!overlay.shown());

    // dismiss() hides both at once.
    overlay.showLoading();
    overlay.showError(QStringLiteral("Connection timed out!"));
    overlay.dismiss();
    QVERIFY(!overlay.shown());
    // A request can end after the dismissal. Its hideLoading() then finds nothing to hide and must
    // not bring the error toast back.
    overlay.hideLoading();
    QVERIFY(!overlay.shown());
}

void TstFrame::dialogStackOpensByNameAndClosesTop()
{
    DialogStack &stack = DialogStack::instance();
    QVERIFY(!stack.open(QStringLiteral("NoSuchDialog"), 300, 200));
    QCOMPARE(stack.dialogs()->count(), 0);
    // Only the views the window opens by name open, not just any view of
    // the client.
    QVERIFY(!stack.open(QStringLiteral("FadingCircle"), 300, 200));
    QVERIFY(stack.open(QStringLiteral("LoginPage"), 300, 420));
    QVERIFY(stack.open(QStringLiteral("HomeCdkView"), 270, 170));
    QCOMPARE(stack.topName(), QStringLiteral("HomeCdkView"));
    // isOpen() looks through the whole stack, while topName() reports the last opened dialog only.
    QVERIFY(stack.isOpen(QStringLiteral("LoginPage")));
    stack.closeTop();
    QCOMPARE(stack.topName(), QStringLiteral("LoginPage"));
    stack.closeTop();
    // The stack is already empty here, so this extra call must do nothing.
    stack.closeTop();
    QCOMPARE(stack.dialogs()->count(), 0);
}

QEV_TEST_MAIN(TstFrame)

void TstFrame::softwareRendererWithoutGraphicsDevice_data()
{
    QTest::addColumn<QString>("deviceFile"); // made in the device folder
    QTest::addColumn<QByteArray>("backendVariable");
    QTest::addColumn<bool>("software");
    QTest::newRow("no graphics device") << "" << QByteArray() << true;
    QTest::newRow("only a display node") << "card0" << QByteArray() << true;
    QTest::newRow("a render node") << "renderD128" << QByteArray() << false;
    // No device exists in this row, as in the first, so only the variable can turn the result to
    // false: a choice made by the environment is kept.
    QTest::newRow("back end set by the environment") << "" << QByteArray("QT_QUICK_BACKEND") << false;
    QTest::newRow("graphics API set by the environment") << "" << QByteArray("QSG_RHI_BACKEND") << false;
}

// The device folder is a parameter of the chooser, so a temporary folder makes the rows
// independent of the machine's own graphics devices.
void TstFrame::softwareRendererWithoutGraphicsDevice()
{
    QFETCH(QString, deviceFile);
    QFETCH(QByteArray, backendVariable);
    QFETCH(bool, software);
    const QTemporaryDir dri;
    if (!deviceFile.isEmpty()) {
        // Opening for writing creates an empty ordinary file; its name alone makes the difference
        // between the rows.
        QFile node(dri.filePath(deviceFile));
        QVERIFY(node.open(QIODevice::WriteOnly));
    }
    if (!backendVariable.isEmpty())
        qputenv(backendVariable.constData(), "opengl");
    const QString before = QQuickWindow::sceneGraphBackend();
    const bool chosen = WindowUtil::chooseSceneGraphBackend(dri.path());
    // Unset before the checks, because a failed QCOMPARE leaves the slot and the variable would
    // reach the following rows.
    if (!backendVariable.isEmpty())
        qunsetenv(backendVariable.constData());
    QCOMPARE(chosen, software);
    QCOMPARE(QQuickWindow::sceneGraphBackend(), software ? QStringLiteral("software") : before);
    // The back end is a process-wide setting. Left at "software", it would become the next row's
    // starting value and hide whether the call changed anything.
    QQuickWindow::setSceneGraphBackend(before);
}

#include "tst_frame.moc"
