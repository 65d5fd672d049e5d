// The running client (the real executable, with the test's own settings
// folder and free ports) asked to end by a signal, as a desktop session's
// logout or `kill` does: it quits the way closing the window does.
#include "core_fixture.h"
#include "fake_service.h"
#include "task_wait.h"
#include "test_env.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "common/macro.h"
#include "utils/crypto_utils.h"
#include "utils/credential_store.h"
#include "store/list_database.h"
#include "store/local_storage.h"
#include "utils/single_instance.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>

using qev::test::FakeService;

class TstQuitOnSignals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sigtermReleasesThePortsAndKeepsTheSettings();
    void everyQuitSignalEndsTheClient_data();
    void everyQuitSignalEndsTheClient();
    void theQuitWritesBeforeItLetsGoOfTheFolder();
    void theLockOutlivesTheLastWrite();

private:
    // Starts the client and waits until its start-up has reached the service.
    bool startClient();
    // Sends `signal` and waits for the end: true when it ended by itself.
    bool endWith(int signal);

    std::unique_ptr<FakeService> m_fake;
    QProcess m_client;
    quint16 m_apiPort = 0;
};

void TstQuitOnSignals::init()
{
    qev::test::clearSettings();
    m_fake = std::make_unique<FakeService>();
    QVERIFY(m_fake->listen());
    m_fake->pointClientHere();
    m_apiPort = qev::test::freePort();
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), m_apiPort);
    QSettings().setValue(QLatin1String(Macro::kCoreUdpPortKey), qev::test::freeUdpPort());
    m_client.setProcessChannelMode(QProcess::MergedChannels);
}

void TstQuitOnSignals::cleanup()
{
    if (m_client.state() != QProcess::NotRunning) {
        m_client.kill();
        m_client.waitForFinished();
    }
    m_fake.reset();
}

bool TstQuitOnSignals::startClient()
{
    // The client reads the settings this test wrote: its configuration
    // folder is the test's (prepareEnvironment), and so is its keyring.
    config::writeSettingsNow();
    m_client.start(QStringLiteral(QEV_CLIENT_PATH), {});
    if (!m_client.waitForStarted())
        return false;
    return QTest::qWaitFor([this] { return !m_fake->received(QStringLiteral("/api/config")).isEmpty(); },
                           qev::test::scaled(20000));
}

bool TstQuitOnSignals::endWith(int signal)
{
    ::kill(pid_t(m_client.processId()), signal);
    const bool ended =
        QTest::qWaitFor([this] { return m_client.state() == QProcess::NotRunning; }, qev::test::scaled(20000));
    if (!ended || m_client.exitStatus() != QProcess::NormalExit || m_client.exitCode() != 0)
        qWarning().noquote() << "the client's console:\n" << m_client.readAll();
    return ended;
}

void TstQuitOnSignals::sigtermReleasesThePortsAndKeepsTheSettings()
{
    if (!qev::test::resultOf(CredentialStore::shared().write(QStringLiteral("probe"), QStringLiteral("probe")))
             .value_or(false))
        QSKIP("no credential store here to hand the stored login to the client");
    // A signed-in user bound a line in an earlier run and chose 300 lines
    // per request; the client signs in again and binds the line again.
    coretest::Microsocks exit(m_fake->username(), m_fake->password());
    const quint16 first = qev::test::freePorts(3);
    QVERIFY(first);
    config::saveBeginPort(QString::number(first));
    config::savePortNum(QStringLiteral("3"));
    config::saveLoginModel(m_fake->accountLogin());
    config::saveIsLogin(true);
    config::saveEXNum(300);
    // The store takes changes in turn: once the probe is gone, the login's
    // secrets are stored too.
    QVERIFY(qev::test::finished(CredentialStore::shared().remove(QStringLiteral("probe"))));
    LineModel line;
    line.sn = CryptoUtils::tavrinEncrypto(QStringLiteral("sn-198.51.100.10"));
    line.server = CryptoUtils::tavrinEncrypto(exit.server());
    line.ip = QStringLiteral("198.51.100.10");
    line.country = QStringLiteral("US");
    line.city = QStringLiteral("New York");
    local_storage::updatePortForwardList(1, QString::number(first), line.ip, line.city, line.country,
                                         {.lineModel = line});

    QVERIFY(startClient());
    QVERIFY(QTest::qWaitFor([first] { return coretest::accepts(first); }, qev::test::scaled(20000)));
    QVERIFY(coretest::accepts(m_apiPort));

    QVERIFY(endWith(SIGTERM));
    QCOMPARE(m_client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_client.exitCode(), 0);
    // The core is stopped: the bound port and the control port are closed.
    QVERIFY(!coretest::accepts(first));
    QVERIFY(!coretest::accepts(m_apiPort));
    // The settings hold what the client set and what it keeps.
    QSettings().sync();
    QCOMPARE(config::getEXNum(), 100);
    QCOMPARE(config::getBeginPort(), QString::number(first));
    QVERIFY(config::getLoginModel().has_value());
    const QList<PortForwardModel> table = local_storage::getPortForwardList();
    QVERIFY(std::any_of(table.cbegin(), table.cend(), [first](const PortForwardModel &entry) {
        return entry.port == QString::number(first) && entry.isBound();
    }));
}

