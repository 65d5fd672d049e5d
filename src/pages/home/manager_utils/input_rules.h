#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules that rewrite a field's text as the user types.  Each takes the
// field's text after the edit (and, for a port count, the begin port beside
// it) and gives the text the field shows; a view calls it from onTextEdited
// and writes the result back.  None of them depends on what the field held
// before the edit.
class InputRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Location, postal-code, login and registration fields: every CJK
    // ideograph (U+4E00 to U+9FA5) is dropped, everything else kept.
    Q_INVOKABLE static QString refuseCjk(const QString &text);
    // Count, port-count, API-port and freeze-time fields: digits only.
    Q_INVOKABLE static QString digitsOnly(const QString &text);
    // IP fields: digits and dots only; then a fourth character typed after
    // three without a dot among them becomes a dot.
    Q_INVOKABLE static QString ipField(const QString &text);
    // Begin and start ports: at most five digits, and an edit that leaves
    // anything else turns the whole text into "65535"; a number above 65535
    // becomes "0".
    Q_INVOKABLE static QString beginPort(const QString &text);
    // The extraction count: digits only; a number above 1000 becomes "1".
    Q_INVOKABLE static QString extractCount(const QString &text);
    // A port count beside a begin port: digits only; when both read as
    // numbers and their sum passes 65535, the count becomes 65535 minus the
    // begin port, so that the range stays within the port numbers.
    Q_INVOKABLE static QString portCount(const QString &text, const QString &beginPortText);

    // A text of decimal digits as a number, saturating at the largest qint64
    // for a digit string too long to hold; none for an empty text or any
    // other character.
    static std::optional<qint64> wholeNumber(const QString &text);

    static constexpr qint64 kLastPort = 65535;
    static constexpr qint64 kMaxExtractCount = 1000;
};
