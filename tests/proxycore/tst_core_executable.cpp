// qev-proxy-core driven the way a shell would: the start object on standard
// input, curl for the control API and the relay.
#include "core_fixture.h"
#include "header_cases.h"
#include "raw_peers.h"
#include "test_env.h"

#include <QProcess>

#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>
#include <vector>

using namespace coretest;

// Checks the program's life as a child process: becoming ready, serving, ending with the right
// exit code and saying why on standard error. Tests that need a full start object go through
// start(), which reports whether the ready line came and leaves standard input open, since closing
// it is itself a request to stop. From there a test closes the input, sends a signal or expects
// the program to have given up by itself. The process is a local of each test, so no running
// program is shared between them.
class TstCoreExecutable : public QObject
{
    Q_OBJECT

private slots:
    void servesUntilStandardInputCloses();
    void stopsOnSigterm_data();
    void stopsOnSigterm();
    void refusesABadStartObject();
    void refusesHeaderValuesThatEndTheirLine_data();
    void refusesHeaderValuesThatEndTheirLine();

private:
    // Starts the program with `config` (and the start object's `extra`
    // keys) written to its standard input, left open.
    bool start(QProcess &process, const CoreConfig &config, const QByteArray &extra = {});
};

// `extra` goes in just before the closing brace, so it must be empty or begin with a comma, as in
// `,"serviceHeaders":{...}`. The object holds a line break before "udpPort", so its first line
// alone is not complete JSON.
bool TstCoreExecutable::start(QProcess &process, const CoreConfig &config, const QByteArray &extra)
{
    process.start(QStringLiteral(QEV_PROXY_CORE_PATH), {});
    if (!process.waitForStarted())
        return false;
    // Values as texts, the way the client's "start" carries them.
    process.write(QStringLiteral(R"({"username":"%1","password":"%2","uuid":"d","startPort":"%3","portNum":"%4",)"
                                 R"("apiPort":"%5","innerIp":"127.0.0.1","effectiveTime":"0","userBalanceIpT":"1",)"
                                 "\n"
                                 R"("udpPort":"%6")")
                      .arg(config.username, config.password)
                      .arg(config.startPort)
                      .arg(config.portNum)
                      .arg(config.apiPort)
                      .arg(config.udpPort)
                      .toUtf8()
                  + extra + "}");
    // Waits up to 1000 x 10 ms, about ten seconds, for a whole line. qWait keeps the event loop
    // running, which lets QProcess collect output. The state check ends the wait early when the
    // program exits, so a refused start does not cost the full time.
    for (int i = 0; i < 1000 && !process.canReadLine() && process.state() == QProcess::Running; ++i)
        QTest::qWait(10);
    // After a timeout or an exit without output this reads an empty line, so both count as not
    // ready.
    return process.readLine().startsWith("{\"ready\":true");
}

void TstCoreExecutable::servesUntilStandardInputCloses()
{
    const CoreConfig c = config(2);
    Microsocks exit(c.username, c.password);
    HttpTarget target;
    QProcess core;
    QVERIFY(start(core, c));

    const ProcessResult bound = run(QStringLiteral("curl"),
                                    {QStringLiteral("-sS"), QStringLiteral("-d"),
                                     QStringLiteral("port=%1&ip=%2").arg(c.startPort).arg(exit.server()),
                                     QStringLiteral("http://127.0.0.1:%1/api/set_static_port_session").arg(c.apiPort)});
    QCOMPARE(bound.out, QByteArrayLiteral("{\"code\":0,\"msg\":\"success\"}"));
    const ProcessResult fetched = curlThrough(quint16(c.startPort), target.url(QStringLiteral("/hello")));
    QCOMPARE(fetched.out, QByteArrayLiteral("hello from target"));

    // End of input is the only stop request here; no signal is sent.
    core.closeWriteChannel();
    QVERIFY(core.waitForFinished(qev::test::scaled(10000)));
    // Read before the exit code is checked, so that a failure can show the log, and kept for the
    // password check below.
    const QByteArray log = core.readAllStandardError();
    QVERIFY2(core.exitCode() == 0, log.constData());
    QVERIFY(!accepts(quint16(c.startPort)));
    QVERIFY(!accepts(quint16(c.apiPort)));
    // The password never reaches the log.
    QVERIFY(!log.contains(c.password.toUtf8()));
}

void TstCoreExecutable::stopsOnSigterm_data()
{
    QTest::addColumn<bool>("checking");
    QTest::newRow("idle") << false;
    QTest::newRow("while checks read endless answers") << true;
}

