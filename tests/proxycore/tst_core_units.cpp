// The core's pure pieces: who may use the client-only endpoints, which
// names and origins are the core's own, the announced body length, form
// decoding, server entries, SOCKS5 messages, the start object and the
// console's once-a-spell lines.
#include "address_guard.h"
#include "body_limit.h"
#include "core_config.h"
#include "form_fields.h"
#include "request_guard.h"
#include "server_address.h"
#include "socks5_codec.h"
#include "spell_log.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

using nlohmann::ordered_json;

// Checks the core's pure functions and small value types by feeding them literal input and
// comparing the results, with no socket or event loop involved. Where a case is a table, the slot
// ending in _data fills the rows and Qt Test runs its partner once for each row, so column names
// and types must agree between the two. The remaining slots hold their inputs inline. The slots
// share no state, so they can run in any order. Rejected input matters as much as accepted input
// here: many rows pin down what must be refused or what a parser reports when it cannot go on.
class TstCoreUnits : public QObject
{
    Q_OBJECT

private slots:
    void ownMachine_data();
    void ownMachine();
    void ownNames_data();
    void ownNames();
    void announcedLength();
    void formFields();
    void serverAddress_data();
    void serverAddress();
    void socksRequest_data();
    void socksRequest();
    void socksTargetsRoundTrip();
    void startObject();
    void aLineIsSaidOncePerSpellWithItsCount();
};

void TstCoreUnits::ownMachine_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");
    // The machine's own addresses in this table: 192.168.1.20 and fe80::1.
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("loopback range") << "127.8.9.10" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    // An IPv4 peer can show up in IPv6-mapped form, so the mapped spelling must get the same
    // answer as the plain one, both here and for the LAN address below.
    QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << true;
    QTest::newRow("own LAN address") << "192.168.1.20" << true;
    QTest::newRow("own address, mapped") << "::ffff:192.168.1.20" << true;
    QTest::newRow("own IPv6 with scope") << "fe80::1%eth0" << true;
    QTest::newRow("neighbour on the LAN") << "192.168.1.21" << false;
    QTest::newRow("other network") << "10.0.0.5" << false;
    QTest::newRow("public") << "203.0.113.9" << false;
    QTest::newRow("any") << "0.0.0.0" << false;
    QTest::newRow("no address") << "" << false;
}

void TstCoreUnits::ownMachine()
{
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    const QList<QHostAddress> own{QHostAddress(QStringLiteral("192.168.1.20")), QHostAddress(QStringLiteral("fe80::1")),
                                  QHostAddress(QHostAddress::LocalHost)};
    QCOMPARE(AddressGuard::isOwnMachine(QHostAddress(peer), own), allowed);
}

void TstCoreUnits::ownNames_data()
{
    QTest::addColumn<QString>("innerIp");
    QTest::addColumn<bool>("isOrigin"); // an Origin or Referer, else a Host
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("own");
    const QString lan = QStringLiteral("192.0.2.2");
    QTest::newRow("loopback") << lan << false << "127.0.0.1:10456" << true;
    // The host name is compared without regard to case, but the spelling is otherwise strict:
    // "localhost." with a trailing dot is refused further down.
    QTest::newRow("localhost") << lan << false << "LocalHost:10456" << true;
    QTest::newRow("IPv6 loopback") << lan << false << "[::1]:10456" << true;
    QTest::newRow("the LAN address served") << lan << false << "192.0.2.2:10456" << true;
    QTest::newRow("another LAN address") << lan << false << "192.0.2.3:10456" << false;
    // The port is part of the match. A Host without one is refused even for loopback, as is 10457
    // when the API listens on 10456.
    QTest::newRow("no port") << lan << false << "127.0.0.1" << false;
    QTest::newRow("another port") << lan << false << "127.0.0.1:10457" << false;
    QTest::newRow("a name") << lan << false << "pages.example:10456" << false;
    QTest::newRow("localhost with a dot") << lan << false << "localhost.:10456" << false;
    QTest::newRow("with a user") << lan << false << "a@127.0.0.1:10456" << false;
    QTest::newRow("empty") << lan << false << "" << false;
    QTest::newRow("served on any, loopback") << "0.0.0.0" << false << "127.0.0.1:10456" << true;
    QTest::newRow("served on any, not this machine") << "0.0.0.0" << false << "203.0.113.9:10456" << false;
    QTest::newRow("own origin") << lan << true << "http://127.0.0.1:10456" << true;
    // A Referer carries a path and query, which must not affect the match; scheme, host and port
    // decide it.
    QTest::newRow("own referer") << lan << true << "http://localhost:10456/api/batch_get_ip?num=1" << true;
    QTest::newRow("origin over https") << lan << true << "https://127.0.0.1:10456" << false;
    QTest::newRow("opaque origin") << lan << true << "null" << false;
    // Begins with the text of an own address, so comparing by prefix would let it through; the
    // whole host has to be compared.
    QTest::newRow("origin of a look-alike name") << lan << true << "http://127.0.0.1.pages.example:10456" << false;
    QTest::newRow("origin of a page") << lan << true << "http://pages.example" << false;
}

