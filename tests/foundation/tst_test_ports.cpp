// The ports tests bind later: blocks below the kernel's range for outgoing
// connections, each held by a lock file that the C++ tests (test_env) and the
// UI journeys' helper (tests/ui/qevui.py) take the same way, so that no two
// processes drawing at once ever get the same port.
#include "test_env.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTextStream>

#include <utility>

namespace {

constexpr const char *kPython = "/usr/bin/python3";

// What a drawer takes, as a journey or a test with the proxy core does:
// single TCP and UDP ports, a few short ranges and one of the core's 100.
constexpr int kTcpSingles = 300;
constexpr int kUdpSingles = 50;
constexpr int kShortRanges = 5;
constexpr int kShortRange = 5;
constexpr int kLongRange = 100;

// The same draws through qevui's free_port and free_range.
QString pythonDrawer()
{
    return QStringLiteral(R"(
import socket, sys
sys.path.insert(0, %1)
import qevui
for _ in range(%2): print("tcp", qevui.free_port())
for _ in range(%3): print("udp", qevui.free_port(socket.SOCK_DGRAM))
for _ in range(%4): print("range", qevui.free_range(%5), %5)
print("range", qevui.free_range(%6), %6)
print("done", flush=True)
sys.stdin.read()
)")
        .arg(QStringLiteral("'%1'").arg(QStringLiteral(QEV_UI_HELPER_DIR)))
        .arg(kTcpSingles)
        .arg(kUdpSingles)
        .arg(kShortRanges)
        .arg(kShortRange)
        .arg(kLongRange);
}

// The test's own executable as a C++ drawer: prints what it drew, then keeps
// it (and its blocks) until its standard input closes.
int drawPorts(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    for (int i = 0; i < kTcpSingles; ++i)
        out << "tcp " << qev::test::freePort() << "\n";
    for (int i = 0; i < kUdpSingles; ++i)
        out << "udp " << qev::test::freeUdpPort() << "\n";
    for (int i = 0; i < kShortRanges; ++i)
        out << "range " << qev::test::freePorts(kShortRange) << " " << kShortRange << "\n";
    out << "range " << qev::test::freePorts(kLongRange) << " " << kLongRange << "\n";
    out << "done\n";
    out.flush();
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly))
        in.readAll();
    return 0;
}

} // namespace

class TstTestPorts : public QObject
{
    Q_OBJECT

private slots:
    void blocksFitTheOutgoingRange_data();
    void blocksFitTheOutgoingRange();
    void processesDrawingAtOnceShareNoPort();
    void aRunPassesNoTakenPort_data();
    void aRunPassesNoTakenPort();
};

void TstTestPorts::blocksFitTheOutgoingRange_data()
{
    QTest::addColumn<int>("firstOutgoing");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    // Linux's default range, and ranges that leave room for full blocks.
    QTest::newRow("Linux default") << 32768 << 200 << 113;
    QTest::newRow("room for sixteen full blocks") << 13200 << 200 << 16;
    QTest::newRow("highest possible") << 65535 << 200 << 277;
    // A low start: smaller blocks, still enough of them.
    QTest::newRow("starts at 11600") << 11600 << 100 << 16;
    QTest::newRow("starts at 10500") << 10500 << 31 << 16;
    QTest::newRow("a hundred ports left") << 10100 << 10 << 10;
    QTest::newRow("a handful left") << 10010 << 10 << 1;
    // Not even a handful: none, with a reason.
    QTest::newRow("nine left") << 10009 << 0 << 0;
    QTest::newRow("starts below 10000") << 1024 << 0 << 0;
}

void TstTestPorts::blocksFitTheOutgoingRange()
{
    QFETCH(int, firstOutgoing);
    QFETCH(int, size);
    QFETCH(int, count);
    const qev::test::PortBlocks blocks = qev::test::portBlocks(firstOutgoing);
    QCOMPARE(blocks.count, count);
    if (count == 0) {
        QVERIFY(blocks.error.contains(QString::number(firstOutgoing)));
    } else {
        QCOMPARE(blocks.lowest, 10000);
        QCOMPARE(blocks.size, size);
        QVERIFY(blocks.lowest + blocks.size * blocks.count <= firstOutgoing);
    }

    // The journeys' helper cuts the same blocks.
    QProcess python;
    python.start(QString::fromLatin1(kPython),
                 {QStringLiteral("-c"), QStringLiteral(R"(
import sys
sys.path.insert(0, '%1')
import qevui
try:
    print(*qevui.port_blocks(%2))
except qevui.JourneyError as error:
    print("none", error)
)")
                                            .arg(QStringLiteral(QEV_UI_HELPER_DIR))
                                            .arg(firstOutgoing)});
    QVERIFY(python.waitForFinished(qev::test::scaled(30000)));
    const QString line = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    if (count == 0) {
        QVERIFY2(line.startsWith(QStringLiteral("none ")) && line.contains(QString::number(firstOutgoing)),
                 qPrintable(line));
    } else {
        QCOMPARE(line, QStringLiteral("%1 %2 %3").arg(blocks.lowest).arg(blocks.size).arg(blocks.count));
    }
}

