// The single-start guard of a settings folder, in this process: real lock
// files in the settings folder (or the user's private folder), real local
// sockets, and a second start that asks from a thread of its own while this
// one answers.  A second start in another environment is this process with
// its environment changed.  Another user's listeners and files run as
// nobody, and disks of their own are mounted, which needs root.  Starts
// that must be killed, or run on a file system without working locks, are
// processes of their own (qev-single-instance-start), the latter with a
// flock() that fails as such a file system's does.
#include "test_env.h"

#include "utils/single_instance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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
    void aReadOnlyFolderRunsOneClient_data();
    void aReadOnlyFolderRunsOneClient();
    void aFolderMadeWritableKeepsOneClient();
    void aLockTheSystemDoesNotHoldIsJudgedByItsRecord_data();
    void aLockTheSystemDoesNotHoldIsJudgedByItsRecord();
    void aKilledClientWhereLocksDoNotWorkIsTakenOver();
    void aStartBetweenItsLockAndItsSocketKeepsTheFolder();
    void aStartFromAnotherEnvironmentFindsTheLock_data();
    void aStartFromAnotherEnvironmentFindsTheLock();
    void aFolderReachedThroughALinkIsOneFolder_data();
    void aFolderReachedThroughALinkIsOneFolder();
    void anotherUsersSocketIsNotOurs_data();
    void anotherUsersSocketIsNotOurs();
    void theSocketFolderIsThisUsersAlone_data();
    void theSocketFolderIsThisUsersAlone();
    void noLockAnywhere_data();
    void noLockAnywhere();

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

// The socket file a killed client leaves at `socketPath`: bound, nobody
// listening, so that a connection is refused and a server cannot take the
// name.
bool leaveDeadSocket(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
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
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A start of the guard in a process of its own, on a file system whose
// locks do not work.
class LocklessStart
{
public:
    explicit LocklessStart(const QString &settings)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QEV_NO_FILE_LOCKS_PATH));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(QEV_GUARD_START_PATH), {settings});
    }
    // Waits until it has printed `line`.
    bool said(const QString &line)
    {
        const bool came = QTest::qWaitFor(
            [&] {
                read();
                return QString::fromUtf8(m_out).split(u'\n').contains(line);
            },
            qev::test::scaled(20000));
        if (!came)
            qWarning().noquote() << "the start printed:\n" << m_out << "\nand logged:\n" << m_log;
        return came;
    }
    // Waits until it has ended.
    bool ended()
    {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; },
                               qev::test::scaled(10000));
    }
    // Its console, so far.
    QByteArray log()
    {
        read();
        return m_log;
    }
    QProcess &process() { return m_process; }

private:
    void read()
    {
        m_out += m_process.readAllStandardOutput();
        m_log += m_process.readAllStandardError();
    }
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_log;
};

// The user every test of another user's files runs them as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

bool isRoot() { return ::geteuid() == 0; }

bool chownToNobody(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kNobody, kNoGroup) == 0;
}

// A local socket listening at `path` in a process of its own that runs as
// nobody: its file is nobody's and so is the peer a connection meets.  It
// is bound before the process gives up root, so that it can sit in a
// folder nobody may not enter.  It queues connections and never answers.
class ListenerOfNobody
{
public:
    explicit ListenerOfNobody(const QString &path) : m_path(QFile::encodeName(path))
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls from here on: the parent has threads.
            ::close(ready[0]);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (size_t(m_path.size()) >= sizeof(address.sun_path))
                ::_exit(1);
            std::copy(m_path.cbegin(), m_path.cend(), address.sun_path);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
                || ::lchown(m_path.constData(), kNobody, kNoGroup) != 0 || ::setgroups(0, nullptr) != 0
                || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0 || ::getuid() != kNobody
                || ::listen(fd, 16) != 0)
                ::_exit(1);
            const char one = 1;
            if (::write(ready[1], &one, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        if (m_pid > 0) {
            pollfd wait{ready[0], POLLIN, 0};
            char one = 0;
            m_listening = ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &one, 1) == 1;
        }
        ::close(ready[0]);
    }
    ~ListenerOfNobody()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::unlink(m_path.constData());
    }
    bool listening() const { return m_listening; }

