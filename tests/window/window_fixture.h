#pragma once

#include "fake_service.h"
#include "url_catcher.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class HomePageController;
class MyApp;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace qev::test {

// The started client as a user meets it: the fake service on 127.0.0.1, the
// whole window loaded from Main.qml by MyApp, and the real controller the
// window looks up.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    // Starts the fake, then the window; waits until it is exposed and the start-up has ended
    // (the advert shown, the login dialog open).
    bool start();

    FakeService &service() { return m_service; }
    QQuickWindow *window() const;
    HomePageController *controller() const;

    // Back to a quiet window: no toast, no dialog, no popup or panel, light
    // theme, rotating page, signed out, the pointer parked on empty ground.
    void reset();

    // Items of the window by objectName (built layers only).
    QQuickItem *item(const QString &objectName) const;
    static QQuickItem *find(QQuickItem *root, const QString &objectName);
    QPoint centreOf(const QString &objectName) const;
    // The named item's `text`, or a note that the window shows no such item.
    QString textOf(const QString &objectName) const;
    // Whether the window has the named item and it is visible.
    bool shows(const QString &objectName) const;
    // The text of the kit tool tip the window shows, "" while none shows.
    QString shownToolTip() const;
    // A left click or a pointer move on the centre of the named item; false
    // when the window shows no such item.
    bool click(const QString &objectName);
    bool hover(const QString &objectName);
    // Lets the window lay out and draw what changed (positioners and lists
    // place their items when the next frame is made).
    void nextFrame() const;
    // A click on the named item once it is on screen where the window shows
    // it (waiting up to 3 s for it to show); false when it never does.
    bool clickWhenShown(const QString &objectName);
    void clickAt(QPoint point);
    void moveTo(QPoint point);
    // Signs in with the fake's account stored, a port range of `ports`
    // ports from `begin`, and starts the proxy core in process on loopback,
    // its saved ports bound again; false when it did not start.
    bool startCore(quint16 begin, int ports);
    // Stops the core and leaves the local address and the stored login as
    // the start-up found them.
    bool stopCore();
    // Types `text` on the window's focused item, one key a character (also
    // characters no key of the keyboard gives).
    void typeText(const QString &text) const;
    // Walks the table list `listName` of at least three pages of rows by
    // keyboard, one press a move: it takes the focus, then End, Home, Page
    // Down twice, Page Up, Ctrl+End and Ctrl+Home.  Empty when each press
    // made the row where it belongs the current one and kept it in view;
    // otherwise what went wrong.
    QString walkByPageKeys(const QString &listName);
    // The accessibility bus's description of the named item.
    QString accessibleDescription(const QString &objectName) const;
    // A point of the page area that no control covers.
    static QPoint emptyGround() { return {700, 420}; }

    // Saves the window's image as <stem>-light.png and <stem>-dark.png with
    // the page of left-column item `navItem` chosen in each theme (the
    // column keeps one choice per theme), back in the light theme after;
    // false when an image could not be saved.
    bool savePageInBothThemes(const QString &stem, int navItem);

    // Signs in for the views' sake only: the holders a login fills.
    void showSignedIn(const QString &username, const QString &email, const QString &payDesk = {});

    QQmlEngine *engine() const;


private:
    std::optional<QPoint> visibleCentre(const QString &objectName) const;

    FakeService m_service;
    std::unique_ptr<MyApp> m_app;
};

} // namespace qev::test
