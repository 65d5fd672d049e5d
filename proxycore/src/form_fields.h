#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class QHttpServerRequest;
class QUrl;

// The fields of an application/x-www-form-urlencoded text.  Every key and
// value may be percent-encoded, and "+" stands for a blank.  A key that comes
// twice keeps its first value.
class FormFields
{
public:
    static FormFields parse(const QByteArray &encoded);
    // A form body: every key and value percent-encoded, in the given order.
    static QByteArray encode(const QList<QPair<QString, QString>> &fields);
    // The URL query and then the body of a request.
    static FormFields of(const QHttpServerRequest &request);
    static FormFields of(const QUrl &url, const QByteArray &body);

    bool has(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }
    // The value as a whole number, or `fallback` when missing or not one.
    qint64 integer(const QString &key, qint64 fallback) const;

private:
    void add(const QByteArray &encoded);
    QHash<QString, QString> m_values;
};
