/*
 * Pins down the text scrambling of CryptoUtils and its MD5 and base64 helpers. Messages with a
 * given salt fix the exact scrambled text, while round trips leave the salt to be drawn per call
 * and so compare only the text that comes back. The result also depends on two texts that can be
 * overridden in the settings, so those settings are shared state between the tests. Malformed
 * input has to come back as an empty string.
 */
#include "test_env.h"

#include "common/config.h"
#include "utils/crypto_utils.h"

#include <QRegularExpression>
#include <QSettings>

class TstCryptoUtils : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The strings in knownMessages
    // hold only while nothing is stored under kFirstTextKey or kSecondTextKey.
    void init() { qev::test::clearSettings(); }

    void knownMessages_data();
    void knownMessages();
    void roundTrip_data();
    void roundTrip();
    void twoScramblesDiffer();
    void saltIsThirteenSymbols();
    void notAMessageGivesEmpty_data();
    void notAMessageGivesEmpty();
    void onlyTheSecondTextMustMatch();
    void md5AndBase64();
};

void TstCryptoUtils::knownMessages_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("address") << "127.0.0.1:1080" << "abcdefghijklm"
                             << "eGx5VnlSJRYuJlVMflpwQykidFhTUlFSVFRWXVhdWVRdERAMHBxIAhAIBxsACA==";
    QTest::newRow("empty text") << "" << "0123456789abc" << "AgEABQUHBwIJDlNaU0BDXUtNG1NPWVQRDgY=";
    QTest::newRow("reply") << R"({"code":0,"msg":"success"})" << "k3y5a1tz0q9w8"
                           << "Uh8oXVABNlQrWAoSe3R8EQULVll8XHJLADMoD2s9fRt+CFIKWQNLA1ADRU8BRgtPCBtBFk0YHxECURxJG10=";
}

void TstCryptoUtils::knownMessages()
{
    QFETCH(QString, plain);
    QFETCH(QString, salt);
    QFETCH(QString, scrambled);
    QCOMPARE(CryptoUtils::tavrinEncrypto(plain, salt), scrambled);
    // No salt is passed here, so the message alone must be enough to recover the text.
    QCOMPARE(CryptoUtils::tavrinDecrypto(scrambled), plain);
    QVERIFY(CryptoUtils::isScrambled(scrambled));
}

void TstCryptoUtils::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("user name") << "alice@example.com";
    QTest::newRow("server entry") << "gw.example:7000:user-zone:secret";
    QTest::newRow("long text") << QString(500, u'x');
    QTest::newRow("chinese") << "中文繁體";
    // Each flag is two code points outside the basic plane, so four UTF-16 units must survive the
    // trip.
    QTest::newRow("emoji") << "🇺🇸 ok";
}

void TstCryptoUtils::roundTrip()
{
    QFETCH(QString, plain);
    QCOMPARE(CryptoUtils::tavrinDecrypto(CryptoUtils::tavrinEncrypto(plain)), plain);
}

void TstCryptoUtils::twoScramblesDiffer()
{
    const QString text = QStringLiteral("127.0.0.1:1080");
    const QString first = CryptoUtils::tavrinEncrypto(text);
    const QString second = CryptoUtils::tavrinEncrypto(text);
    QVERIFY(first != second);
    QCOMPARE(CryptoUtils::tavrinDecrypto(first), text);
    QCOMPARE(CryptoUtils::tavrinDecrypto(second), text);
}

void TstCryptoUtils::saltIsThirteenSymbols()
{
    static const QRegularExpression form(QStringLiteral("^[a-z0-9]{13}$"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString salt = CryptoUtils::_getRandomStr();
        QVERIFY2(form.match(salt).hasMatch(), qPrintable(salt));
        seen.insert(salt);
    }
    // Repeats among the 20 draws are tolerated; only a generator that returns the same salt each
    // time fails.
    QVERIFY(seen.size() > 1);
}

void TstCryptoUtils::notAMessageGivesEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("not base64") << "not base64 at all!";
    // The empty text in knownMessages scrambles to 36 base64 characters with one pad, which is 26
    // bytes, so 25 bytes is one too few.
    QTest::newRow("too short") << QString::fromLatin1(QByteArray(25, 'a').toBase64());
    QTest::newRow("body not base64") << QString::fromLatin1((QByteArray(16, '\x10') + QByteArray(26, 'a')).toBase64());
}

void TstCryptoUtils::notAMessageGivesEmpty()
{
    QFETCH(QString, text);
    // An empty result is also what a scrambled empty text gives, so only isScrambled tells the two
    // cases apart.
    QCOMPARE(CryptoUtils::tavrinDecrypto(text), QString());
    QVERIFY(!CryptoUtils::isScrambled(text));
}

void TstCryptoUtils::onlyTheSecondTextMustMatch()
{
    // The key is made from the first text the message carries, so a peer
    // with another first text is still understood; another second text is not.
    config::storeValue(CryptoUtils::kFirstTextKey, QStringLiteral("9999999999999"));
    const QString fromPeer = CryptoUtils::tavrinEncrypto(QStringLiteral("hello"));
    config::removeValue(CryptoUtils::kFirstTextKey);
    QCOMPARE(CryptoUtils::tavrinDecrypto(fromPeer), QStringLiteral("hello"));

    config::storeValue(CryptoUtils::kSecondTextKey, QStringLiteral("other.example"));
    const QString foreign = CryptoUtils::tavrinEncrypto(QStringLiteral("hello"));
    // Removed before unscrambling, so that the reader works with a different second text than the
    // writer did. The check asks only that the original does not come back, not that the result is
    // empty.
    config::removeValue(CryptoUtils::kSecondTextKey);
    QVERIFY(CryptoUtils::tavrinDecrypto(foreign) != QStringLiteral("hello"));
}

void TstCryptoUtils::md5AndBase64()
{
    QCOMPARE(CryptoUtils::md5String(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(CryptoUtils::md5String(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(CryptoUtils::md5String(QStringLiteral("é")), QStringLiteral("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
    // The character is encoded as UTF-8 first: bytes C3 A9 become w6k=.
    QCOMPARE(CryptoUtils::stringTobase64(QStringLiteral("é")), QStringLiteral("w6k="));
    QCOMPARE(CryptoUtils::base64ToString(CryptoUtils::stringTobase64(QStringLiteral("abc"))), QStringLiteral("abc"));
    // Decoded bytes come back one character per byte, not as UTF-8.
    QCOMPARE(CryptoUtils::base64ToString(QStringLiteral("w6k=")), QString::fromLatin1("\xc3\xa9"));
}

QEV_TEST_MAIN(TstCryptoUtils)
#include "tst_crypto_utils.moc"
