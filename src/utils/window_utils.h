#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QQmlApplicationEngine;
class QQuickWindow;

// The main window's start-up options and the maximise toggle.
class WindowUtil : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize startSize{1200, 720};
    // The window that says why the program does not start.
    static constexpr auto kRefusalView = "qrc:/qt/qml/QevS5Proxy/StartRefusal.qml";

    explicit WindowUtil(QObject *parent = nullptr);

    // The window the options apply to; set once the root view has made it.
    static void setWindow(QQuickWindow *window);
    static QQuickWindow *window();

    // Waits until the root view of `engine` has made its window, then applies
    // the start-up options and shows and focuses it.  Returns at once.
    static void setWindowSize(QQmlApplicationEngine *engine);
    // Applies the start-up options to `window` and shows and focuses it.
    static void applyStartOptions(QQuickWindow *window);

    // Where this machine has no graphics device to draw with (no render
    // node under `driDir`), OpenGL would run in software and cost about a
    // second at start and 110 MB: Qt Quick then draws with its own software
    // renderer instead.  A back end chosen through the environment
    // (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands.  Called before the first
    // window is made; returns whether the software renderer was chosen.
    static bool chooseSceneGraphBackend(const QString &driDir = QStringLiteral("/dev/dri"));

    // Shows the window in front and gives it the keyboard: restored when
    // minimised, shown when hidden.
    static void bringToFront();

    // Says why the program does not start, in a window of its own with one
    // button, before the main window exists; returns once it is closed (or
    // the program is asked to quit), at once where no screen can show it
    // (the offscreen platform).
    static void showRefusal(const QString &text);

    // Restores a maximised window, maximises any other.
    Q_INVOKABLE void windowMaximize();
};