private:
    QByteArray m_path;
    pid_t m_pid = -1;
    bool m_listening = false;
};

// Environment variables set or unset for a while, as they were again at
// its end.
class ScopedEnv
{
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv &) = delete;
    ~ScopedEnv()
    {
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char *name, const QString &value)
    {
        keep(name);
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char *name)
    {
        keep(name);
        qunsetenv(name);
    }

private:
    void keep(const char *name)
    {
        if (!m_before.contains(name))
            m_before.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    QHash<QByteArray, std::optional<QByteArray>> m_before;
};

// A short folder in the temporary folder (a socket's path holds at most
// 107 bytes).
std::unique_ptr<QTemporaryDir> shortDir()
{
    return std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qev-XXXXXX"));
}

// An environment with no private folder to be had: no runtime folder, and
// in the temporary folder `tmp` the one Qt makes in its place and the
// user's private folder are another user's.
bool takePrivateFolders(const QString &tmp, ScopedEnv &env)
{
    const passwd *user = ::getpwuid(::geteuid());
    const QString qtRuntime = tmp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user ? user->pw_name : "root");
    const QString privateFolder = tmp + QStringLiteral("/qev-s5-proxy-%1").arg(::geteuid());
    for (const QString &path : {qtRuntime, privateFolder}) {
        if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            || !chownToNobody(path))
            return false;
    }
    env.set("TMPDIR", tmp);
    env.unset("XDG_RUNTIME_DIR");
    return SingleInstance::socketFolder().isEmpty();
}

// Mounts a small file system of its own over `folder` (needs root): `ro`
// read-only, else one that has room for no file at all (a full disk).
bool mountOver(const QString &folder, bool readOnly)
{
    const QString options = readOnly ? QStringLiteral("size=1m,ro") : QStringLiteral("size=1m,nr_inodes=1");
    return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                      options, QStringLiteral("qev-settings"), folder})
           == 0;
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
        for (const QString &spare : {SingleInstance::socketFolder(), QDir::tempPath() + QStringLiteral("/qev-s5-proxy-%1").arg(::geteuid())})
            QFile::remove(spare + QLatin1Char('/') + SingleInstance::serverName(folder(name)) + QStringLiteral(".lock"));
        if (!guard.socketPath().isEmpty())
            QLocalServer::removeServer(guard.socketPath());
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
        QVERIFY(leaveDeadSocket(first.socketPath()));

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
    QVERIFY(frozen.listen(start.socketPath()));

    QString whyNot;
    QVERIFY(!start.claim(&whyNot));
    QVERIFY(whyNot.contains(QStringLiteral("another client runs")));
    QVERIFY(!start.askToShow(1000));
    QVERIFY(held.isLocked());
    QVERIFY(QFile::exists(frozen.fullServerName()));
}

void TstSingleInstance::aReadOnlyFolderRunsOneClient_data()
{
    QTest::addColumn<bool>("anotherRuntimeFolder");
    // A second start from the same environment, and one whose runtime
    // folder is another (the same temporary folder).
    QTest::newRow("the same environment") << false;
    QTest::newRow("another runtime folder") << true;
}

void TstSingleInstance::aReadOnlyFolderRunsOneClient()
{
    QFETCH(bool, anotherRuntimeFolder);
    // The settings folder on a file system of its own, read-only (a
    // read-only home, a mounted profile); mounting needs root.
    const QString settings = folder(QStringLiteral("settings"));
    if (!mountOver(settings, true))
        QSKIP("mounting a read-only file system over the settings folder needs root");
    const auto unmount = qScopeGuard([&settings] { QProcess::execute(QStringLiteral("umount"), {settings}); });
    QVERIFY(!QFile(settings + QStringLiteral("/probe")).open(QIODevice::WriteOnly));

    // Nothing can be saved there: the lock is kept in the private folder.
    SingleInstance first(settings);
    QVERIFY(first.claim());
    QCOMPARE(QFileInfo(first.lockPath()).absolutePath(), SingleInstance::socketFolder());
    const auto elsewhere = shortDir();
    QVERIFY(elsewhere->isValid());
    ScopedEnv env;
    if (anotherRuntimeFolder) {
        const QString runtime = elsewhere->path() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.set("XDG_RUNTIME_DIR", runtime);
    }
    SingleInstance second(settings);
    QString whyNot;
    QVERIFY2(!second.claim(&whyNot), "a second client runs with the same settings");
    QVERIFY(whyNot.contains(settings));
    if (anotherRuntimeFolder)
        return;
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(second));
    QCOMPARE(shown.count(), 1);
}

