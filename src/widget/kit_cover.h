#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// What a layer over the window hides from the keyboard.  Placed in a layer
// (over its whole area), it covers what the window draws under the layer:
// a modal cover everything under it, another only what lies under its own
// rectangle (a notification in a corner).  While it is active, Tab and
// Shift+Tab never land on a covered control, and a control under a modal
// cover that still has the focus takes no key.  Tab and Shift+Tab stay among the
// controls of a modal cover's layer (its parent item) while the focus is
// in it, going round from the last to the first.  Where the next control
// in the window's order is not covered, Tab goes there as it always does
// (KeyNavigation included).
//
// A cover that holds back only the activation keys (`activationOnly`, the
// loading indicator's) keeps Space, Return, Enter and Select from the whole
// window while it is active, the layers drawn above it (popups) included,
// and leaves every other key and Tab as they are: it takes no part in Tab's
// way and traps nothing.
class KitCover : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool modal READ modal WRITE setModal NOTIFY modalChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool activationOnly READ activationOnly WRITE setActivationOnly NOTIFY activationOnlyChanged)

public:
    explicit KitCover(QQuickItem *parent = nullptr);
    ~KitCover() override;

    bool modal() const { return m_modal; }
    void setModal(bool modal);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool activationOnly() const { return m_activationOnly; }
    void setActivationOnly(bool activationOnly);

    // Whether `item` is in the covered layer (the cover's parent item).
    Q_INVOKABLE bool holds(QQuickItem *item) const;
    // Whether this cover, while active, hides `item` from the keyboard: it
    // lies outside the layer, is drawn under it and, for a cover that is
    // not modal, has its centre under the cover.
    Q_INVOKABLE bool covers(QQuickItem *item) const;
    // Whether the layer of another active modal cover, drawn over this
    // one, holds `item`.
    Q_INVOKABLE bool heldAbove(QQuickItem *item) const;
    // Whether `below` is drawn before (under) `above` in their window.
    static bool drawnUnder(const QQuickItem *below, const QQuickItem *above);

signals:
    void modalChanged();
    void activeChanged();
    void activationOnlyChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watch(QQuickWindow *window);

    bool m_modal = false;
    bool m_active = true;
    bool m_activationOnly = false;
    QPointer<QQuickWindow> m_window;
};