void TstTestPorts::processesDrawingAtOnceShareNoPort()
{
    // Two C++ test processes and a journey draw at the same time, each
    // keeping what it drew until all have drawn.
    std::vector<std::unique_ptr<QProcess>> drawers;
    for (int i = 0; i < 3; ++i) {
        auto drawer = std::make_unique<QProcess>();
        if (i < 2)
            drawer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--draw")});
        else
            drawer->start(QString::fromLatin1(kPython), {QStringLiteral("-c"), pythonDrawer()});
        QVERIFY(drawer->waitForStarted());
        drawers.push_back(std::move(drawer));
    }
    std::vector<QByteArray> outputs(drawers.size());
    for (size_t i = 0; i < drawers.size(); ++i) {
        QProcess &drawer = *drawers[i];
        QDeadlineTimer deadline(qev::test::scaled(60000));
        while (!outputs[i].contains("done\n") && !deadline.hasExpired() &&
               (drawer.waitForReadyRead(int(deadline.remainingTime())) || drawer.bytesAvailable() > 0))
            outputs[i] += drawer.readAllStandardOutput();
        QVERIFY2(outputs[i].contains("done\n"), drawer.readAllStandardError().constData());
    }
    for (auto &drawer : drawers) {
        drawer->closeWriteChannel();
        QVERIFY(drawer->waitForFinished(qev::test::scaled(10000)));
        QCOMPARE(drawer->exitCode(), 0);
    }

    const int highest = qev::test::firstOutgoingPort();
    QHash<int, size_t> owner;
    for (size_t i = 0; i < outputs.size(); ++i) {
        int drawn = 0;
        for (const QByteArray &line : outputs[i].split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() < 2)
                continue;
            const int first = words[1].toInt();
            const int count = words[0] == "range" ? words.value(2).toInt() : 1;
            QVERIFY2(first >= 10000 && first + count <= highest, line.constData());
            for (int port = first; port < first + count; ++port) {
                QVERIFY2(!owner.contains(port), qPrintable(QStringLiteral("port %1 drawn by drawers %2 and %3")
                                                               .arg(port)
                                                               .arg(owner.value(port))
                                                               .arg(i)));
                owner.insert(port, i);
            }
            ++drawn;
        }
        QCOMPARE(drawn, kTcpSingles + kUdpSingles + kShortRanges + 1);
    }
}

void TstTestPorts::aRunPassesNoTakenPort_data()
{
    QTest::addColumn<bool>("journeys"); // the journeys' helper, or test_env
    QTest::newRow("C++ tests") << false;
    QTest::newRow("journeys") << true;
}

void TstTestPorts::aRunPassesNoTakenPort()
{
    // Another program listens on the third port after the one drawn, inside
    // the block the next run of ten would begin in; the run handed out
    // leaves it out.
    QFETCH(bool, journeys);
    constexpr int kRun = 10;
    int taken = 0;
    int run = 0;
    if (journeys) {
        QProcess python;
        python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral(R"(
import socket, sys
sys.path.insert(0, '%1')
import qevui
taken = qevui.free_port() + 3
with socket.socket() as other:
    other.bind(("127.0.0.1", taken))
    other.listen()
    print(taken, qevui.free_range(%2))
)")
                                                      .arg(QStringLiteral(QEV_UI_HELPER_DIR))
                                                      .arg(kRun)});
        QVERIFY(python.waitForFinished(qev::test::scaled(30000)));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QStringList words = QString::fromUtf8(python.readAllStandardOutput()).simplified().split(u' ');
        QCOMPARE(words.size(), 2);
        taken = words[0].toInt();
        run = words[1].toInt();
    } else {
        taken = qev::test::freePort() + 3;
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(taken)));
        run = qev::test::freePorts(kRun);
    }
    QVERIFY(run > 0);
    QVERIFY2(taken < run || taken >= run + kRun,
             qPrintable(QStringLiteral("port %1 in the run %2-%3").arg(taken).arg(run).arg(run + kRun - 1)));
}

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--draw") == 0)
        return drawPorts(argc, argv);
    qev::test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    qev::test::prepareApplication();
    TstTestPorts tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_test_ports.moc"
