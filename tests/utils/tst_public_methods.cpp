// Text helpers, expiry, the ASN list and the background ISP matching.
#include "test_env.h"

#include "utils/country_names.h"
#include "utils/isolate_utils.h"
#include "utils/public_methods.h"

#include <QDateTime>
#include <QNetworkInterface>

#include <QCoroTask>

using Json = nlohmann::ordered_json;
namespace pm = public_methods;

// Most tests are tables: a _data method lists rows of input and expected text or number, and its
// partner runs the helper once a row. Where a helper takes the clock as an argument the tests pass
// a fixed one, so limits can be checked to the second or millisecond. Tests of local time change
// TZ and put it back, and those of background work wait with the event loop running until a
// callback has set a flag.
class TstPublicMethods : public QObject
{
    Q_OBJECT

private slots:
    void breakWord_data();
    void breakWord();
    void countryFlag_data();
    void countryFlag();
    void countryName_data();
    void countryName();
    void correctInputIp_data();
    void correctInputIp();
    void proxyIsExpired();
    void maskIp_data();
    void maskIp();
    void expiresSoon_data();
    void expiresSoon();
    void daysRemaining_data();
    void daysRemaining();
    void expiryTextIsLocal();
    void extractTimeText_data();
    void extractTimeText();
    void parseAsn();
    void packagedAsnListLoads();
    void mateNamesIspsLastLineWins();
    void matchingInTheBackground();
    void failingWorkerHandsBackItsInput();
    void deviceIpIsAnInterfaceAddress();
};

void TstPublicMethods::breakWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("broken");
    QTest::newRow("empty") << "" << "";
    // A zero-width space follows each character, the last one included, so that a view may wrap
    // the text anywhere.
    QTest::newRow("ab") << "ab" << QStringLiteral("a\u200Bb\u200B");
    // U+1F600 takes two UTF-16 units; a space put after each unit would split the pair and ruin
    // the character.
    QTest::newRow("outside basic plane") << QStringLiteral("x\U0001F600") << QStringLiteral("x\u200B\U0001F600\u200B");
}

void TstPublicMethods::breakWord()
{
    QFETCH(QString, text);
    QFETCH(QString, broken);
    QCOMPARE(pm::breakWord(text), broken);
}

void TstPublicMethods::countryFlag_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("flag");
    // Each letter becomes a regional indicator, counted from U+1F1E6 for A: U is 20 letters on,
    // which gives U+1F1FA. Case makes no difference.
    QTest::newRow("us") << "us" << QStringLiteral("\U0001F1FA\U0001F1F8");
    QTest::newRow("GB") << "GB" << QStringLiteral("\U0001F1EC\U0001F1E7");
    // What is not a letter passes through as it is, so the digit stays and only the A is changed.
    QTest::newRow("1A") << "1A" << QStringLiteral("1\U0001F1E6");
    QTest::newRow("empty") << "" << "";
}

void TstPublicMethods::countryFlag()
{
    QFETCH(QString, code);
    QFETCH(QString, flag);
    QCOMPARE(pm::GetCountryFlagWithStirng(code), flag);
}

void TstPublicMethods::countryName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("DE") << "DE" << "Germany";
    QTest::newRow("lower case") << "us" << "United States";
    // AD here and ZW in the next row are the ends of the code order, where a search that stops one
    // short would miss.
    QTest::newRow("first") << "AD" << "Andorra";
    QTest::newRow("last") << "ZW" << "Zimbabwe";
    QTest::newRow("non-ASCII name") << "CI" << QStringLiteral("C\u00f4te d'Ivoire");
    // A code without a country gives an empty name, not the code itself.
    QTest::newRow("not assigned") << "XX" << "";
    QTest::newRow("three letters") << "USA" << "";
    QTest::newRow("empty") << "" << "";
}

void TstPublicMethods::countryName()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(country_names::englishName(code), name);
}

void TstPublicMethods::correctInputIp_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three digits") << "192" << "192";
    // When the last four characters hold no dot, the last of them is replaced by one: the typed 1
    // is lost, not moved behind the dot.
    QTest::newRow("fourth digit becomes dot") << "1921" << "192.";
    // The last four are "92.1", which hold a dot, so nothing changes.
    QTest::newRow("dot among last four") << "192.1" << "192.1";
    // The last four are "1681", without a dot, so the final 1 turns into the dot that ends the
    // second group.
    QTest::newRow("second group") << "192.1681" << "192.168.";
    QTest::newRow("empty") << "" << "";
}

void TstPublicMethods::correctInputIp()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(pm::correctInputIp(typed), shown);
}

void TstPublicMethods::proxyIsExpired()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // This helper reads the clock itself, so the moments are kept off the limit: one second past,
    // and five ahead in case the second turns during the test.
    QVERIFY(pm::proxyIsExpired(now - 1));
    QVERIFY(!pm::proxyIsExpired(now + 5));
    // A proxy without an expiry time never counts as expired.
    QVERIFY(!pm::proxyIsExpired(std::nullopt));
}

