// The starter's own door into the core (OwnDoor) and the port check's
// bounds: the door answers as the TCP door does, a stopped core and a call
// given up end at once, a target that never ends its answer costs the core
// a few KiB and is let go, and many checks at once take no thread each.
#include "core_fixture.h"
#include "form_fields.h"
#include "port_check.h"
#include "raw_peers.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <mutex>

using namespace coretest;
using nlohmann::ordered_json;

namespace {
// The answers of door calls, gathered from the control thread.
class DoorAnswers
{
public:
    OwnDoor::Done take(int index)
    {
        return [this, index](int status, QByteArray body) {
            std::lock_guard lock(m_mutex);
            m_answers[index] = {status, std::move(body)};
        };
    }
    int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_answers.size());
    }
    bool has(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_answers.contains(index);
    }
    QPair<int, QByteArray> at(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_answers.value(index);
    }

private:
    mutable std::mutex m_mutex;
    QHash<int, QPair<int, QByteArray>> m_answers;
};

ordered_json envelopeOf(const QByteArray &body, bool scrambled = false)
{
    const QString text = scrambled ? CryptoUtils::tavrinDecrypto(QString::fromLatin1(body)) : QString::fromUtf8(body);
    const ordered_json parsed = ordered_json::parse(text.toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : ordered_json::object();
}

QByteArray form(const QList<QPair<QString, QString>> &fields) { return FormFields::encode(fields); }

// This process's threads and resident memory (KiB).
int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::Dirs).size()); }
qint64 residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}
} // namespace

Q_DECLARE_METATYPE(rawpeer::EndlessTarget::Mode)

class TstCoreOwnDoor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theDoorAnswersAsTheTcpDoorDoes();
    void aStoppedCoreAnswersAtOnce();
    void aCallGivenUpStopsItsCheck();
    void anEndlessAnswerIsCutShort_data();
    void anEndlessAnswerIsCutShort();
    void manyChecksShareTheControlThread();

private:
    QString api(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_config.apiPort).arg(path); }
    QByteArray bindForm(int port) const
    {
        return form({{QStringLiteral("port"), QString::number(port)}, {QStringLiteral("server"), m_exit->server()}});
    }
    QByteArray checkForm(int port, const QString &url) const
    {
        return form({{QStringLiteral("check_url"), url}, {QStringLiteral("port"), QString::number(port)}});
    }
    QPair<int, QByteArray> doorCall(const QString &path, const QByteArray &body)
    {
        return coretest::doorCall(*m_core, path, body);
    }

    std::unique_ptr<Microsocks> m_exit;
    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
};

void TstCoreOwnDoor::init()
{
    ProxyCore::raiseFileLimit();
    m_exit = std::make_unique<Microsocks>(QStringLiteral("alice"), QStringLiteral("secret"));
    m_config = config(4);
    m_config.exitPipelining = false;
    m_config.requestTimeout = std::chrono::seconds(60);
    m_core = startCore(m_config);
    QVERIFY(m_core);
}

void TstCoreOwnDoor::cleanup()
{
    m_core.reset();
    m_exit.reset();
}

void TstCoreOwnDoor::theDoorAnswersAsTheTcpDoorDoes()
{
    HttpTarget target;
    const int port = m_config.startPort;
    // A binding: the scrambled envelope, and the port relays.
    const QPair<int, QByteArray> bound = doorCall(QStringLiteral("/api/set_port_session"), bindForm(port));
    QCOMPARE(bound.first, 200);
    QCOMPARE(envelopeOf(bound.second, true).value("code", -1), 0);
    QVERIFY(accepts(quint16(port)));
    // The check through it, in the same words as on the TCP door.
    const QByteArray check = checkForm(port, target.url(QStringLiteral("/hello")));
    const QPair<int, QByteArray> checked = doorCall(QStringLiteral("/api/check_port_status"), check);
    QCOMPARE(checked.first, 200);
    QCOMPARE(envelopeOf(checked.second).value("data", std::string()), "hello from target");
    const HttpResult overTcp = post(api(QStringLiteral("/api/check_port_status")),
                                    {{QStringLiteral("check_url"), target.url(QStringLiteral("/hello"))},
                                     {QStringLiteral("port"), QString::number(port)}});
    QCOMPARE(overTcp.body, checked.second);
    // A refusal is the endpoint's own, and an unknown path is 404.
    const QPair<int, QByteArray> outside =
        doorCall(QStringLiteral("/api/set_static_port_session"),
                 form({{QStringLiteral("ip"), m_exit->server()}, {QStringLiteral("port"), QStringLiteral("1")}}));
    QCOMPARE(outside.first, 200);
    QCOMPARE(envelopeOf(outside.second).value("code", -1), 1);
    QCOMPARE(doorCall(QStringLiteral("/api/batch_get_ip"), QByteArray()).first, 404);
    // The release closes the port.
    const QPair<int, QByteArray> released =
        doorCall(QStringLiteral("/api/del_port_session"), form({{QStringLiteral("port"), QString::number(port)}}));
    QCOMPARE(envelopeOf(released.second).value("code", -1), 0);
    QVERIFY(!accepts(quint16(port)));
}

void TstCoreOwnDoor::aStoppedCoreAnswersAtOnce()
{
    // A silent target keeps a check running when the core stops.
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(silent.port());
    QCOMPARE(envelopeOf(doorCall(QStringLiteral("/api/set_port_session"), bindForm(m_config.startPort)).second, true)
                 .value("code", -1),
             0);
    const std::shared_ptr<OwnDoor> door = m_core->door();
    DoorAnswers answers;
    door->call(QStringLiteral("/api/check_port_status"),
               checkForm(m_config.startPort, QStringLiteral("http://127.0.0.1:%1/").arg(silent.port())), answers.take(0));
    QTRY_COMPARE_WITH_TIMEOUT(silent.accepted(), 1, 10000);
    m_core->stop();
    // The running check and a call after the stop are answered "no core".
    door->call(QStringLiteral("/api/freed_proxy_port"), QByteArray(), answers.take(1));
    QTRY_COMPARE(answers.count(), 2);
    QCOMPARE(answers.at(0).first, 0);
    QCOMPARE(answers.at(1).first, 0);
    QTRY_COMPARE(silent.open(), 0);
}