void TstSingleInstance::aFolderMadeWritableKeepsOneClient()
{
    // A client started on a read-only settings folder; then the folder is
    // made writable, as the client asks, and the user starts again.
    const QString settings = folder(QStringLiteral("settings"));
    if (!mountOver(settings, true))
        QSKIP("mounting a read-only file system over the settings folder needs root");
    const auto unmount = qScopeGuard([&settings] { QProcess::execute(QStringLiteral("umount"), {settings}); });
    SingleInstance first(settings);
    QVERIFY(first.claim());
    const QString spare = first.lockPath();
    QCOMPARE(QFileInfo(spare).absolutePath(), SingleInstance::socketFolder());
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), settings}), 0);

    SingleInstance second(settings);
    QString whyNot;
    QVERIFY2(!second.claim(&whyNot), "a second client runs beside one whose lock is kept in the private folder");
    QCOMPARE(second.refusal(), SingleInstance::Refusal::AnotherClient);
    QCOMPARE(second.lockPath(), spare);

    // The running client takes the folder's own lock and lets the private
    // folder's go: a start from an environment whose private folders are
    // others finds it.
    const QString own = QFileInfo(settings).canonicalFilePath() + QStringLiteral("/QEV S5 Proxy.lock");
    QTRY_COMPARE(first.lockPath(), own);
    QVERIFY(QFile::exists(own));
    QVERIFY(!QFile::exists(spare));
    {
        const auto elsewhere = shortDir();
        QVERIFY(elsewhere->isValid());
        ScopedEnv env;
        env.set("TMPDIR", elsewhere->path());
        env.unset("XDG_RUNTIME_DIR");
        SingleInstance third(settings);
        QVERIFY2(!third.claim(), "a start from another environment runs beside the client");
        QCOMPARE(third.lockPath(), own);
    }
    SingleInstance fourth(settings);
    QVERIFY(!fourth.claim());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(fourth));
    QCOMPARE(shown.count(), 1);
}

void TstSingleInstance::aLockTheSystemDoesNotHoldIsJudgedByItsRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("takenOver");
    // What a holder without the system's lock on its file records (it
    // says so in its last line), in QLockFile's form; and a file whose
    // record is not written yet, by a start of another kind that names
    // the file before it writes it.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray boot = QSysInfo::bootUniqueId();
    const auto record = [](qint64 pid, const QByteArray &program, const QByteArray &host, const QByteArray &machine,
                           const QByteArray &boot) {
        return QByteArray::number(pid) + '\n' + program + '\n' + host + '\n' + machine + '\n' + boot
               + "\nno native lock\n";
    };
    // A process of this host that has ended, and one that runs (the first
    // process, under the name of the program it runs).
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QByteArray running = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/1/exe"))).fileName().toUtf8();
    QTest::newRow("its process has ended") << record(ended, "qev-s5-proxy", host, machine, boot) << 0 << true;
    QTest::newRow("its process runs") << record(1, running, host, machine, boot) << 0 << false;
    QTest::newRow("its number now another program's") << record(1, "qev-s5-proxy-gone", host, machine, boot) << 0
                                                       << true;
    QTest::newRow("written before the host started anew")
        << record(1, running, host, machine, "an-earlier-boot") << 0 << true;
    QTest::newRow("another host's") << record(1, running, "elsewhere.test", "another-machine", "its-boot") << 0
                                    << false;
    QTest::newRow("another host's, older than the stale time")
        << record(1, running, "elsewhere.test", "another-machine", "its-boot") << 60 << true;
    QTest::newRow("being written") << QByteArray() << 0 << false;
    QTest::newRow("half written") << QByteArray("1\n") + running << 0 << false;
    QTest::newRow("never written, long ago") << QByteArray() << 60 << true;
}