void TstQuitOnSignals::everyQuitSignalEndsTheClient_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TstQuitOnSignals::everyQuitSignalEndsTheClient()
{
    QFETCH(int, signal);
    QVERIFY(startClient());
    QVERIFY(endWith(signal));
    QCOMPARE(m_client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_client.exitCode(), 0);
}

void TstQuitOnSignals::theQuitWritesBeforeItLetsGoOfTheFolder()
{
    // The client stores 100 lines per request at start, over the 300 of an
    // earlier run, and is ended while that change still waits to be
    // written.
    config::saveEXNum(300);
    QVERIFY(startClient());
    ::kill(pid_t(m_client.processId()), SIGTERM);
    // A start in the moment the client lets go of the folder reads what the
    // client wrote.
    const QString settingsFile = QSettings().fileName();
    bool started = false;
    QByteArray read;
    for (const QDeadlineTimer deadline(qev::test::scaled(20000)); !started && !deadline.hasExpired();) {
        SingleInstance next(QFileInfo(settingsFile).absolutePath());
        if ((started = next.claim())) {
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            read = file.readAll();
        }
    }
    QVERIFY(started);
    QVERIFY(QTest::qWaitFor([this] { return m_client.state() == QProcess::NotRunning; }, qev::test::scaled(20000)));
    QVERIFY2(read.contains("\nExnum=100\n"), read.constData());
}

void TstQuitOnSignals::theLockOutlivesTheLastWrite()
{
    // Another connection holds the lists database in a write of its own
    // while the client runs: the client's changes (its port table, stored
    // at start) wait, and its end makes the last try, waiting for the
    // database.
    const QString database = ListDatabase::instance().path();
    local_storage::closeDatabase();
    const QString holder = QStringLiteral("quit-test-holder");
    const auto dropHolder = qScopeGuard([&holder] {
        QSqlDatabase::database(holder, false).close();
        QSqlDatabase::removeDatabase(holder);
    });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        db.setDatabaseName(database);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    QVERIFY(startClient());
    SingleInstance next(QFileInfo(QSettings().fileName()).absolutePath());
    QVERIFY(!next.socketPath().isEmpty());
    // The client has read its lists and its first write waits: it says so
    // on its console.  (Ended before, it would have nothing to write.)
    QByteArray console;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     console += m_client.readAll();
                     return console.contains(AppSettings::failureText(AppSettings::WriteFailure::Busy));
                 },
                 qev::test::scaled(20000)),
             console.constData());
    ::kill(pid_t(m_client.processId()), SIGTERM);

    // Once its window has gone it answers no later start: its end is under
    // way, and the lists' last write waits for the database.  The folder is
    // still held.
    QVERIFY(QTest::qWaitFor(
        [&next] {
            QLocalSocket probe;
            probe.connectToServer(next.socketPath());
            return !probe.waitForConnected(200);
        },
        qev::test::scaled(20000)));
    QVERIFY2(!next.claim(), "the folder was let go before the lists' last write");
    QCOMPARE(next.refusal(), SingleInstance::Refusal::AnotherClient);

    // The database free, the last write goes through, and then the lock.
    QVERIFY(QSqlQuery(QSqlDatabase::database(holder)).exec(QStringLiteral("ROLLBACK")));
    QVERIFY(QTest::qWaitFor([this] { return m_client.state() == QProcess::NotRunning; }, qev::test::scaled(20000)));
    QCOMPARE(m_client.exitCode(), 0);
    QVERIFY(next.claim());
    next.release();
    QVERIFY2(!qev::test::storedRows(QStringLiteral("port_forward")).isEmpty(), "the client's port table was not written");
}

QEV_TEST_MAIN(TstQuitOnSignals)
#include "tst_quit_on_signals.moc"
