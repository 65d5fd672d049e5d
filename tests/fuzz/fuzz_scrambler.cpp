// Feeds any text to the scrambler's reader, and checks that any text
// scrambled with any salt unscrambles to itself.
#include "utils/crypto_utils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    CryptoUtils::tavrinDecrypto(text);
    CryptoUtils::tavrinDecrypto(QString::fromLatin1(bytes));
    CryptoUtils::isScrambled(text);

    // The salt the client draws is 13 characters of [a-z0-9].
    static const char symbols[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString salt;
    for (int i = 0; i < 13; ++i)
        salt += QLatin1Char(symbols[(size > std::size_t(i) ? data[i] : i) % 36]);
    const QString scrambled = CryptoUtils::tavrinEncrypto(text, salt);
    if (!CryptoUtils::isScrambled(scrambled) || CryptoUtils::tavrinDecrypto(scrambled) != text)
        std::abort();
    return 0;
}
