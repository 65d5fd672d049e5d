#include "kit_cover.h"

#include <QKeyEvent>
#include <QList>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>

namespace {

// The one key filter of a window that has covers: it sees every key before
// the window's items do.
class CoverGuard : public QObject
{
public:
    explicit CoverGuard(QQuickWindow *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    static CoverGuard *find(QQuickWindow *window)
    {
        // (Without a meta-object of its own, found by its name.)
        QObject *found = window ? window->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly)
                                : nullptr;
        return dynamic_cast<CoverGuard *>(found);
    }
    static CoverGuard *of(QQuickWindow *window)
    {
        CoverGuard *guard = find(window);
        return guard ? guard : new CoverGuard(window);
    }

    void add(KitCover *cover)
    {
        if (!m_covers.contains(cover))
            m_covers.append(cover);
    }
    void remove(KitCover *cover) { m_covers.removeAll(cover); }

    // The active covers that hide controls from the keyboard, or with
    // `activationOnly` those that hold back only the activation keys.
    QList<KitCover *> activeCovers(bool activationOnly = false) const
    {
        QList<KitCover *> covers;
        for (const QPointer<KitCover> &cover : m_covers)
            if (cover && cover->active() && cover->isVisible() && cover->parentItem()
                && cover->activationOnly() == activationOnly)
                covers.append(cover);
        return covers;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (holdActivation(*key, event->type() == QEvent::KeyRelease))
            return true;
        QQuickItem *focused = m_window->activeFocusItem();
        const QList<KitCover *> covers = activeCovers();
        if (covers.isEmpty())
            return false;
        const bool focusCovered = focused == nullptr || coveredByAny(covers, focused);
        // Under a veil a control takes no key; one that a notification
        // hides only drops out of Tab's way (it stays in use for whoever
        // gave it the focus, a screen reader say).
        if (!isTab(*key))
            return focused != nullptr && std::any_of(covers.begin(), covers.end(), [focused](KitCover *c) {
                       return c->modal() && c->covers(focused);
                   });
        if (event->type() == QEvent::KeyRelease)
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        return moveFocus(covers, focused, focusCovered, forward);
    }

private:
    static constexpr const char *kName = "kitCoverGuard";

    static bool isActivation(const QKeyEvent &key)
    {
        return key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter
               || key.key() == Qt::Key_Select;
    }

    // While an activation-only cover is active, no activation key acts
    // anywhere in the window, in the layers drawn above the cover (popups)
    // as much as under it: a press is held back, and so are the key's
    // repeats, also those that come after the cover has gone, until the key
    // is let go.  Its release is held back while the cover stays and
    // delivered once it has gone.  A press that went through before the
    // cover came keeps its release, so that no control is left pressed;
    // only its repeats are held back meanwhile.
    bool holdActivation(const QKeyEvent &key, bool release)
    {
        if (!isActivation(key))
            return false;
        const int code = key.key();
        const bool holding = !activeCovers(true).isEmpty();
        if (key.isAutoRepeat())
            return holding || m_heldKeys.contains(code);
        if (release)
            return m_heldKeys.remove(code) && holding;
        if (holding)
            m_heldKeys.insert(code);
        else
            m_heldKeys.remove(code);
        return holding;
    }

    static bool isTab(const QKeyEvent &key)
    {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
    }

    static bool coveredByAny(const QList<KitCover *> &covers, QQuickItem *item)
    {
        return std::any_of(covers.begin(), covers.end(), [item](KitCover *c) { return c->covers(item); });
    }

    // The innermost modal layer that holds the focus: Tab stays in it.
    static KitCover *trapOf(const QList<KitCover *> &covers, QQuickItem *focused)
    {
        KitCover *trap = nullptr;
        for (KitCover *cover : covers)
            if (cover->modal() && cover->holds(focused)
                && (!trap || trap->parentItem()->isAncestorOf(cover->parentItem())))
                trap = cover;
        return trap;
    }

