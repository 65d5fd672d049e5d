#include "widget/text_field_accessible.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The name a kit field gives itself on the bus; a text field with this
// property is one of the kit's.
constexpr auto kNameProperty = "accessibleName";
// TextInput.Normal: every other echo mode hides the text.
constexpr int kNormalEcho = 0;

void collectAccessible(QQuickItem *item, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : item->childItems()) {
        // An item the bus does not show stands aside for its own children.
        if (QAccessible::queryAccessibleInterface(child))
            found.append(child);
        else
            collectAccessible(child, found);
    }
}

// The offsets where the words, sentences or characters (graphemes) of
// `text` begin and end, in order, from 0 to the text's length.  Between
// words and sentences only the edges of an item count, so that a run of
// blanks or marks between two words is one item of its own.
QList<int> finderEdges(const QString &text, QTextBoundaryFinder::BoundaryType finderType)
{
    QList<int> edges{0};
    const int length = int(text.size());
    QTextBoundaryFinder finder(finderType, text);
    constexpr auto itemEdge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    // toNextBoundary() answers -1 once it has passed the end: the walk stops there.
    for (int at = finder.toNextBoundary(); at > 0 && at < length; at = finder.toNextBoundary()) {
        if (finderType == QTextBoundaryFinder::Grapheme || (finder.boundaryReasons() & itemEdge))
            edges.append(at);
    }
    if (length > 0)
        edges.append(length);
    return edges;
}

// The item from edges[index] to the next edge, or the empty item at the
// end when there is none.
QString itemFrom(const QString &text, const QList<int> &edges, qsizetype index, int *startOffset, int *endOffset)
{
    *startOffset = edges.at(index);
    *endOffset = index + 1 < edges.size() ? edges.at(index + 1) : *startOffset;
    return text.mid(*startOffset, *endOffset - *startOffset);
}

// Lines, paragraphs and the whole text are all told by line.
bool byLine(QAccessible::TextBoundaryType kind)
{
    return kind != QAccessible::CharBoundary && kind != QAccessible::WordBoundary
        && kind != QAccessible::SentenceBoundary;
}

// The index of the first edge after `offset`.
qsizetype firstEdgeAfter(const QList<int> &edges, int offset)
{
    return std::upper_bound(edges.cbegin(), edges.cend(), offset) - edges.cbegin();
}

QString noItem(int *startOffset, int *endOffset)
{
    *startOffset = -1;
    *endOffset = -1;
    return {};
}

} // namespace

TextFieldAccessible::TextFieldAccessible(QQuickItem *field, bool severalLines)
    : QAccessibleObject(field), m_severalLines(severalLines)
{
}

void TextFieldAccessible::install() { QAccessible::installFactory(&TextFieldAccessible::create); }

QAccessibleInterface *TextFieldAccessible::create(const QString &className, QObject *object)
{
    // Asked at the template's class, before Qt Quick answers for every item.
    const bool area = className == QLatin1String("QQuickTextArea");
    if (!area && className != QLatin1String("QQuickTextField"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || item->metaObject()->indexOfProperty(kNameProperty) < 0)
        return nullptr;
    return new TextFieldAccessible(item, area);
}

QQuickItem *TextFieldAccessible::field() const { return static_cast<QQuickItem *>(object()); }

QString TextFieldAccessible::shownText() const
{
    // An area shows its text as it is; a field may show dots.
    return field()->property(m_severalLines ? "text" : "displayText").toString();
}

QList<int> TextFieldAccessible::itemEdges(QAccessible::TextBoundaryType kind) const
{
    const QString shown = shownText();
    switch (kind) {
    case QAccessible::CharBoundary:
        return finderEdges(shown, QTextBoundaryFinder::Grapheme);
    case QAccessible::WordBoundary:
        return finderEdges(shown, QTextBoundaryFinder::Word);
    case QAccessible::SentenceBoundary:
        return finderEdges(shown, QTextBoundaryFinder::Sentence);
    default:
        break;
    }
    // A field is one line; an area's line begins after a line feed and
    // where the text wraps onto a lower row.
    const int length = int(shown.size());
    QList<int> edges{0};
    if (m_severalLines && length > 0) {
        qreal rowTop = characterRect(0).top();
        for (int offset = 1; offset < length; ++offset) {
            const qreal top = characterRect(offset).top();
            if (shown.at(offset - 1) == u'\n' || top > rowTop) {
                edges.append(offset);
                rowTop = top;
            }
        }
    }
    if (length > 0)
        edges.append(length);
    return edges;
}

QWindow *TextFieldAccessible::window() const { return field()->window(); }

QAccessibleInterface *TextFieldAccessible::parent() const
{
    QQuickWindow *window = field()->window();
    for (QQuickItem *up = field()->parentItem(); up; up = up->parentItem()) {
        if (window && up == window->contentItem())
            return QAccessible::queryAccessibleInterface(window);
        if (QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(up))
            return shown;
    }
    return nullptr;
}

QList<QQuickItem *> TextFieldAccessible::accessibleChildren() const
{
    QList<QQuickItem *> found;
    collectAccessible(field(), found);
    return found;
}

QAccessibleInterface *TextFieldAccessible::child(int index) const
{
    const QList<QQuickItem *> children = accessibleChildren();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                 : nullptr;
}

int TextFieldAccessible::childCount() const { return int(accessibleChildren().size()); }

int TextFieldAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child ? int(accessibleChildren().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
}

QAccessibleInterface *TextFieldAccessible::childAt(int x, int y) const
{
    const QList<QQuickItem *> children = accessibleChildren();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QAccessibleInterface *child = QAccessible::queryAccessibleInterface(*it);
        if (child && !child->state().invisible && child->rect().contains(x, y))
            return child;
    }
    return nullptr;
}