void TstPublicMethods::maskIp_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four parts") << "203.0.113.7" << "203.0.***.***";
    // Two masks are written whatever follows the second part, so three parts come out looking like
    // four.
    QTest::newRow("three parts: two masked") << "10.1.2" << "10.1.***.***";
    QTest::newRow("two parts unchanged") << "10.1" << "10.1";
    QTest::newRow("no dot unchanged") << "localhost" << "localhost";
    QTest::newRow("empty") << "" << "";
}

void TstPublicMethods::maskIp()
{
    QFETCH(QString, ip);
    QFETCH(QString, shown);
    QCOMPARE(pm::maskIp(ip), shown);
}

void TstPublicMethods::expiresSoon_data()
{
    constexpr qint64 day = 86400;
    QTest::addColumn<qint64>("fromNow");
    QTest::addColumn<bool>("soon");
    // Already expired is not "soon": the span runs from 0 to 604800 seconds ahead, both ends
    // included.
    QTest::newRow("passed a second ago") << qint64(-1) << false;
    QTest::newRow("this very second") << qint64(0) << true;
    QTest::newRow("in ten hours") << qint64(10 * 3600) << true;
    QTest::newRow("in exactly a week") << 7 * day << true;
    QTest::newRow("a second past a week") << 7 * day + 1 << false;
    QTest::newRow("in a month") << 30 * day << false;
}

void TstPublicMethods::expiresSoon()
{
    QFETCH(qint64, fromNow);
    QFETCH(bool, soon);
    const qint64 now = 1'700'000'000;
    QCOMPARE(pm::expiresSoon(now + fromNow, now), soon);
}

void TstPublicMethods::daysRemaining_data()
{
    QTest::addColumn<qint64>("fromNowMs");
    QTest::addColumn<qint64>("days");
    constexpr qint64 hour = 3'600'000;
    // The quotient is cut towards zero: 36 hours are 1.5 days and give 1.
    QTest::newRow("in 36 hours") << 36 * hour << qint64(1);
    QTest::newRow("in 10 hours") << 10 * hour << qint64(0);
    // Cutting towards zero gives 0 here as well, where rounding down would give -1; a negative
    // count starts at a full day past.
    QTest::newRow("10 hours ago") << -10 * hour << qint64(0);
    QTest::newRow("30 hours ago") << -30 * hour << qint64(-1);
    QTest::newRow("a day less a millisecond ago") << -(24 * hour - 1) << qint64(0);
    QTest::newRow("exactly a day ago") << -24 * hour << qint64(-1);
}

void TstPublicMethods::daysRemaining()
{
    QFETCH(qint64, fromNowMs);
    QFETCH(qint64, days);
    // An expiry on a whole second, the clock `fromNowMs` before it.
    const qint64 expiry = 1'700'000'000;
    // The expiry is in seconds and the clock in milliseconds, hence the factor of 1000 before the
    // offset is taken off.
    QCOMPARE(pm::daysRemaining(expiry, expiry * 1000 - fromNowMs), days);
}

void TstPublicMethods::expiryTextIsLocal()
{
    const QByteArray zone = qgetenv("TZ");
    // 2025-03-07 00:05:00 UTC.
    const qint64 expiry = 1741305900;
    qputenv("TZ", "UTC0");
    QCOMPARE(pm::expiryText(expiry), QStringLiteral("2025-03-07 00:05"));
    // In a POSIX TZ the sign counts westwards: "JST-9" lies nine hours east of UTC, so 00:05 shows
    // as 09:05, and "EST5" five hours west, which falls on the day before.
    qputenv("TZ", "JST-9");
    QCOMPARE(pm::expiryText(expiry), QStringLiteral("2025-03-07 09:05"));
    qputenv("TZ", "EST5");
    QCOMPARE(pm::expiryText(expiry), QStringLiteral("2025-03-06 19:05"));
    // A null value means TZ was not set at all, which differs from set but empty; it is then
    // removed again instead of being set to nothing.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

void TstPublicMethods::extractTimeText_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("bindTime");
    QTest::addColumn<QString>("shown");
    QTest::newRow("epoch, eight hours east") << QByteArray("CST-8") << "0" << "01-01 08:00:00";
    QTest::newRow("epoch in UTC") << QByteArray("UTC0") << "0" << "01-01 00:00:00";
    // 1741305900 is 00:05 UTC on 7 March 2025; five hours west the date changes along with the
    // time.
    QTest::newRow("west of UTC, the day before") << QByteArray("EST5") << "1741305900" << "03-06 19:05:00";
    QTest::newRow("afternoon, 24-hour clock") << QByteArray("UTC0") << "1741359599" << "03-07 14:59:59";
    QTest::newRow("not a number") << QByteArray("UTC0") << "soon" << "";
    QTest::newRow("empty") << QByteArray("UTC0") << "" << "";
    // Text must be a whole number; a fraction gives an empty text and is not cut to 12.
    QTest::newRow("fraction") << QByteArray("UTC0") << "12.5" << "";
}

