// The proxy core as the window offers it, in process against the fake
// service: the extraction and switching links reach the running core
// whichever local address is chosen, the core's own line requests carry
// the client's session (also after a re-login), a login or a language that
// comes while the core starts reaches it once it runs, and a port range set
// on the settings page is the core's and the links' at once and after a
// restart.
#include "session_peers.h"

#include <QUrlQuery>

using namespace controller_test;

namespace {
const QString kLinePath = QStringLiteral("/i/get_line_list");

QString portOf(const QString &link) { return QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("port")); }

// The common headers of a request, as the client makes them, but the time.
QList<QPair<QByteArray, QString>> sessionHeaders(const ReceivedRequest &request)
{
    QList<QPair<QByteArray, QString>> out;
    for (const auto &[name, value] : HttpRequest::commonHeaders())
        if (name != "timestamp")
            out.append({name, request.hasHeader(name) ? request.header(name) : QStringLiteral("<none>")});
    return out;
}
} // namespace

class TstControllerCoreLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linksReachTheCoreWhateverAddressIsChosen();
    void coreLineRequestsCarryTheClientsSession();
    void whatChangesDuringTheStartReachesTheCore_data();
    void whatChangesDuringTheStartReachesTheCore();
    void aNewPortRangeIsTheCoresAndTheLinksAtOnce();

private:
    // A signed-in controller whose core runs on loopback with a free range
    // of `ports` ports.
    bool startCore(int ports = 3);
    // The controller's range: `ports` free ports of this run.
    bool chooseFreeRange(int ports);
    // The status of a GET of `link` (0 without a reply).
    static int fetch(const QString &link) { return coretest::get(link).status; }
    // A line-list request of the client, then one of the core for the
    // extraction link (fetched on loopback).
    std::optional<std::pair<ReceivedRequest, ReceivedRequest>> clientThenCore();
    // Whether the core's request went with the client's session.
    void sameSession(const ReceivedRequest &client, const ReceivedRequest &core);

    World m_world;
    HomePageController *c = nullptr;
    quint16 m_begin = 0;
};

void TstControllerCoreLink::init()
{
    QVERIFY(m_world.setUp());
    // The lines point at an exit that no test dials: a binding only opens
    // the port.
    m_world.fake->setExit(QStringLiteral("127.0.0.1"), 9);
}

void TstControllerCoreLink::cleanup()
{
    if (m_world.controller)
        QVERIFY(finished(m_world.controller->core().close()));
    m_world.tearDown();
    c = nullptr;
}

bool TstControllerCoreLink::chooseFreeRange(int ports)
{
    m_begin = qev::test::freePorts(ports);
    config::saveBeginPort(QString::number(m_begin));
    config::savePortNum(QString::number(ports));
    c->portForwardList()->reset(local_storage::updateBeginPortAndEndPort(m_begin, m_begin + ports - 1));
    return m_begin != 0;
}

bool TstControllerCoreLink::startCore(int ports)
{
    c = m_world.signedIn();
    return chooseFreeRange(ports) && finished(c->core().start()) && c->core().started();
}

std::optional<std::pair<ReceivedRequest, ReceivedRequest>> TstControllerCoreLink::clientThenCore()
{
    FakeService &fake = *m_world.fake;
    fake.clearReceived();
    c->loadLineList();
    if (!QTest::qWaitFor([&] { return fake.received(kLinePath).size() == 1; }, qev::test::scaled(10000)))
        return std::nullopt;
    QUrl link(c->searchViewModel()->apiLinkController());
    link.setHost(QStringLiteral("127.0.0.1"));
    if (fetch(link.toString()) != 200 || fake.received(kLinePath).size() != 2)
        return std::nullopt;
    return std::pair(fake.received(kLinePath).constFirst(), fake.received(kLinePath).constLast());
}