QString TextFieldAccessible::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name:
        return field()->property(kNameProperty).toString();
    case QAccessible::Value:
        return shownText();
    default:
        return {};
    }
}

QRect TextFieldAccessible::rect() const
{
    QQuickItem *item = field();
    if (!item->window() || !item->isVisible() || qFuzzyIsNull(item->opacity()))
        return {};
    return QRect(item->mapToGlobal(QPointF(0, 0)).toPoint(), QSize(int(item->width()), int(item->height())));
}

QAccessible::Role TextFieldAccessible::role() const { return QAccessible::EditableText; }

QAccessible::State TextFieldAccessible::state() const
{
    QQuickItem *item = field();
    QQuickWindow *window = item->window();
    const QRect box = rect();
    const bool readOnly = item->property("readOnly").toBool();

    QAccessible::State state;
    state.invisible = box.isNull() || !window || !window->isVisible();
    if (window && !box.isNull())
        state.offscreen = !QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersects(box);
    state.disabled = !item->isEnabled();
    state.focusable = item->isEnabled();
    state.focused = item->hasActiveFocus();
    state.editable = !readOnly;
    state.readOnly = readOnly;
    state.selectableText = true;
    state.passwordEdit = !m_severalLines && item->property("echoMode").toInt() != kNormalEcho;
    state.multiLine = m_severalLines;
    return state;
}

void *TextFieldAccessible::interface_cast(QAccessible::InterfaceType kind)
{
    if (kind == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (kind == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

void TextFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && selectionCount() == 1) {
        *startOffset = field()->property("selectionStart").toInt();
        *endOffset = field()->property("selectionEnd").toInt();
    }
}

int TextFieldAccessible::selectionCount() const
{
    return field()->property("selectionStart").toInt() != field()->property("selectionEnd").toInt() ? 1 : 0;
}

void TextFieldAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TextFieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(field(), "deselect");
}

void TextFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(field(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int TextFieldAccessible::cursorPosition() const { return field()->property("cursorPosition").toInt(); }

void TextFieldAccessible::setCursorPosition(int position) { field()->setProperty("cursorPosition", position); }

QString TextFieldAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    if (endOffset < 0 || endOffset > shown.size())
        endOffset = int(shown.size());
    startOffset = qBound(0, startOffset, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
}

int TextFieldAccessible::characterCount() const { return int(shownText().size()); }

QRect TextFieldAccessible::characterRect(int offset) const
{
    QRectF at;
    QMetaObject::invokeMethod(field(), "positionToRectangle", Q_RETURN_ARG(QRectF, at), Q_ARG(int, offset));
    if (at.isNull())
        return {};
    return QRect(field()->mapToGlobal(at.topLeft()).toPoint(), at.size().toSize());
}

int TextFieldAccessible::offsetAtPoint(const QPoint &point) const
{
    // The character whose box holds the point, or else the nearest one on
    // the line: a field is one short line.
    const int count = characterCount();
    int nearest = -1;
    int distance = 0;
    for (int offset = 0; offset < count; ++offset) {
        const QRect box = characterRect(offset);
        if (box.contains(point))
            return offset;
        const int away = qAbs(box.center().x() - point.x());
        if (nearest < 0 || away < distance) {
            nearest = offset;
            distance = away;
        }
    }
    return nearest;
}

void TextFieldAccessible::scrollToSubstring(int, int) {}

QString TextFieldAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QString TextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    const QString shown = shownText();
    const int length = int(shown.size());
    if (offset == -1)
        offset = length;
    if (shown.isEmpty() || offset < 0 || offset > length)
        return noItem(startOffset, endOffset);
    if (offset == length && boundaryType == QAccessible::CharBoundary)
        return noItem(startOffset, endOffset);
    const QList<int> edges = itemEdges(boundaryType);
    // The last edge at or before the offset begins its item; at the end of
    // the text that is the empty item there, but the end is still on the
    // last line, unless a line feed ends the text: then the end begins an
    // empty line of its own.
    qsizetype index = firstEdgeAfter(edges, offset) - 1;
    if (offset == length && byLine(boundaryType) && shown.back() != u'\n')
        --index;
    return itemFrom(shown, edges, index, startOffset, endOffset);
}

QString TextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    const QString shown = shownText();
    const int length = int(shown.size());
    if (offset == -1)
        offset = length;
    if (shown.isEmpty() || offset <= 0 || offset > length)
        return noItem(startOffset, endOffset);
    // The item that ends at the last edge at or before the offset.
    const QList<int> edges = itemEdges(boundaryType);
    const qsizetype end = firstEdgeAfter(edges, offset) - 1;
    return end == 0 ? noItem(startOffset, endOffset) : itemFrom(shown, edges, end - 1, startOffset, endOffset);
}

QString TextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    const QString shown = shownText();
    const int length = int(shown.size());
    if (shown.isEmpty() || offset < -1 || offset >= length)
        return noItem(startOffset, endOffset);
    // The item that begins at the first edge after the offset; past the
    // last item, the empty item at the end.
    const QList<int> edges = itemEdges(boundaryType);
    return itemFrom(shown, edges, firstEdgeAfter(edges, offset), startOffset, endOffset);
}

QStringList TextFieldAccessible::actionNames() const
{
    return field()->isEnabled() ? QStringList{QAccessibleActionInterface::setFocusAction()} : QStringList{};
}

void TextFieldAccessible::doAction(const QString &actionName)
{
    if (actionName == QAccessibleActionInterface::setFocusAction() && field()->isEnabled())
        field()->forceActiveFocus(Qt::OtherFocusReason);
}

QStringList TextFieldAccessible::keyBindingsForAction(const QString &) const { return {}; }
