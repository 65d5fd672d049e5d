#pragma once

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The one global feedback overlay: a loading indicator and short toasts of
// four kinds.  The root view draws it above everything; while it shows, it
// takes all pointer input and cannot be tapped away.  A toast hides itself
// after two seconds; the loading indicator stays until it is hidden.  One
// thing shows at a time, the latest, but neither takes the other away: a
// toast that the indicator covered comes back for the rest of its two
// seconds when the indicator is hidden, and the indicator of a request that
// still runs comes back when a toast shown over it ends.
class FeedbackOverlay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int toastMilliseconds READ toastMilliseconds CONSTANT)
    Q_PROPERTY(int indicatorSize READ indicatorSize CONSTANT)
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(QColor boxColor READ boxColor CONSTANT)
    Q_PROPERTY(QColor foreground READ foreground CONSTANT)

public:
    enum Kind { None, Loading, Success, Info, Error, Plain };
    Q_ENUM(Kind)

    static FeedbackOverlay &instance();
    static FeedbackOverlay *create(QQmlEngine *, QJSEngine *);

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool shown() const { return m_kind != None; }
    bool loading() const { return m_kind == Loading; }

    static constexpr int toastMilliseconds() { return 2000; }
    static constexpr int indicatorSize() { return 45; }
    static constexpr int radius() { return 10; }
    static QColor boxColor() { return QColor::fromRgba(0xFF43556B); }
    static QColor foreground() { return Qt::white; }

    Q_INVOKABLE void showLoading(const QString &status = {});
    Q_INVOKABLE void showSuccess(const QString &text);
    Q_INVOKABLE void showInfo(const QString &text);
    Q_INVOKABLE void showError(const QString &text);
    Q_INVOKABLE void showToast(const QString &text);
    // The request that showed the indicator has ended; a toast stays.
    Q_INVOKABLE void hideLoading();
    // Hides everything at once.
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    // Every show, for whoever needs to know what the user was told.
    void displayed(FeedbackOverlay::Kind kind, const QString &text);

private:
    explicit FeedbackOverlay(QObject *parent = nullptr);
    void display(Kind kind, const QString &text);
    void show(Kind kind, const QString &text);
    void toastEnded();

    Kind m_kind = None;
    QString m_text;
    // Whether a request wants the indicator, and the toast whose two
    // seconds run (shown, or covered by the indicator).
    bool m_loadingWanted = false;
    QString m_loadingText;
    Kind m_toastKind = None;
    QString m_toastText;
    QTimer m_toastTimer;
};
