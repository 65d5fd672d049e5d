#pragma once

#include <QAccessibleObject>

class QQuickItem;

// What the accessibility bus sees of the kit's text fields (KitTextField,
// the views built on it, and the text of KitTextArea): an editable text
// named by the field's `accessibleName`, whose text is the text the field
// shows.  A field in password mode thus hands out its dots, never the
// password, and keeps its name and its password role, so that screen
// readers announce it, do not echo it and tests still find it by name.
// (Qt Quick's own accessible of a text field hands out its clear text and
// drops its name as soon as it is a password field.)  Its text has no
// formatting, and it answers for the character, word, sentence and line
// at, before and after every offset (Qt's own walk never returns from the
// end of a text); a one-line field is one line, an area has its shown
// lines.
//
// install() puts it in place of Qt Quick's accessible for every text field
// and text area that has an `accessibleName` property; call it once before
// the first view is loaded.
class TextFieldAccessible : public QAccessibleObject,
                            public QAccessibleTextInterface,
                            public QAccessibleActionInterface
{
public:
    TextFieldAccessible(QQuickItem *field, bool severalLines);

    static void install();
    // The accessible for `object` of class `className` (one class of its
    // chain at a time, most derived first), or nullptr for another object.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    // The interface.
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType kind) override;

    // Its text, as shown.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;

    // Its one action: taking the keyboard focus.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QQuickItem *field() const;
    // The text the field shows: dots in password mode.
    QString shownText() const;
    // The items under the field that the bus shows, in reading order.
    QList<QQuickItem *> accessibleChildren() const;
    // The offsets where the items of `kind` begin, and the text's length.
    QList<int> itemEdges(QAccessible::TextBoundaryType kind) const;

    // A text area rather than a one-line field.
    const bool m_severalLines;
};