void TstSingleInstance::aLockTheSystemDoesNotHoldIsJudgedByItsRecord()
{
    QFETCH(QByteArray, record);
    QFETCH(int, ageSeconds);
    QFETCH(bool, takenOver);
    const QString settings = folder(QStringLiteral("settings"));
    SingleInstance start(settings);
    const QString lock = start.lockPath();
    QVERIFY(writeFile(lock, record));
    if (ageSeconds > 0) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

    QString whyNot;
    if (!takenOver) {
        QVERIFY2(!start.claim(&whyNot), "a lock whose holder may run was taken over");
        QCOMPARE(start.refusal(), SingleInstance::Refusal::AnotherClient);
        QCOMPARE(contentsOf(lock), record);
        return;
    }
    QVERIFY2(start.claim(&whyNot), qPrintable(whyNot));
    QCOMPARE(start.lockPath(), lock);
    SingleInstance second(settings);
    QVERIFY(!second.claim());
    QCOMPARE(second.refusal(), SingleInstance::Refusal::AnotherClient);
}

void TstSingleInstance::aKilledClientWhereLocksDoNotWorkIsTakenOver()
{
    // Every flock() fails with ENOLCK, for the client that is killed and
    // for the starts after it.
    const QString settings = folder(QStringLiteral("settings"));
    const QString lock = SingleInstance(settings).lockPath();
    {
        LocklessStart killed(settings);
        QVERIFY(killed.said(QStringLiteral("runs")));
        killed.process().kill();
        QVERIFY(killed.ended());
    }
    QVERIFY(QFile::exists(lock));

    LocklessStart next(settings);
    QVERIFY(next.said(QStringLiteral("runs")));
    // A second start beside it ends, where locks do not work or where they
    // do, and the running client is asked for its window.
    LocklessStart second(settings);
    QVERIFY(second.said(QStringLiteral("refused: another client runs with the settings in ") + settings));
    QVERIFY(second.said(QStringLiteral("shown")));
    QVERIFY(second.ended());
    QCOMPARE(second.process().exitCode(), 1);
    QVERIFY(next.said(QStringLiteral("asked to show")));
    SingleInstance here(settings);
    QVERIFY2(!here.claim(), "a start where locks work runs beside a client whose locks do not");
    QCOMPARE(here.refusal(), SingleInstance::Refusal::AnotherClient);
    // The client said once that the folder's locks do not work.
    QCOMPARE(next.log().count("do not work"), 1);
}

void TstSingleInstance::aStartBetweenItsLockAndItsSocketKeepsTheFolder()
{
    // Two starts a moment apart: the first has taken the lock and does not
    // listen yet when the second looks.
    const QString settings = folder(QStringLiteral("settings"));
    SingleInstance first(settings);
    QVERIFY(first.takeLock());
    SingleInstance second(settings);
    QString whyNot;
    QVERIFY2(!second.claim(&whyNot), "a second client runs with the same settings");
    QVERIFY(whyNot.contains(settings));
    QVERIFY(QFile::exists(first.lockPath()));
    // Once the first listens, it answers the second, which ends.
    first.listen();
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(second));
    QCOMPARE(shown.count(), 1);
    // A third start finds it too.
    SingleInstance third(settings);
    QVERIFY(!third.claim());
}

void TstSingleInstance::anotherUsersSocketIsNotOurs_data()
{
    QTest::addColumn<QString>("what"); // listener, file or folder
    QTest::addColumn<bool>("sharedFolder"); // under the bare name in the temporary folder
    QTest::newRow("a listener where the socket lives") << "listener" << false;
    QTest::newRow("a file where the socket lives") << "file" << false;
    QTest::newRow("a listener under the name in the temporary folder") << "listener" << true;
    QTest::newRow("a folder under the name in the temporary folder") << "folder" << true;
}

