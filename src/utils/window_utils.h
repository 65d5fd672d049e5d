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

    explicit WindowUtil(QObject *parent = nullptr);

    // The window the options apply to; set once the root view has made it.
    static void setWindow(QQuickWindow *window);
    static QQuickWindow *window();

    // Waits until the root view of `engine` has made its window, then applies
    // the start-up options and shows and focuses it.  Returns at once.
    static void setWindowSize(QQmlApplicationEngine *engine);
    // Applies the start-up options to `window` and shows and focuses it.
    static void applyStartOptions(QQuickWindow *window);

    // Restores a maximised window, maximises any other.
    Q_INVOKABLE void windowMaximize();
};
