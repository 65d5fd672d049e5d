#include "utils/window_utils.h"

#include "utils/logger_utils.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#if defined(QEV_HAS_XCB)
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#endif
#include <QSGRendererInterface>
#include <QScreen>

namespace {
QPointer<QQuickWindow> g_window;

// The platform offers a title bar that is hidden while the window buttons
// stay only on macOS; elsewhere the system's title bar stays.
void hideTitleBar(QQuickWindow *)
{
}
} // namespace

WindowUtil::WindowUtil(QObject *parent) : QObject(parent) {}

namespace {
// Where no window manager runs on X11, Qt sets the keyboard focus itself
// with the time of the last event it saw; after another program took the
// focus that time is too old and the X server ignores the request.  The
// server's own "now" is honoured.  Where a window manager runs, the request
// Qt sent it stands.
void focusWithoutWindowManager(QQuickWindow *window)
{
#if defined(QEV_HAS_XCB)
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    static constexpr char kManagerSelection[] = "WM_S0";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof(kManagerSelection) - 1, kManagerSelection), nullptr);
    if (!atom)
        return;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool managed = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    if (managed)
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}
} // namespace

void WindowUtil::setWindow(QQuickWindow *window) { g_window = window; }

QQuickWindow *WindowUtil::window() { return g_window.data(); }

bool WindowUtil::chooseSceneGraphBackend(const QString &driDir)
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    if (!QDir(driDir).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty())
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

void WindowUtil::setWindowSize(QQmlApplicationEngine *engine)
{
    QObject::connect(
        engine, &QQmlApplicationEngine::objectCreated, engine,
        [](QObject *object, const QUrl &) {
            auto *window = qobject_cast<QQuickWindow *>(object);
            if (!window) {
                Logger::write(QStringLiteral("window set-up: the root view made no window"), true);
                return;
            }
            setWindow(window);
            applyStartOptions(window);
        },
        Qt::SingleShotConnection);
}

void WindowUtil::applyStartOptions(QQuickWindow *window)
{
    hideTitleBar(window);
    if (window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        window->setWindowStates(Qt::WindowNoState);
    window->resize(startSize);
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame({}, window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->setPosition(frame.topLeft());
    }
    window->setMinimumSize(startSize);
    window->setColor(Qt::transparent);
    window->setFlag(Qt::Tool, false); // stays in the task bar and the dock
    window->show();
    window->requestActivate();
}

void WindowUtil::bringToFront()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    if (w->windowStates() & Qt::WindowMinimized)
        w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->requestActivate();
    focusWithoutWindowManager(w);
}

void WindowUtil::showRefusal(const QString &text)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("text"), text}});
    engine.load(QUrl(QString::fromLatin1(kRefusalView)));
    auto *shown = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!shown)
        return;
    // Closing the last window ends the loop; hiding it does too.
    QObject::connect(shown, &QWindow::visibleChanged, qApp, [](bool visible) {
        if (!visible)
            QCoreApplication::exit(0);
    });
    shown->show();
    shown->requestActivate();
    // The application's own loop, so that a quit (a signal, the session's
    // end) ends it too.
    QGuiApplication::exec();
}

void WindowUtil::windowMaximize()
{
    QQuickWindow *w = window();
    if (!w)
        return;
    if (w->windowStates() & Qt::WindowMaximized)
        w->showNormal();
    else
        w->showMaximized();
}
