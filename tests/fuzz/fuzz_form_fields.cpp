// Feeds any bytes to the control API's form reader, as a body and as the
// query of a URL, and checks that a field written by the form writer reads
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

    QUrl url(QStringLiteral("http://127.0.0.1/api/batch_get_ip"));
    url.setQuery(QString::fromUtf8(bytes));
    const FormFields query = FormFields::parse(url.query(QUrl::FullyEncoded).toLatin1());
    query.integer(QStringLiteral("num"), 0);

    // Split the bytes into a key and a value and write them as a form.
    const qsizetype cut = bytes.indexOf('\0');
    const QString key = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString value = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));
    if (!key.isEmpty()) {
        const FormFields back = FormFields::parse(FormFields::encode({{key, value}, {QStringLiteral("z"), key}}));
        if (!back.has(key) || back.value(key) != value)
            std::abort();
    }
    return 0;
}