void TstSingleInstance::anotherUsersSocketIsNotOurs()
{
    QFETCH(QString, what);
    QFETCH(bool, sharedFolder);
    if (!isRoot())
        QSKIP("another user's listener and files need root to be made");
    const QString settings = folder(QStringLiteral("settings"));
    SingleInstance first(settings);
    QVERIFY(!first.lockPath().isEmpty());
    const QString shared = QDir::tempPath() + QLatin1Char('/') + SingleInstance::serverName(settings);
    const QString path = sharedFolder ? shared : first.socketPath();
    QVERIFY(QFileInfo(first.socketPath()).absolutePath() == SingleInstance::socketFolder());
    QVERIFY(first.socketPath() != shared);

    // A client that is gone left its lock, so that the start asks the
    // socket who runs.
    const QByteArray left = lockOfThisProcess(first.lockPath());
    QVERIFY(!left.isEmpty());
    QVERIFY(writeFile(first.lockPath(), left));
    std::unique_ptr<ListenerOfNobody> listener;
    const auto removeShared = qScopeGuard([&shared] {
        QDir(shared).removeRecursively();
        QFile::remove(shared);
    });
    if (what == u"listener") {
        listener = std::make_unique<ListenerOfNobody>(path);
        QVERIFY(listener->listening());
    } else if (what == u"file") {
        QVERIFY(writeFile(path, "not a socket"));
        QVERIFY(chownToNobody(path));
    } else {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY(chownToNobody(path + QStringLiteral("/inside")) && chownToNobody(path));
    }
    QCOMPARE(QFileInfo(path).ownerId(), kNobody);

    // The start runs, with its own socket in its private folder ...
    QString whyNot;
    QVERIFY2(first.claim(&whyNot), qPrintable(whyNot));
    // ... and a second start finds it there: one client.
    SingleInstance second(settings);
    QVERIFY2(!second.claim(&whyNot), "a second client runs with the same settings");
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(second));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(QFileInfo(first.socketPath()).ownerId(), ::geteuid());
}

void TstSingleInstance::aStartFromAnotherEnvironmentFindsTheLock_data()
{
    QTest::addColumn<bool>("runtimeFolder");
    // A second start from a shell without the desktop session's runtime
    // folder (su, cron, ssh, a service), with a temporary folder of its
    // own, and one whose runtime folder is another.
    QTest::newRow("no runtime folder, another temporary folder") << false;
    QTest::newRow("another runtime folder") << true;
}

void TstSingleInstance::aStartFromAnotherEnvironmentFindsTheLock()
{
    QFETCH(bool, runtimeFolder);
    const QString settings = folder(QStringLiteral("settings"));
    SingleInstance first(settings);
    QVERIFY(first.claim());

    const auto elsewhere = shortDir();
    QVERIFY(elsewhere->isValid());
    ScopedEnv env;
    env.set("TMPDIR", elsewhere->path());
    if (runtimeFolder) {
        const QString runtime = elsewhere->path() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.set("XDG_RUNTIME_DIR", runtime);
    } else {
        env.unset("XDG_RUNTIME_DIR");
    }
    SingleInstance second(settings);
    QVERIFY(!second.socketPath().isEmpty());
    QVERIFY(QFileInfo(second.socketPath()).absolutePath() != QFileInfo(first.socketPath()).absolutePath());
    QString whyNot;
    QVERIFY2(!second.claim(&whyNot), "a second client runs with the same settings");
    QCOMPARE(second.refusal(), SingleInstance::Refusal::AnotherClient);
    QVERIFY2(whyNot.contains(QStringLiteral("another client runs with the settings in ") + settings), qPrintable(whyNot));
    // Both looked in the settings folder itself.
    QCOMPARE(second.lockPath(), first.lockPath());
    QCOMPARE(QFileInfo(first.lockPath()).absolutePath(), QFileInfo(settings).canonicalFilePath());
}

