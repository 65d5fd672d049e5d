// Feeds any bytes to the control API's form reader: as a form body, as the
// query of a request target read the way the HTTP server reads it, and as
// both at once; and checks that a field written by the form writer reads
// back as it was.
#include "form_fields.h"

#include <QUrl>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const FormFields body = FormFields::parse(bytes);
    body.integer(QStringLiteral("port"), -1);
    body.value(QStringLiteral("server"));

    // A request target: the bytes up to the first blank are its query (a
    // request line ends the target there), the rest is the body.
    const qsizetype blank = bytes.indexOf(' ');
    const QUrl target = QUrl::fromEncoded("/api/batch_get_ip?" + (blank < 0 ? bytes : bytes.left(blank)));
    const FormFields request = FormFields::of(target, blank < 0 ? QByteArray() : bytes.mid(blank + 1));
    request.integer(QStringLiteral("num"), 0);
    request.value(QStringLiteral("country"));
    // The query comes first: a key in both keeps the query's value.
    const FormFields query = FormFields::of(target, {});
    for (const QString &key : {QStringLiteral("num"), QStringLiteral("port"), QStringLiteral("country")}) {
        if (query.has(key) && (!request.has(key) || request.value(key) != query.value(key)))
            std::abort();
    }

    // Split the bytes into a key and a value and write them as a form.
    const qsizetype cut = bytes.indexOf('\0');
    const QString key = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString value = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));
    if (!key.isEmpty()) {
        const FormFields back = FormFields::parse(FormFields::encode({{key, value}, {QStringLiteral("z"), key}}));
        if (!back.has(key) || back.value(key) != value)
            std::abort();
        // A written form as a query reads back the same.
        const QUrl url = QUrl::fromEncoded("/api/free_port?" + FormFields::encode({{key, value}}));
        const FormFields fromUrl = FormFields::of(url, {});
        if (!fromUrl.has(key) || fromUrl.value(key) != value)
            std::abort();
    }
    return 0;
}
