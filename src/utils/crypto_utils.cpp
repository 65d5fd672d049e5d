/*
 * Scrambles text by XOR with a key made from two shared texts and a salt, and reads such messages
 * back. The salt and the first text travel masked at the end of the message, so decode works from
 * the tail forward: the salt, then the first text, then the key, then the body. The shared texts
 * sit behind one mutex, and callers get copies taken under it.
 */
#include "utils/crypto_utils.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QRandomGenerator>

#include <utility>

namespace {
constexpr int kSaltLength = 13;
constexpr char kSaltSymbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The texts in use, shared by every thread that scrambles.
struct Texts
{
    QMutex lock;
    QString first = CryptoUtils::kDefaultFirstText;
    QString second = CryptoUtils::kDefaultSecondText;
};

Texts &texts()
{
    // Built at first use, and C++ lets just one thread build it while others wait.
    static Texts held;
    return held;
}

// Both texts as UTF-8, taken together so that a change between them is
// never half seen.
std::pair<QByteArray, QByteArray> textBytes()
{
    Texts &held = texts();
    const QMutexLocker locker(&held.lock);
    return {held.first.toUtf8(), held.second.toUtf8()};
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}
} // namespace

QString CryptoUtils::firstText()
{
    Texts &held = texts();
    const QMutexLocker locker(&held.lock);
    // The copy is made before the locker is destroyed, so it is still taken under the lock.
    return held.first;
}

QString CryptoUtils::secondText()
{
    Texts &held = texts();
    const QMutexLocker locker(&held.lock);
    return held.second;
}

void CryptoUtils::setTexts(const QString &first, const QString &second)
{
    Texts &held = texts();
    const QMutexLocker locker(&held.lock);
    held.first = first.isEmpty() ? kDefaultFirstText : first;
    held.second = second.isEmpty() ? kDefaultSecondText : second;
}

QByteArray CryptoUtils::_doEor(const QByteArray &mask, const QByteArray &data)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    // An empty mask leaves the data as it is, and returning here keeps i % m from dividing by
    // zero.
    if (mask.isEmpty())
        return data;
    const qsizetype m = mask.size();
    // The mask repeats over the data: 2 mask bytes over 5 data bytes are used as 0, 1, 0, 1, 0.
    // XOR undoes itself, so the same call masks and unmasks; the result has the length of the
    // second argument, so the two must not be swapped.
    for (qsizetype i = 0; i < data.size(); ++i)
        out[i] = char(data[i] ^ mask[i % m]);
    return out;
}

QString CryptoUtils::_getRandomStr()
{
    QString salt;
    salt.reserve(kSaltLength);
    // bounded(36) gives 0 to 35, the 36 symbols without the closing zero of the array; the bound
    // must change with the symbols.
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
    const auto [first, second] = textBytes();
    // decode must join the same three parts in the same order to reach this key, whose 32 hex
    // digits are used as text.
    const QByteArray key = md5Hex(first + saltBytes + second);
    QByteArray message = _doEor(key, text.toUtf8().toBase64());
    message += _doEor(saltBytes, first);
    // The salt is masked with the second text and not with the key, because the reader needs the
    // salt before it can make the key.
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
    // Both tails of 13 bytes must be there, 26 in all. Exactly 26 leaves an empty body, which is a
    // valid message with an empty text.
    if (n < 2 * kSaltLength)
        return false;
    const QByteArray second = textBytes().second;
    const QByteArray salt = _doEor(second, m.right(kSaltLength));
    // With n = 40 the body is bytes 0 to 13, the first text 14 to 26 and the salt 27 to 39. The
    // first text comes from the message, not from the one held here.
    const QByteArray firstCarried = _doEor(salt, m.mid(n - 2 * kSaltLength, kSaltLength));
    const QByteArray key = md5Hex(firstCarried + salt + second);
    // Strict decoding, so a body that does not unmask to base64 makes the whole call fail.
    const auto body = QByteArray::fromBase64Encoding(_doEor(key, m.left(n - 2 * kSaltLength)),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!body)
        return false;
    // isScrambled passes null, as it needs only the answer; the output is written on success
    // alone.
    if (plain)
        *plain = *body;
    return true;
}

bool CryptoUtils::isScrambled(const QString &text) { return decode(text, nullptr); }

QString CryptoUtils::tavrinDecrypto(const QString &text)
{
    QByteArray plain;
    // A failure and a message holding an empty text both give an empty string here; isScrambled
    // tells them apart.
    if (!decode(text, &plain))
        return {};
    return QString::fromUtf8(plain);
}