void TstSingleInstance::aFolderReachedThroughALinkIsOneFolder_data()
{
    // Folders made first, links made then (each "link=target", the target
    // as written, "@" standing for the test's folder), the settings folder
    // as the client spells it, where the kernel puts it, and other
    // spellings of it; all within the test's folder.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("physical");
    QTest::addColumn<QStringList>("spellings");
    // The configuration folder a link, the client's folder in it not made
    // yet (a first run); and a link to a folder that nobody has made yet.
    const QStringList toRealConfig{QStringLiteral("config=@/real-config")};
    const QStringList realSpellings{QStringLiteral("real-config/QEV"), QStringLiteral("config/./QEV/")};
    QTest::newRow("a link to a folder, the settings folder not made yet")
        << QStringList{QStringLiteral("real-config")} << toRealConfig << "config/QEV" << "real-config/QEV"
        << realSpellings;
    QTest::newRow("a link to a folder not made yet")
        << QStringList() << toRealConfig << "config/QEV" << "real-config/QEV" << realSpellings;
    // The home a relative link, and the settings folder a relative link
    // through ".." that nobody has made the end of yet: ".." is taken from
    // where the link really lies.
    QTest::newRow("a relative link through .. under a linked folder")
        << QStringList{QStringLiteral("usr/home/.config")}
        << QStringList{QStringLiteral("home=usr/home"), QStringLiteral("usr/home/.config/QEV=../../stow/QEV")}
        << "home/.config/QEV" << "usr/stow/QEV"
        << QStringList{QStringLiteral("usr/stow/QEV"), QStringLiteral("usr/home/.config/QEV"),
                       QStringLiteral("home/.config/../.config/QEV")};
}

void TstSingleInstance::aFolderReachedThroughALinkIsOneFolder()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, links);
    QFETCH(QString, settings);
    QFETCH(QString, physical);
    QFETCH(QStringList, spellings);
    for (const QString &path : std::as_const(made))
        QVERIFY(QDir().mkpath(folder(path)));
    for (const QString &link : std::as_const(links)) {
        const QStringList parts = link.split(u'=');
        const QString target = QString(parts.at(1)).replace(u'@', m_dir);
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder(parts.at(0))).constData()), 0);
    }
    const QString spelled = folder(settings);
    QVERIFY(!QFileInfo::exists(spelled));

    SingleInstance first(spelled);
    QVERIFY(first.claim());
    // The first start makes the folder where the kernel finds it, and its
    // lock lies there.
    QVERIFY2(QFileInfo(folder(physical)).isDir(), "the settings folder was made elsewhere");
    const QString canonical = QFileInfo(spelled).canonicalFilePath();
    QCOMPARE(canonical, QFileInfo(folder(physical)).canonicalFilePath());
    QCOMPARE(SingleInstance::canonicalFolder(spelled), canonical);
    QCOMPARE(QFileInfo(first.lockPath()).absolutePath(), canonical);
    QVERIFY(QFile::exists(first.lockPath()));

    // Every later start of the folder, through the links or not, finds it.
    for (const QString &spelling : std::as_const(spellings)) {
        SingleInstance later(folder(spelling));
        QString whyNot;
        QVERIFY2(!later.claim(&whyNot), qPrintable(QStringLiteral("a second client runs through ") + spelling));
        QCOMPARE(later.refusal(), SingleInstance::Refusal::AnotherClient);
    }
    SingleInstance second(spelled);
    QVERIFY(!second.claim());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QVERIFY(askedToShow(second));
    QCOMPARE(shown.count(), 1);
}

void TstSingleInstance::theSocketFolderIsThisUsersAlone_data()
{
    QTest::addColumn<bool>("privateFolderOfNobody");
    // No runtime folder of this user's: the one given is nobody's, and so
    // is the one Qt would make in its place; or none is given, the private
    // folder in /tmp is nobody's, and nobody has a folder under the
    // socket's name in /tmp.
    QTest::newRow("the private folder in /tmp open to others") << false;
    QTest::newRow("no runtime folder, the private folder in /tmp another user's") << true;
}

