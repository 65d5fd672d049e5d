#include "utils/crypto_utils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSettings>

namespace {
constexpr int kSaltLength = 13;
constexpr char kSaltSymbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";

QString setting(const QString &key, const QString &fallback)
{
    const QString value = QSettings().value(key).toString();
    return value.isEmpty() ? fallback : value;
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}
} // namespace

QString CryptoUtils::firstText() { return setting(kFirstTextKey, kDefaultFirstText); }
QString CryptoUtils::secondText() { return setting(kSecondTextKey, kDefaultSecondText); }

QByteArray CryptoUtils::_doEor(const QByteArray &mask, const QByteArray &data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    if (mask.isEmpty())
        return data;
    const qsizetype m = mask.size();
    for (qsizetype i = 0; i < data.size(); ++i)
        out[i] = char(data[i] ^ mask[i % m]);
    return out;
}

QString CryptoUtils::_getRandomStr()
{
    QString salt;
    salt.reserve(kSaltLength);
    for (int i = 0; i < kSaltLength; ++i)
        salt += QLatin1Char(kSaltSymbols[QRandomGenerator::global()->bounded(36)]);
    return salt;
}

QString CryptoUtils::md5String(const QString &text) { return QString::fromLatin1(md5Hex(text.toUtf8())); }

QString CryptoUtils::stringTobase64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

QString CryptoUtils::base64ToString(const QString &text)
{
    return QString::fromLatin1(QByteArray::fromBase64(text.toLatin1()));
}

QString CryptoUtils::tavrinEncrypto(const QString &text, const QString &salt)
{
    const QByteArray saltBytes = (salt.isEmpty() ? _getRandomStr() : salt).toUtf8();
    const QByteArray first = firstText().toUtf8();
    const QByteArray second = secondText().toUtf8();
    const QByteArray key = md5Hex(first + saltBytes + second);
    QByteArray message = _doEor(key, text.toUtf8().toBase64());
    message += _doEor(saltBytes, first);
    message += _doEor(second, saltBytes);
    return QString::fromLatin1(message.toBase64());
}

bool CryptoUtils::decode(const QString &text, QByteArray *plain)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        return false;
    const QByteArray &m = *decoded;
    const qsizetype n = m.size();
    if (n < 2 * kSaltLength)
        return false;
    const QByteArray second = secondText().toUtf8();
    const QByteArray salt = _doEor(second, m.right(kSaltLength));
    const QByteArray firstCarried = _doEor(salt, m.mid(n - 2 * kSaltLength, kSaltLength));
    const QByteArray key = md5Hex(firstCarried + salt + second);
    const auto body = QByteArray::fromBase64Encoding(_doEor(key, m.left(n - 2 * kSaltLength)),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!body)
        return false;
    if (plain)
        *plain = *body;
    return true;
}

bool CryptoUtils::isScrambled(const QString &text) { return decode(text, nullptr); }

QString CryptoUtils::tavrinDecrypto(const QString &text)
{
    QByteArray plain;
    if (!decode(text, &plain))
        return {};
    return QString::fromUtf8(plain);
}