void TstControllerCoreLink::sameSession(const ReceivedRequest &client, const ReceivedRequest &core)
{
    QCOMPARE(sessionHeaders(core), sessionHeaders(client));
    QVERIFY(core.hasHeader("timestamp"));
    QCOMPARE(core.field(QStringLiteral("pwd")), client.field(QStringLiteral("pwd")));
    QCOMPARE(CryptoUtils::tavrinDecrypto(core.field(QStringLiteral("user"))), m_world.fake->username());
}

void TstControllerCoreLink::linksReachTheCoreWhateverAddressIsChosen()
{
    QVERIFY(startCore());
    HomeSearchViewModel *links = c->searchViewModel();
    // Started on loopback; the local-address menu then names an address
    // the core does not listen on (the device's own, when it has one).
    for (const QString &chosen : {QStringLiteral("192.0.2.10"), public_methods::getDeviceIP().value_or("192.0.2.11")}) {
        c->chooseLocalAddress(chosen);
        QCOMPARE(QUrl(links->apiLinkController()).host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(fetch(links->apiLinkController()), 200);
        QCOMPARE(fetch(links->autoApiUrl()), 200);
        // The client's own calls go there too.
        QCOMPARE(QUrl(c->core().apiBase()).host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(resultOf(c->freeAllPortFromListTask()), std::optional<bool>(true));
    }
    // Loopback chosen: the core listens there as well.
    c->chooseLocalAddress(QStringLiteral("127.0.0.1"));
    QCOMPARE(fetch(links->apiLinkController()), 200);

    // Before any core runs the links name the address the next start
    // serves on.
    QVERIFY(finished(c->core().close()));
    c->chooseLocalAddress(QStringLiteral("192.0.2.10"));
    QCOMPARE(QUrl(links->apiLinkController()).host(), QStringLiteral("192.0.2.10"));
}

void TstControllerCoreLink::coreLineRequestsCarryTheClientsSession()
{
    QVERIFY(startCore());
    FakeService &fake = *m_world.fake;
    auto sent = clientThenCore();
    QVERIFY(sent);
    sameSession(sent->first, sent->second);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(sent->second.hasHeader("session-id"));

    // Another login of the account (a re-login's success goes the same
    // way) brings a new stored login, its password scrambled anew, and here
    // another language: the core's next request carries them.
    SettingLanguageModel chinese;
    chinese.name = QStringLiteral("中文繁體");
    chinese.languageCode = QStringLiteral("zh");
    chinese.countryCode = QStringLiteral("tw");
    config::saveLanguageModel(chinese);
    const QString before = config::getLoginModel()->info->pwd;
    fake.clearReceived();
    c->setEmailController(fake.username());
    c->setPasswordController(fake.password());
    c->login();
    QTRY_VERIFY(config::getLoginModel() && config::getLoginModel()->info->pwd != before);
    // The core takes the new login once the re-login is through.
    QTRY_VERIFY_WITH_TIMEOUT((sent = clientThenCore()) && sent->second.header("lang") == u"zh", 15000);
    sameSession(sent->first, sent->second);
    if (QTest::currentTestFailed())
        return;

    // The language menu: the next request of either is in English.
    c->chooseLanguage(0);
    QTRY_VERIFY_WITH_TIMEOUT((sent = clientThenCore()) && sent->second.header("lang") == u"en", 15000);
    sameSession(sent->first, sent->second);
}

void TstControllerCoreLink::whatChangesDuringTheStartReachesTheCore_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another login of the account") << QStringLiteral("login");
    QTest::newRow("the language menu") << QStringLiteral("language");
}

void TstControllerCoreLink::whatChangesDuringTheStartReachesTheCore()
{
    QFETCH(QString, change);
    FakeService &fake = *m_world.fake;
    c = m_world.bare();
    QVERIFY(chooseFreeRange(3));
    const qev::test::ConsoleLines console;

    // A login whose core's start waits for a busy worker, its arguments
    // taken already.
    auto pool = std::make_unique<BusyPool>();
    c->setEmailController(fake.username());
    c->setPasswordController(fake.password());
    c->login();
    // The reload's traffic balance, then the start's, which comes last.
    const QString flow = QStringLiteral("/api/get_flow_balance");
    QTRY_COMPARE(fake.received(flow).size(), 2);
    QTest::qWait(500);

    QString language = QStringLiteral("en");
    if (change == u"login") {
        // The same account signs in again: another stored login (its
        // password scrambled anew) in the same session.
        const QString before = config::getLoginModel()->info->pwd;
        c->setEmailController(fake.username());
        c->setPasswordController(fake.password());
        c->login();
        QTRY_VERIFY(config::getLoginModel()->info->pwd != before);
        QTRY_VERIFY(fake.received(flow).size() >= 3);
    } else {
        c->chooseLanguage(1);
        language = QStringLiteral("zh");
    }
    QTest::qWait(500);
    QVERIFY(!c->core().started());
    pool.reset();

    // One start, and the core's requests go as the client's do now.
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    std::optional<std::pair<ReceivedRequest, ReceivedRequest>> sent;
    QTRY_VERIFY_WITH_TIMEOUT((sent = clientThenCore()) && sent->second.header("lang") == language
                                 && sent->second.field(QStringLiteral("pwd")) == sent->first.field(QStringLiteral("pwd")),
                             15000);
    sameSession(sent->first, sent->second);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sent->first.header("lang"), language);
    QCOMPARE(console.containing(QStringLiteral("started: ports")).size(), 1);
}