void TstSingleInstance::theSocketFolderIsThisUsersAlone()
{
    QFETCH(bool, privateFolderOfNobody);
    if (!isRoot())
        QSKIP("another user's folders need root to be made");
    const auto dir = shortDir();
    QVERIFY(dir->isValid());
    const QString tmp = dir->path() + QStringLiteral("/tmp");
    const QString privateFolder = tmp + QStringLiteral("/qev-s5-proxy-%1").arg(::geteuid());
    const QString settings = folder(QStringLiteral("settings"));
    ScopedEnv env;
    if (privateFolderOfNobody) {
        QVERIFY(takePrivateFolders(tmp, env));
        const QString squat = tmp + QLatin1Char('/') + SingleInstance::serverName(settings);
        QVERIFY(QDir().mkpath(squat + QStringLiteral("/inside")));
        QVERIFY(chownToNobody(squat + QStringLiteral("/inside")) && chownToNobody(squat));
    } else {
        const QString runtime = dir->path() + QStringLiteral("/runtime");
        const QString qtRuntime = tmp + QStringLiteral("/runtime-") + qEnvironmentVariable("USER", QStringLiteral("root"));
        for (const QString &path : {tmp, runtime, qtRuntime})
            QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(chownToNobody(runtime) && chownToNobody(qtRuntime));
        QVERIFY(QDir().mkpath(privateFolder));
        QVERIFY(QFile::setPermissions(privateFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                         | QFile::ExeOther | QFile::WriteOther));
        env.set("TMPDIR", tmp);
        env.set("XDG_RUNTIME_DIR", runtime);
    }

    // Either way one client runs.
    SingleInstance first(settings);
    QVERIFY(first.claim());
    SingleInstance second(settings);
    QString whyNot;
    QVERIFY2(!second.claim(&whyNot), "a second client runs with the same settings");
    QCOMPARE(second.refusal(), SingleInstance::Refusal::AnotherClient);
    QVERIFY(whyNot.contains(QStringLiteral("another client runs")));
    // The lock in the settings folder guards.
    QCOMPARE(QFileInfo(first.lockPath()).absolutePath(), QFileInfo(settings).canonicalFilePath());
    if (privateFolderOfNobody) {
        // No folder of this user's alone: no socket, and no window shown.
        QCOMPARE(SingleInstance::socketFolder(), QString());
        QCOMPARE(first.socketPath(), QString());
        QVERIFY(!second.askToShow(500));
    } else {
        // This user's folder is closed to others before it is used.
        QCOMPARE(SingleInstance::socketFolder(), privateFolder);
        const QFileInfo info(privateFolder);
        QCOMPARE(info.ownerId(), ::geteuid());
        QCOMPARE(int(info.permissions() & 0x0077), 0);
        QCOMPARE(QFileInfo(first.socketPath()).absolutePath(), privateFolder);
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        QVERIFY(askedToShow(second));
        QCOMPARE(shown.count(), 1);
    }
    first.release();
    if (!first.socketPath().isEmpty())
        QLocalServer::removeServer(first.socketPath());
}

void TstSingleInstance::noLockAnywhere_data()
{
    QTest::addColumn<bool>("readOnly");
    // The settings folder on a disk with room for no file, or on a
    // read-only one, and no private folder to be had.
    QTest::newRow("a full disk") << false;
    QTest::newRow("a read-only disk") << true;
}

void TstSingleInstance::noLockAnywhere()
{
    QFETCH(bool, readOnly);
    if (!isRoot())
        QSKIP("another user's folders and disks of their own need root");
    const QString settings = folder(QStringLiteral("settings"));
    if (!mountOver(settings, readOnly))
        QSKIP("no file system of its own can be mounted here");
    const auto unmount = qScopeGuard([&settings] { QProcess::execute(QStringLiteral("umount"), {settings}); });
    QVERIFY(!QFile(settings + QStringLiteral("/probe")).open(QIODevice::WriteOnly));
    const auto dir = shortDir();
    QVERIFY(dir->isValid());
    const QString tmp = dir->path() + QStringLiteral("/tmp");
    ScopedEnv env;
    QVERIFY(takePrivateFolders(tmp, env));

    SingleInstance start(settings);
    QString whyNot;
    if (readOnly) {
        // Nothing can be saved, so a second client could not write beside
        // this one: it runs.
        QVERIFY2(start.claim(&whyNot), qPrintable(whyNot));
        QCOMPARE(start.lockPath(), QString());
        return;
    }
    // The settings could be written beside another client: the start is
    // refused, naming every folder it tried.
    QVERIFY2(!start.claim(&whyNot), "a start runs without a lock while its settings can be written");
    QCOMPARE(start.refusal(), SingleInstance::Refusal::NoLock);
    QVERIFY2(whyNot.startsWith(QStringLiteral("no lock can be made for the settings in ") + settings), qPrintable(whyNot));
    QVERIFY2(whyNot.contains(tmp + QStringLiteral("/qev-s5-proxy-%1").arg(::geteuid())), qPrintable(whyNot));
    QCOMPARE(start.lockPath(), QString());
}

QEV_TEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
