#pragma once

#include "common/list_model.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// One open modal dialog: the QML view named `name`, shown at the given size.
struct DialogEntry
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QUrl source MEMBER source)
    Q_PROPERTY(int dialogWidth MEMBER width)
    Q_PROPERTY(int dialogHeight MEMBER height)
    Q_PROPERTY(bool dismissible MEMBER dismissible)

public:
    QString name;
    QUrl source;
    int width = 0;
    int height = 0;
    // Whether a tap outside it or Escape closes it.
    bool dismissible = true;
    bool operator==(const DialogEntry &) const = default;
};

// The window's modal dialogs, bottom first.  The root view renders each entry
// over the page; only the topmost takes input.
class DialogStack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ListModelBase *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(QString topName READ topName NOTIFY topChanged)

public:
    static DialogStack &instance();
    static DialogStack *create(QQmlEngine *, QJSEngine *);

    ListModelBase *dialogs() { return &m_dialogs; }
    QString topName() const;
    bool isOpen(const QString &name) const;

    // Opens the view named `name` (a QML file <name>.qml of the client) at
    // the given size.  False when the client has no such view.
    Q_INVOKABLE bool open(const QString &name, int width, int height);
    // The same for a dialog that only its own controls close: a tap
    // outside it and Escape leave it open.
    Q_INVOKABLE bool openFixed(const QString &name, int width, int height);
    // Whether the topmost dialog closes on a tap outside it and on Escape
    // (true when none is open).
    bool topDismissible() const;
    // Closes the topmost dialog; nothing happens when none is open.
    Q_INVOKABLE void closeTop();
    Q_INVOKABLE void closeAll();
    // Closes the dialog of that view, wherever it stands; nothing happens
    // when it is not open (an action that ends after its dialog was closed).
    void closeNamed(const QString &name);

    // The resource address of the client's view named `name`, or empty.
    Q_INVOKABLE static QUrl viewUrl(const QString &name);

    // Every view the window opens by name: the modal dialogs, the panels of
    // the home page and the pages of the page area.  A layer or dialog
    // names only these.
    static const QStringList &viewNames();
    Q_INVOKABLE static bool isKnownView(const QString &name);
    // The names of viewNames() that no QML file of the client defines; the
    // application prints each as an error at start.
    static QStringList missingViews();

signals:
    void topChanged();

private:
    // Not default-constructible from outside: QML must take the one
    // instance through create(), not build a second stack of its own.
    explicit DialogStack(QObject *parent = nullptr) : QObject(parent) {}
    bool append(const QString &name, int width, int height, bool dismissible);
    GadgetListModel<DialogEntry> m_dialogs;
};