void TstPublicMethods::extractTimeText()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, bindTime);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    // Taken before the zone is put back and compared after it, so that a failing row leaves no
    // changed zone to the next.
    const QString shown = pm::extractTimeText(bindTime);
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    QTEST(shown, "shown");
}

void TstPublicMethods::parseAsn()
{
    const pm::AsnList list = pm::parseAsn(QStringLiteral("AS1,US,First Net\nAS2,Second\nplain\n"));
    // The first field is the number and the last the name, so a country in between is skipped. A
    // line without a comma serves as both, and the newline at the end leaves an empty last line
    // that yields a pair of empty texts.
    const pm::AsnList expected = {{"AS1", "First Net"}, {"AS2", "Second"}, {"plain", "plain"}, {"", ""}};
    QCOMPARE(list, expected);
}

void TstPublicMethods::packagedAsnListLoads()
{
    const pm::AsnList list = pm::loadAsn();
    // A lower bound only, so that the packaged list can change without this test.
    QVERIFY(list.size() > 300);
    QVERIFY(list.front().first.startsWith(u"AS"));
}

void TstPublicMethods::mateNamesIspsLastLineWins()
{
    const pm::AsnList asn = pm::parseAsn(QStringLiteral("AS1,US,Old Name\nAS2,US,Two\nAS1,US,New Name\n"));
    // One entry for each case: AS1 is listed twice, AS2 once, AS8 is unlisted but brings a name,
    // AS9 and AS7 are unlisted and nameless. The nameless ones are dropped, and GB stays with an
    // empty list.
    const Json ispMap = Json::parse(R"({
        "US": [{"code": "AS1"}, {"code": "AS9"}, {"code": "AS2"}, {"code": "AS8", "name": "Kept"}],
        "GB": [{"code": "AS7"}]
    })");
    const Json matched = pm::mateQevAnsTxt(ispMap, asn);
    // Comparing the dumped text checks order too: ordered_json keeps US before GB, as they were
    // read.
    QCOMPARE(QString::fromStdString(matched.dump()),
             QStringLiteral(R"({"US":[{"code":"AS1","name":"New Name"},{"code":"AS2","name":"Two"},)"
                            R"({"code":"AS8","name":"Kept"}],"GB":[]})"));
}

void TstPublicMethods::matchingInTheBackground()
{
    const Json ispMap = Json::parse(R"({"US": [{"code": "AS1"}]})");
    Json result;
    bool done = false;
    pm::getDataByIsolate(ispMap, pm::parseAsn(QStringLiteral("AS1,US,One"))).then([&](const Json &r) {
        result = r;
        done = true;
    });
    // Keeps the event loop turning while it waits for the callback to set the flag.
    QTRY_VERIFY(done);
    QCOMPARE(QString::fromStdString(result.dump()), QStringLiteral(R"({"US":[{"code":"AS1","name":"One"}]})"));
}

void TstPublicMethods::failingWorkerHandsBackItsInput()
{
    int result = 0;
    bool done = false;
    // The worker throws, so the second function is asked for a result and gets the same input. As
    // `result` starts at 0, the 7 cannot be a value left untouched.
    LiIsolate::addIsolateTask<int>(
        7, [](const int &) -> int { throw std::runtime_error("broken input"); },
        [](const int &input) { return input; })
        .then([&](int r) {
            result = r;
            done = true;
        });
    QTRY_VERIFY(done);
    QCOMPARE(result, 7);
}

void TstPublicMethods::deviceIpIsAnInterfaceAddress()
{
    const std::optional<QString> ip = pm::getDeviceIP();
    // Works out separately whether an address is to be expected: IPv4, on an interface that is up
    // and not loopback, and not link-local. On a machine without one the helper must return
    // nothing, and the test still holds.
    bool anyIpv4 = false;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
        for (const auto &entry : iface.addressEntries())
            anyIpv4 |= (iface.flags() & QNetworkInterface::IsUp) && !(iface.flags() & QNetworkInterface::IsLoopBack)
                       && entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLinkLocal();
    QCOMPARE(ip.has_value(), anyIpv4);
    if (ip) {
        QHostAddress address(*ip);
        // Text that is no address would parse to an unknown protocol and fail here.
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!address.isLoopback());
        QVERIFY(QNetworkInterface::allAddresses().contains(address));
    }
}

QEV_TEST_MAIN(TstPublicMethods)
#include "tst_public_methods.moc"