    // Tab's next stop: the next control in the window's order that no cover
    // hides (and that is in the trap, while the focus is in one).  When that
    // is the next control anyway, the window moves the focus itself; the
    // key is taken only when the focus has to go elsewhere.
    bool moveFocus(const QList<KitCover *> &covers, QQuickItem *focused, bool focusCovered, bool forward)
    {
        KitCover *trap = focusCovered ? nullptr : trapOf(covers, focused);
        const auto allowed = [&](QQuickItem *item) {
            return !coveredByAny(covers, item) && (!trap || trap->holds(item));
        };
        QQuickItem *start = focused ? focused : m_window->contentItem();
        QQuickItem *next = start->nextItemInFocusChain(forward);
        bool natural = !focusCovered;
        // The window's order goes round; it holds fewer controls than this.
        for (int step = 0; next && step < 5000; ++step) {
            if (allowed(next))
                break;
            natural = false;
            if (next == start) {
                next = nullptr;
                break;
            }
            next = next->nextItemInFocusChain(forward);
        }
        if (natural)
            return false;
        if (next && next != focused)
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    QQuickWindow *m_window;
    QList<QPointer<KitCover>> m_covers;
    QSet<int> m_heldKeys;
};

// An item's chain of parents, the item first.
QList<const QQuickItem *> lineage(const QQuickItem *item)
{
    QList<const QQuickItem *> line;
    for (const QQuickItem *up = item; up; up = up->parentItem())
        line.append(up);
    return line;
}

} // namespace

KitCover::KitCover(QQuickItem *parent) : QQuickItem(parent) {}

KitCover::~KitCover()
{
    if (CoverGuard *guard = CoverGuard::find(m_window))
        guard->remove(this);
}

void KitCover::setModal(bool modal)
{
    if (m_modal == modal)
        return;
    m_modal = modal;
    emit modalChanged();
}

void KitCover::setActivationOnly(bool activationOnly)
{
    if (m_activationOnly == activationOnly)
        return;
    m_activationOnly = activationOnly;
    emit activationOnlyChanged();
}

void KitCover::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}

bool KitCover::holds(QQuickItem *item) const
{
    const QQuickItem *layer = parentItem();
    return item && layer && (item == layer || layer->isAncestorOf(item));
}

bool KitCover::covers(QQuickItem *item) const
{
    const QQuickItem *layer = parentItem();
    if (!m_active || !isVisible() || !item || !layer || holds(item) || item->window() != window())
        return false;
    if (!drawnUnder(item, layer))
        return false;
    if (m_modal)
        return true;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return mapRectToScene(boundingRect()).contains(centre);
}

bool KitCover::heldAbove(QQuickItem *item) const
{
    const CoverGuard *guard = CoverGuard::find(m_window);
    if (!guard)
        return false;
    const QList<KitCover *> covers = guard->activeCovers();
    return std::any_of(covers.begin(), covers.end(),
                       [&](KitCover *c) {
                           return c != this && c->modal() && c->holds(item)
                                  && drawnUnder(parentItem(), c->parentItem());
                       });
}

bool KitCover::drawnUnder(const QQuickItem *below, const QQuickItem *above)
{
    const QList<const QQuickItem *> lowLine = lineage(below);
    const QList<const QQuickItem *> highLine = lineage(above);
    // A parent is drawn before its children.
    if (highLine.contains(below))
        return true;
    if (lowLine.contains(above))
        return false;
    // The two children of the nearest common parent on either line decide:
    // the lower z first, then the earlier child.
    for (int i = 1; i < lowLine.size(); ++i) {
        const int j = int(highLine.indexOf(lowLine[i]));
        if (j < 1)
            continue;
        const QQuickItem *low = lowLine[i - 1];
        const QQuickItem *high = highLine[j - 1];
        if (low->z() != high->z())
            return low->z() < high->z();
        const QList<QQuickItem *> children = lowLine[i]->childItems();
        return children.indexOf(const_cast<QQuickItem *>(low)) < children.indexOf(const_cast<QQuickItem *>(high));
    }
    return false;
}

void KitCover::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

void KitCover::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (CoverGuard *guard = CoverGuard::find(m_window))
        guard->remove(this);
    m_window = window;
    if (m_window)
        CoverGuard::of(m_window)->add(this);
}
