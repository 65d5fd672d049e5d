/*
 * Parses form text into a hash and writes form text from a list of pairs; add() can run more than
 * once on the same hash, so of() gives the URL query precedence over the body for a repeated key.
 */
#include "form_fields.h"

#include <QHttpServerRequest>
#include <QUrl>

namespace {
QString decode(QByteArray part)
{
    // QUrl's decoder leaves "+" alone; in a form it is a blank.
    part.replace('+', "%20");
    // Decoding comes after the replacement, so an escaped plus survives: "a+b%2Bc" gives "a b+c".
    return QUrl::fromPercentEncoding(part);
}
} // namespace

void FormFields::add(const QByteArray &encoded)
{
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        // The first "=" splits the pair, so "a=b=c" gives the value "b=c"; without one, the key is
        // present with a null text.
        const qsizetype eq = pair.indexOf('=');
        const QString key = decode(eq < 0 ? pair : pair.left(eq));
        if (!m_values.contains(key))
            m_values.insert(key, eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
}

FormFields FormFields::parse(const QByteArray &encoded)
{
    FormFields fields;
    fields.add(encoded);
    return fields;
}

FormFields FormFields::of(const QHttpServerRequest &request) { return of(request.url(), request.body()); }

FormFields FormFields::of(const QUrl &url, const QByteArray &body)
{
    FormFields fields;
    // Still encoded, so that an escaped "&" in a value does not split the pair.
    fields.add(url.query(QUrl::FullyEncoded).toLatin1());
    fields.add(body);
    return fields;
}

qint64 FormFields::integer(const QString &key, qint64 fallback) const
{
    bool ok = false;
    // A missing key reads as an empty text, which fails to convert like an overflowing number and
    // so gives the fallback.
    const qint64 n = value(key).trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

QByteArray FormFields::encode(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}
