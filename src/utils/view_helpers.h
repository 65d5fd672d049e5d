#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The shared helpers the views call, in one place: the texts the list pages
// and tables show (flags, break points, masked IPs, expiry and day counts),
// the stored login flag that some buttons check before they act, and copying
// a text with the success toast.  Each is the C++ function of
// public_methods or config; nothing here keeps state.
class ViewHelpers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A country code as its flag ("us" → the US flag).
    Q_INVOKABLE static QString countryFlag(const QString &code);
    // The width the flag of `code` takes on a line of text of `pixelSize`
    // (what "image://flag/<pixelSize>/<code>" shows, see FlagImageProvider).
    Q_INVOKABLE static qreal flagAdvance(const QString &code, int pixelSize);
    // The English name of a country from its two-letter code; "" for a
    // code that is not assigned.
    Q_INVOKABLE static QString countryName(const QString &code);
    // The text with a zero-width break after every character.
    Q_INVOKABLE static QString breakWord(const QString &text);
    // "203.0.113.7" → "203.0.***.***".
    Q_INVOKABLE static QString maskedIp(const QString &ip);
    // Expiry (Unix seconds): passed, local "yyyy-MM-dd HH:mm", whole days left.
    Q_INVOKABLE static bool isExpired(qint64 expiry);
    Q_INVOKABLE static QString expiryText(qint64 expiry);
    Q_INVOKABLE static qint64 daysRemaining(qint64 expiry);
    // A bind time (decimal Unix seconds) as local "MM-dd HH:mm:ss", "" when
    // it is not a whole number.
    Q_INVOKABLE static QString extractTime(const QString &bindTime);
    // The stored login flag (preference IsLogin), false when unset.
    Q_INVOKABLE static bool storedIsLogin();
    // A message body or release notes from the service, made safe for the
    // two rich-text panes (SafeHtml::clean).
    Q_INVOKABLE static QString safeHtml(const QString &html);
    // The text of such a body without its markup (what the pane reads out).
    Q_INVOKABLE static QString safeHtmlText(const QString &html);
    // `address` when it is an http or https address, else "": what a view
    // hands a remote picture's source.
    Q_INVOKABLE static QString webAddress(const QString &address);
    // Puts `text` on the clipboard and shows the success toast "Copy success!".
    Q_INVOKABLE static void copyWithToast(const QString &text);
};