void TstCoreUnits::ownNames()
{
    QFETCH(QString, innerIp);
    QFETCH(bool, isOrigin);
    QFETCH(QString, value);
    QFETCH(bool, own);
    CoreConfig config;
    config.apiPort = 10456;
    config.innerIp = innerIp;
    const RequestGuard guard(config);
    // The same value column feeds either check; isOrigin picks between them, since an origin has a
    // scheme in front and a Host does not.
    QCOMPARE(isOrigin ? guard.isOwnOrigin(value.toLatin1()) : guard.isOwnHost(value.toLatin1()), own);
}

void TstCoreUnits::announcedLength()
{
    // The header name matches in any case and blanks around the number are dropped. The search
    // ends at the empty line, so the 9 in the body does not replace 42.
    QCOMPARE(BodyLimit::announcedLength("POST / HTTP/1.1\r\ncontent-LENGTH:  42 \r\n\r\nContent-Length: 9"), 42);
    // Without the header the result is -1, which keeps "not announced" apart from an announced
    // length of 0.
    QCOMPARE(BodyLimit::announcedLength("POST / HTTP/1.1\r\nHost: a\r\n"), -1);
    // 23 digits do not fit in 64 bits. The result sticks at the largest qint64 instead of
    // wrapping, so a comparison with a limit still sees a huge body.
    QCOMPARE(BodyLimit::announcedLength("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"),
             std::numeric_limits<qint64>::max());
}

void TstCoreUnits::formFields()
{
    // Fields are split before they are decoded: %26 in the last one becomes an & inside the value
    // rather than a new field. %2B stays a plus while a bare + turns into a space, and names are
    // decoded too, so %70ort is port.
    const FormFields form = FormFields::parse(
        "server=YWJj%2BZA%3D%3D&area=US-New+York-NY&%70ort=40001&empty=&flag&port=9&t=a%26b");
    QCOMPARE(form.value(QStringLiteral("server")), QStringLiteral("YWJj+ZA=="));
    QCOMPARE(form.value(QStringLiteral("area")), QStringLiteral("US-New York-NY"));
    QCOMPARE(form.integer(QStringLiteral("port"), -1), 40001); // the first value wins
    QVERIFY(form.has(QStringLiteral("empty")) && form.has(QStringLiteral("flag")));
    QCOMPARE(form.value(QStringLiteral("t")), QStringLiteral("a&b"));
    // Text that is not a number gives the fallback passed by the caller, here -1.
    QCOMPARE(form.integer(QStringLiteral("area"), -1), -1);
    QVERIFY(!form.has(QStringLiteral("missing")));
}

void TstCoreUnits::serverAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    const QString clear = QStringLiteral("198.51.100.7:7777");
    QTest::newRow("clear") << clear << "198.51.100.7" << 7777;
    QTest::newRow("scrambled") << CryptoUtils::tavrinEncrypto(clear) << "198.51.100.7" << 7777;
    // Each layer of scrambling has to be undone until a clear address appears, so one pass is not
    // enough for this row.
    QTest::newRow("scrambled three times")
        << CryptoUtils::tavrinEncrypto(CryptoUtils::tavrinEncrypto(CryptoUtils::tavrinEncrypto(clear)))
        << "198.51.100.7" << 7777;
    QTest::newRow("host name") << "exit-3.proxy.example:1080" << "exit-3.proxy.example" << 1080;
    QTest::newRow("IPv6") << "[2001:db8::5]:1081" << "2001:db8::5" << 1081;
    QTest::newRow("blanks around") << "  198.51.100.7:1  " << "198.51.100.7" << 1;
    // In the refused rows the empty host and port 0 only mark that parsing must fail; the test
    // reads port 0 as "no result".
    QTest::newRow("no port") << "198.51.100.7" << "" << 0;
    QTest::newRow("port 0") << "198.51.100.7:0" << "" << 0;
    QTest::newRow("port too big") << "198.51.100.7:65536" << "" << 0;
    // Without brackets the last group could be taken for a port, giving host 2001:db8: and port 5,
    // so an IPv6 host needs brackets.
    QTest::newRow("bare IPv6") << "2001:db8::5" << "" << 0;
    QTest::newRow("not a host") << "exit one:1080" << "" << 0;
    QTest::newRow("empty") << "" << "" << 0;
    QTest::newRow("scrambled empty") << CryptoUtils::tavrinEncrypto(QString()) << "" << 0;
}

