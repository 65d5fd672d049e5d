#include "utils/window_utils.h"

#include "utils/logger_utils.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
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