void TstControllerCoreLink::aNewPortRangeIsTheCoresAndTheLinksAtOnce()
{
    constexpr int kNewPorts = 20;
    QVERIFY(startCore());
    HomeSearchViewModel *links = c->searchViewModel();
    QCOMPARE(portOf(links->apiLinkController()), QString::number(m_begin));
    const quint16 newBegin = qev::test::freePorts(kNewPorts);
    QVERIFY(newBegin != 0);

    // "Used" on the settings page.
    c->settingViewModel()->setBeginPortController(QString::number(newBegin));
    c->settingViewModel()->setPortNumController(QString::number(kNewPorts));
    QVERIFY(finished(c->applyPortRangeTask()));
    QCOMPARE(config::getBeginPort(), QString::number(newBegin));

    // Every link the window offers starts the new range, and the core
    // binds it.
    QCOMPARE(portOf(links->apiLinkController()), QString::number(newBegin));
    QCOMPARE(portOf(links->autoApiUrl()), QString::number(newBegin));
    QCOMPARE(c->settingViewModel()->autoBeginPortController(), QString::number(newBegin));
    QCOMPARE(fetch(links->autoApiUrl()), 200);
    QVERIFY(coretest::accepts(newBegin));
    const QString last = links->apiLinkController().replace(QStringLiteral("port=%1").arg(newBegin),
                                                              QStringLiteral("port=%1").arg(newBegin + kNewPorts - 1));
    QCOMPARE(fetch(last), 200);
    // The old range is no more the core's.
    QCOMPARE(fetch(links->apiLinkController().replace(QStringLiteral("port=%1").arg(newBegin),
                                                       QStringLiteral("port=%1").arg(m_begin + 1))),
             400);

    // A port the user typed inside the range stays; one outside a range
    // set later moves to its first port.
    c->settingViewModel()->setAutoBeginPortController(QString::number(newBegin + 5));
    FilterModel autoProxy = c->autoProxyFilter();
    autoProxy.port = QString::number(newBegin + 5);
    c->setAutoProxyFilter(autoProxy);
    c->followCore();
    QCOMPARE(portOf(links->autoApiUrl()), QString::number(newBegin + 5));

    // After a restart the window offers the stored range.
    QVERIFY(finished(c->core().close()));
    m_world.controller.reset();
    c = m_world.started();
    QCOMPARE(portOf(c->searchViewModel()->apiLinkController()), QString::number(newBegin));
    QCOMPARE(portOf(c->searchViewModel()->autoApiUrl()), QString::number(newBegin));
    QCOMPARE(c->settingViewModel()->autoBeginPortController(), QString::number(newBegin));
}

QEV_TEST_MAIN(TstControllerCoreLink)
#include "tst_controller_core_link.moc"
