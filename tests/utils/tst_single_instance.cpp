// The single-start guard of a settings folder, in this process: real lock
// files in the user's runtime folder, real local sockets, and a second start
// that asks from a thread of its own while this one answers.
#include "test_env.h"

#include "utils/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <chrono>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aLockWithoutAListenerIsTakenOver_data();
    void aLockWithoutAListenerIsTakenOver();
    void aFrozenClientKeepsTheFolder();
    void aReadOnlyFolderRunsOneClient();

private:
    QString folder(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    QString m_dir;
};

namespace {
using namespace std::chrono_literals;

// A later start asking from a thread of its own, so that this thread's
// event loop can answer it; true once the holder has confirmed.
bool askedToShow(const SingleInstance &second, int timeoutMs = 5000)
{
    std::future<bool> asked = std::async(std::launch::async, [&second, timeoutMs] {
        return second.askToShow(timeoutMs);
    });
    if (!QTest::qWaitFor([&asked] { return asked.wait_for(0ms) == std::future_status::ready; },
                         qev::test::scaled(timeoutMs + 5000)))
        return false;
    return asked.get();
}

// What a lock of this process holds (its number and its program), as a
// killed client whose number this process has now would have left it: the
// file without anyone holding it.
QByteArray lockOfThisProcess(const QString &path)
{
    QLockFile lock(path);
    if (!lock.tryLock(0))
        return {};
    QFile file(path);
    const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    lock.unlock();
    return contents;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// The socket file a killed client leaves: bound, nobody listening, so that
// a connection is refused and a server cannot take the name.
bool leaveDeadSocket(const QString &name)
{
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFile::exists(QFile::decodeName(path));
}
} // namespace

void TstSingleInstance::init()
{
    m_dir = qev::test::sandboxDir() + QStringLiteral("/single-") + QString::fromLatin1(QTest::currentTestFunction())
            + QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag());
    QDir(m_dir).removeRecursively();
    QVERIFY(QDir().mkpath(folder(QStringLiteral("settings"))));
    QVERIFY(QDir().mkpath(folder(QStringLiteral("other"))));
}

void TstSingleInstance::cleanup()
{
    for (const QString &name : {QStringLiteral("settings"), QStringLiteral("other")}) {
        const SingleInstance guard(folder(name));
        QFile::remove(guard.lockPath());
        QLocalServer::removeServer(SingleInstance::serverName(folder(name)));
    }
}

void TstSingleInstance::aLockWithoutAListenerIsTakenOver_data()
{
    QTest::addColumn<bool>("anotherClientRuns");
    QTest::addColumn<bool>("socketLeft");
    // A killed client's number given to the next start itself (what every
    // start in a container gets), to a client of another folder, and a
    // killed client that left its socket file too.
    QTest::newRow("its number now this start's") << false << false;
    QTest::newRow("its number now another folder's client") << true << false;
    QTest::newRow("its socket left behind") << false << true;
}

void TstSingleInstance::aLockWithoutAListenerIsTakenOver()
{
    QFETCH(bool, anotherClientRuns);
    QFETCH(bool, socketLeft);
    const QString settings = folder(QStringLiteral("settings"));
    SingleInstance first(settings);
    QVERIFY(!first.lockPath().isEmpty());

    SingleInstance other(folder(QStringLiteral("other")));
    QByteArray left;
    if (anotherClientRuns) {
        QVERIFY(other.claim());
        QFile lock(other.lockPath());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        left = lock.readAll();
    } else {
        left = lockOfThisProcess(first.lockPath());
    }
    QVERIFY(!left.isEmpty());
    QVERIFY(writeFile(first.lockPath(), left));
    if (socketLeft)
        QVERIFY(leaveDeadSocket(SingleInstance::serverName(settings)));

    QString whyNot;
    QVERIFY2(first.claim(&whyNot), qPrintable(whyNot));
    // The start that took the lock over holds the folder and answers a
    // second start, which ends.
    SingleInstance second(settings);
    QVERIFY(!second.claim(&whyNot));
    QVERIFY(whyNot.contains(settings));
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(second));
    QCOMPARE(shown.count(), 1);
    // The other folder's client was left alone.
    if (anotherClientRuns) {
        QSignalSpy otherShown(&other, &SingleInstance::showRequested);
        QVERIFY(askedToShow(SingleInstance(folder(QStringLiteral("other")))));
        QCOMPARE(otherShown.count(), 1);
    }
}

void TstSingleInstance::aFrozenClientKeepsTheFolder()
{
    // A client that holds its lock and whose socket takes connections but
    // never answers (its event loop is stuck).
    const QString settings = folder(QStringLiteral("settings"));
    SingleInstance start(settings);
    QLockFile held(start.lockPath());
    QVERIFY(held.tryLock(0));
    QLocalServer frozen;
    QVERIFY(frozen.listen(SingleInstance::serverName(settings)));

    QString whyNot;
    QVERIFY(!start.claim(&whyNot));
    QVERIFY(whyNot.contains(QStringLiteral("another client runs")));
    QVERIFY(!start.askToShow(1000));
    QVERIFY(held.isLocked());
    QVERIFY(QFile::exists(frozen.fullServerName()));
}

void TstSingleInstance::aReadOnlyFolderRunsOneClient()
{
    // The settings folder on a file system of its own, read-only (a
    // read-only home, a mounted profile); mounting needs root.
    const QString settings = folder(QStringLiteral("settings"));
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=1m,ro"), QStringLiteral("qev-settings"),
                                                    settings})
        != 0)
        QSKIP("mounting a read-only file system over the settings folder needs root");
    const auto unmount = qScopeGuard([&settings] { QProcess::execute(QStringLiteral("umount"), {settings}); });
    QVERIFY(!QFile(settings + QStringLiteral("/probe")).open(QIODevice::WriteOnly));

    SingleInstance first(settings);
    QVERIFY(first.claim());
    SingleInstance second(settings);
    QString whyNot;
    QVERIFY(!second.claim(&whyNot));
    QVERIFY(whyNot.contains(settings));
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(second));
    QCOMPARE(shown.count(), 1);
}

QEV_TEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