void TstCoreUnits::serverAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto parsed = ServerAddress::parse(text);
    // QCOMPARE leaves the function on a mismatch, so a row that should parse but does not stops
    // here.
    QCOMPARE(parsed.has_value(), port != 0);
    if (parsed) {
        QCOMPARE(parsed->host, host);
        QCOMPARE(int(parsed->port), port);
    }
    // A default port serves a text without one.
    QCOMPARE(ServerAddress::parse(QStringLiteral("198.51.100.7"), 1080)->port, quint16(1080));
}

void TstCoreUnits::socksRequest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("parse");
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("used");
    using P = socks5::Parse;
    // Lengths are given explicitly because the messages contain zero bytes, which would end a C
    // string early. Used counts 4 bytes of header, 4 of address and 2 of port, 10 in all; the IPv6
    // row has 4 + 16 + 2 = 22 and the domain row 4 + 1 + 9 + 2 = 16.
    QTest::newRow("IPv4") << QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01\x00\x50", 10) << int(P::Ok) << 0 << 10;
    // Bytes sent right behind the request stay out of the count: 13 arrive and 10 are used, so GET
    // is left for the caller to pass on.
    QTest::newRow("IPv4 with early data") << QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01\x00\x50GET", 13) << int(P::Ok) << 0 << 10;
    QTest::newRow("IPv6") << QByteArray("\x05\x01\x00\x04", 4) + QByteArray(16, '\0') + QByteArray("\x01\xbb", 2)
                          << int(P::Ok) << 0 << 22;
    QTest::newRow("domain") << QByteArray("\x05\x01\x00\x03\x09localhost\x1f\x90", 16) << int(P::Ok) << 0 << 16;
    QTest::newRow("domain cut short") << QByteArray("\x05\x01\x00\x03\x09local", 10) << int(P::NeedMore) << 0 << 0;
    // Ok means the message could be read, not that it is granted. The refusal travels in the reply
    // code: 7 for an unsupported command, 8 for an unsupported address type.
    QTest::newRow("BIND") << QByteArray("\x05\x02\x00\x01\x7f\x00\x00\x01\x00\x50", 10) << int(P::Ok) << 7 << 10;
    // The length of an address of unknown type cannot be worked out, so all 6 bytes count as used.
    QTest::newRow("unknown address type") << QByteArray("\x05\x01\x00\x07\x01\x02", 6) << int(P::Ok) << 8 << 6;
    QTest::newRow("empty domain") << QByteArray("\x05\x01\x00\x03\x00\x00\x50", 7) << int(P::Ok) << 8 << 7;
    QTest::newRow("SOCKS4") << QByteArray("\x04\x01\x00\x50", 4) << int(P::Bad) << 0 << 0;
    QTest::newRow("one byte") << QByteArray("\x05", 1) << int(P::NeedMore) << 0 << 0;
}

void TstCoreUnits::socksRequest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, parse);
    QFETCH(int, reply);
    QFETCH(int, used);
    socks5::Request request;
    std::size_t consumed = 0;
    const socks5::View in(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    QCOMPARE(int(socks5::parseRequest(in, consumed, request)), parse);
    // For NeedMore and Bad the reply and used columns are fillers and are not compared.
    if (parse == int(socks5::Parse::Ok)) {
        QCOMPARE(int(request.reply), reply);
        QCOMPARE(int(consumed), used);
    }
}

void TstCoreUnits::socksTargetsRoundTrip()
{
    for (const std::string host : {"127.0.0.1", "2001:db8::5", "exit.example"}) {
        socks5::Endpoint endpoint;
        QVERIFY(socks5::decodeTarget(socks5::encodeTarget(host, 8080), endpoint));
        QCOMPARE(endpoint.host, host);
        QCOMPARE(endpoint.port, std::uint16_t(8080));
    }
    // SOCKS5 stores the length of a name in one byte, so 255 is the most it can hold. At 256 the
    // encoder returns nothing rather than a message with a wrapped length.
    QVERIFY(socks5::encodeTarget(std::string(256, 'a'), 1).empty());
    QVERIFY(socks5::login(std::string(256, 'u'), "p").empty());
    const socks5::Bytes login = socks5::login("alice", "secret");
    socks5::Login parsed;
    std::size_t used = 0;
    QCOMPARE(socks5::parseLogin(login, used, parsed), socks5::Parse::Ok);
    QCOMPARE(parsed.user, std::string("alice"));
    QCOMPARE(parsed.password, std::string("secret"));
    QCOMPARE(used, login.size());
}