void TstCoreExecutable::stopsOnSigterm()
{
    QFETCH(bool, checking);
    const CoreConfig c = config(1);
    Microsocks exit(c.username, c.password);
    rawpeer::EndlessTarget endless(rawpeer::EndlessTarget::Unbounded);
    // The port goes into the check URL below, so zero would leave the checks nothing to reach.
    QVERIFY(endless.port());
    QProcess core;
    QVERIFY(start(core, c));
    // Shows that the API was listening before the signal; without this the refusal checked at the
    // end would prove little.
    QVERIFY(accepts(quint16(c.apiPort)));
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> checks;
    if (checking) {
        const ProcessResult bound = run(QStringLiteral("curl"),
                                        {QStringLiteral("-sS"), QStringLiteral("-d"),
                                         QStringLiteral("port=%1&ip=%2").arg(c.startPort).arg(exit.server()),
                                         QStringLiteral("http://127.0.0.1:%1/api/set_static_port_session").arg(c.apiPort)});
        QCOMPARE(bound.out, QByteArrayLiteral("{\"code\":0,\"msg\":\"success\"}"));
        // Checks asked again and again, so that some are under way when
        // the signal comes.
        for (int i = 0; i < 4; ++i) {
            auto &check = checks.emplace_back(std::make_unique<QProcess>());
            // Each shell repeats its request until curl fails, which happens once the API port no
            // longer answers. That ends the loop with exit 0.
            check->start(QStringLiteral("sh"),
                         {QStringLiteral("-c"),
                          QStringLiteral("while :; do curl -s -d 'port=%1&check_url=http://127.0.0.1:%2/' "
                                         "http://127.0.0.1:%3/api/check_port_status >/dev/null || exit 0; done")
                              .arg(c.startPort)
                              .arg(endless.port())
                              .arg(c.apiPort)});
        }
        // Holds the signal back until the target has taken eight connections from the four loops
        // together.
        QTRY_VERIFY_WITH_TIMEOUT(endless.accepted() >= 8, 20000);
    }
    ::kill(pid_t(core.processId()), SIGTERM);
    QVERIFY(core.waitForFinished(qev::test::scaled(10000)));
    // A process killed by an unhandled SIGTERM is reported as CrashExit, so this tells an orderly
    // stop from the signal's default action.
    QCOMPARE(core.exitStatus(), QProcess::NormalExit);
    QVERIFY2(core.exitCode() == 0, core.readAllStandardError().constData());
    QVERIFY(!accepts(quint16(c.apiPort)));
    // The loops end only because the API is gone, so waiting for them also confirms that their
    // requests were not left hanging.
    for (auto &check : checks)
        QVERIFY(check->waitForFinished(10000));
}

void TstCoreExecutable::refusesABadStartObject()
{
    QProcess core;
    // Started directly because start() would write a complete, valid object first.
    core.start(QStringLiteral(QEV_PROXY_CORE_PATH), {});
    QVERIFY(core.waitForStarted());
    core.write(R"({"startPort":"many"})");
    core.closeWriteChannel();
    QVERIFY(core.waitForFinished(qev::test::scaled(10000)));
    // Input is closed here too, but the code must be 1, not the 0 of a normal stop at end of
    // input.
    QCOMPARE(core.exitCode(), 1);
    QVERIFY(core.readAllStandardError().contains("startPort"));
}

void TstCoreExecutable::refusesHeaderValuesThatEndTheirLine_data()
{
    qev::test::addHeaderValueRows();
}

void TstCoreExecutable::refusesHeaderValuesThatEndTheirLine()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);
    const CoreConfig c = config(1);
    // dump() escapes control characters, so a line break in the value travels as valid JSON and
    // appears only once the program has parsed it.
    const nlohmann::ordered_json headers = {{"session-id", value.toStdString()}, {"lang", "en"}};
    QProcess core;
    // A refused value must keep the ready line from appearing at all.
    QCOMPARE(start(core, c, ",\"serviceHeaders\":" + QByteArray::fromStdString(headers.dump())), accepted);
    if (accepted) {
        QVERIFY(accepts(quint16(c.apiPort)));
        core.closeWriteChannel();
    }
    // waitForFinished() returns false for a process that has already ended, hence the state check
    // first. In the refused case input is still open, so the program has to exit unprompted.
    QVERIFY(core.state() == QProcess::NotRunning || core.waitForFinished(qev::test::scaled(10000)));
    QCOMPARE(core.exitCode(), accepted ? 0 : 1);
    const QByteArray log = core.readAllStandardError();
    if (!accepted) {
        // The header is named, its value is not shown.
        QVERIFY2(log.contains("session-id"), log.constData());
        QVERIFY2(!log.contains("X-Injected"), log.constData());
    }
}

QEV_TEST_MAIN(TstCoreExecutable)
#include "tst_core_executable.moc"
