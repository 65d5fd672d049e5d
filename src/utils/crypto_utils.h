#pragma once

#include <QByteArray>
#include <QString>

// The message scrambler shared with the service and the local proxy core,
// and the MD5 helper.  A scrambled message is the base64 form of
//     body | salt under the first text | salt under the second text
// where body is the base64 form of the plain text masked with a key derived
// from both fixed texts and a fresh 13-character salt.
class CryptoUtils
{
public:
    static inline const QString kFirstTextKey = QStringLiteral("Scrambler/FirstText");
    static inline const QString kSecondTextKey = QStringLiteral("Scrambler/SecondText");
    static inline const QString kDefaultFirstText = QStringLiteral("2026121517280");
    static inline const QString kDefaultSecondText = QStringLiteral("proxy.example");

    // The two fixed texts the scrambler uses now: their defaults until
    // setTexts() gives others.  Safe on any thread (the proxy core scrambles
    // on its own); nothing here reads the settings file.
    static QString firstText();
    static QString secondText();
    // Takes the texts the settings hold (empty gives the default), for every
    // thread at once.  The client's settings writer calls it at start and
    // when either setting changes.
    static void setTexts(const QString &first, const QString &second);

    // Scrambles `text`.  `salt` is for tests; empty draws a fresh one.
    static QString tavrinEncrypto(const QString &text, const QString &salt = {});
    // The plain text of a scrambled message, or empty when `text` is not one.
    static QString tavrinDecrypto(const QString &text);
    // True when `text` has the form of a scrambled message.
    static bool isScrambled(const QString &text);

    static QString md5String(const QString &text);
    static QString stringTobase64(const QString &text);
    // The decoded bytes, one character per byte.
    static QString base64ToString(const QString &text);
    static QByteArray _doEor(const QByteArray &mask, const QByteArray &data);
    static QString _getRandomStr();

private:
    static bool decode(const QString &text, QByteArray *plain);
};