void TstCoreOwnDoor::aCallGivenUpStopsItsCheck()
{
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(silent.port());
    QCOMPARE(envelopeOf(doorCall(QStringLiteral("/api/set_port_session"), bindForm(m_config.startPort)).second, true)
                 .value("code", -1),
             0);
    DoorAnswers answers;
    const std::uint64_t id = m_core->door()->call(
        QStringLiteral("/api/check_port_status"),
        checkForm(m_config.startPort, QStringLiteral("http://127.0.0.1:%1/").arg(silent.port())), answers.take(0));
    QTRY_COMPARE_WITH_TIMEOUT(silent.open(), 1, 10000);
    m_core->door()->cancel(id);
    // The fetch lets go of the target long before its 60 s are up.
    QTRY_COMPARE_WITH_TIMEOUT(silent.open(), 0, 10000);
    QTRY_VERIFY(answers.has(0));
    QCOMPARE(answers.at(0).first, 0);
    // The core serves on.
    QCOMPARE(doorCall(QStringLiteral("/api/freed_proxy_port"), QByteArray()).first, 200);
}

void TstCoreOwnDoor::anEndlessAnswerIsCutShort_data()
{
    using Mode = rawpeer::EndlessTarget::Mode;
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("code");
    QTest::newRow("a body of a TiB announced") << Mode::Announced << 0;
    QTest::newRow("endless chunks") << Mode::Chunked << 0;
    QTest::newRow("a body without a length") << Mode::Unbounded << 0;
    QTest::newRow("endless header lines") << Mode::EndlessHead << 1;
}

void TstCoreOwnDoor::anEndlessAnswerIsCutShort()
{
    QFETCH(rawpeer::EndlessTarget::Mode, mode);
    QFETCH(int, code);
    rawpeer::EndlessTarget target(mode);
    QVERIFY(target.port());
    const int port = m_config.startPort;
    QCOMPARE(envelopeOf(doorCall(QStringLiteral("/api/set_port_session"), bindForm(port)).second, true).value("code", -1), 0);
    const qint64 before = residentKib();
    // Four at once, on both doors.
    const QString url = QStringLiteral("http://127.0.0.1:%1/big").arg(target.port());
    DoorAnswers answers;
    for (int i = 0; i < 3; ++i)
        m_core->door()->call(QStringLiteral("/api/check_port_status"), checkForm(port, url), answers.take(i));
    const HttpResult overTcp =
        post(api(QStringLiteral("/api/check_port_status")),
             {{QStringLiteral("check_url"), url}, {QStringLiteral("port"), QString::number(port)}});
    // Each is answered long before its 60 s: by what it read, not its time.
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 3, 30000);
    QCOMPARE(overTcp.status, 200);
    for (const QByteArray &body : {answers.at(0).second, answers.at(1).second, answers.at(2).second, overTcp.body}) {
        const ordered_json answer = envelopeOf(body);
        QCOMPARE(answer.value("code", -1), code);
        if (code == 0) {
            const std::string data = answer.value("data", std::string());
            QVERIFY(!data.empty() && data.size() <= std::size_t(PortCheck::kMaxBodyBytes));
            QVERIFY(data.find_first_not_of('b') == std::string::npos);
        }
    }
    // The transfers stopped: the target sees every connection go, and what
    // it sent stays near what the checks read (socket buffers aside).
    QTRY_COMPARE_WITH_TIMEOUT(target.ended(), 4, 10000);
    QVERIFY2(target.sent() < 64LL * 1024 * 1024, qPrintable(QString::number(target.sent())));
    const qint64 after = residentKib();
    QVERIFY2(after - before < 64 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(after - before)));
}

void TstCoreOwnDoor::manyChecksShareTheControlThread()
{
    constexpr int kChecks = 280;
    rawpeer::SlowTarget silent(qev::test::freePort(), rawpeer::SlowTarget::Silent);
    QVERIFY(silent.port());
    const int port = m_config.startPort;
    QCOMPARE(envelopeOf(doorCall(QStringLiteral("/api/set_port_session"), bindForm(port)).second, true).value("code", -1), 0);
    // One check first, so that whatever the first check sets up is there.
    DoorAnswers answers;
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port());
    const std::uint64_t first = m_core->door()->call(QStringLiteral("/api/check_port_status"), checkForm(port, url), answers.take(0));
    QTRY_COMPARE_WITH_TIMEOUT(silent.accepted(), 1, 10000);
    const int threads = threadCount();
    std::vector<std::uint64_t> ids{first};
    for (int i = 1; i < kChecks; ++i)
        ids.push_back(m_core->door()->call(QStringLiteral("/api/check_port_status"), checkForm(port, url), answers.take(i)));
    QTRY_COMPARE_WITH_TIMEOUT(silent.open(), kChecks, 30000);
    // Every check waits on its target now, and none took a thread.
    QVERIFY2(threadCount() <= threads + 2, qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threads)));
    for (const std::uint64_t id : ids)
        m_core->door()->cancel(id);
    QTRY_COMPARE_WITH_TIMEOUT(silent.open(), 0, 20000);
    QTRY_COMPARE(answers.count(), kChecks);
}

QEV_TEST_MAIN(TstCoreOwnDoor)
#include "tst_core_own_door.moc"