void TstCoreUnits::startObject()
{
    // The start arguments arrive as texts; numbers do as well.
    QString error;
    auto config = CoreConfig::fromJson(ordered_json::parse(R"({"username":"alice","password":"secret","uuid":"d",
        "startPort":"40000","portNum":"100","apiPort":10456,"innerIp":"192.168.1.20","effectiveTime":"3600",
        "userBalanceIpT":"7","udpPort":"10003","resourceApiBase":"http://127.0.0.1:1","exitPipelining":"0"})"),
                                       &error);
    QVERIFY2(config, qPrintable(error));
    QCOMPARE(config->startPort, 40000);
    // The range includes its first port: 40000 + 100 - 1 = 40099.
    QCOMPARE(config->endPort(), 40099);
    QCOMPARE(config->apiPort, 10456);
    QCOMPARE(config->effectiveTime, 3600);
    QCOMPARE(config->serveAddress(), QStringLiteral("192.168.1.20"));
    QVERIFY(!config->exitPipelining);
    // An empty innerIp is accepted and falls back to loopback, unlike "my laptop" below, which is
    // an error.
    QCOMPARE(CoreConfig::fromJson(ordered_json::parse(R"({"innerIp":""})"), &error)->serveAddress(),
             QStringLiteral("127.0.0.1"));

    // The second entry has valid numbers that fail together: 65500 + 100 - 1 = 65599 lies beyond
    // 65535. The last one is valid JSON but not an object.
    for (const char *bad : {R"({"startPort":"forty"})", R"({"startPort":"65500","portNum":"100"})",
                            R"({"apiPort":70000})", R"({"innerIp":"my laptop"})", R"([1,2])"}) {
        // Cleared on each round so that a message left by the previous input cannot satisfy the
        // check below.
        error.clear();
        QVERIFY2(!CoreConfig::fromJson(ordered_json::parse(bad), &error), bad);
        QVERIFY(!error.isEmpty());
    }
}



void TstCoreUnits::aLineIsSaidOncePerSpellWithItsCount()
{
    using namespace std::chrono_literals;
    SpellLog log;
    // Time is handed to the log by the caller, so whole minutes pass here without waiting.
    const auto t0 = SpellLog::Clock::time_point() + 1h;
    const std::string line = "port 40000: the exit refused the connection (exit 127.0.0.1:1080, reply 5)";
    const std::string other = "port 40001: the exit refused the connection (exit 127.0.0.1:1080, reply 5)";

    // Said at once, then only counted for the rest of the minute; another
    // line (another port) has a spell of its own.
    QVERIFY(log.note(line, t0));
    // The last of these comes at 1 s + 1233 * 10 ms = 13.33 s, well inside the first spell.
    for (int i = 0; i < 1234; ++i)
        QVERIFY(!log.note(line, t0 + 1s + i * 10ms));
    QVERIFY(log.note(other, t0 + 30s));
    QCOMPARE(log.nextEnd(), std::optional(t0 + SpellLog::kSpell));
    QVERIFY(log.due(t0 + 59s).empty());

    // The spell's end tells the count; a spell with nothing counted ends
    // without a word.
    QCOMPARE(log.due(t0 + 60s), std::vector<std::string>{line + " and 1,234 more in the last minute"});
    // Reporting a count opened a new spell for the first line, ending at 120 s, so the other
    // line's end at 90 s is now the nearest.
    QCOMPARE(log.nextEnd(), std::optional(t0 + 30s + SpellLog::kSpell));
    QVERIFY(log.due(t0 + 90s).empty());

    // The crowd goes on: the next minute is told the same way, and once a
    // minute passes with nothing, the line is said at once again.
    QVERIFY(!log.note(line, t0 + 100s));
    QCOMPARE(log.due(t0 + 120s), std::vector<std::string>{line + " and 1 more in the last minute"});
    QVERIFY(log.due(t0 + 180s).empty());
    // The spell from 120 s to 180 s counted nothing, so the line is forgotten and no end is left
    // to wait for.
    QCOMPARE(log.nextEnd(), std::nullopt);
    QVERIFY(log.note(line, t0 + 181s));
    QCOMPARE(SpellLog::grouped(1234567), std::string("1,234,567"));
}

QEV_TEST_MAIN(TstCoreUnits)
#include "tst_core_units.moc"
