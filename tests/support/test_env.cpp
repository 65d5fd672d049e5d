#include "test_env.h"

#include "common/macro.h"

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QMutex>
#include <QFile>
#include <QRandomGenerator>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

namespace qev::test {

namespace {
QTemporaryDir &sandbox()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qev-test-XXXXXX"));
    return dir;
}
} // namespace

QString sandboxDir() { return sandbox().path(); }

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString root = sandboxDir();
    for (const char *sub : {"home", "config", "data", "cache"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toLocal8Bit());
}

void prepareApplication()
{
    QCoreApplication::setApplicationName(QString::fromUtf8(Macro::kAppName));
    QCoreApplication::setOrganizationName(QStringLiteral("QEV"));
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       sandboxDir() + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       sandboxDir() + QStringLiteral("/config"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    clearSettings();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

namespace {
// The first port of the kernel's range for outgoing connections.
int firstOutgoingPort()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int first = QString::fromLatin1(file.readAll()).simplified().section(u' ', 0, 0).toInt(&ok);
        if (ok)
            return first;
    }
    return 32768;
}

bool bindable(quint16 port, PortKind kind)
{
    if (kind == PortKind::Udp) {
        QUdpSocket probe;
        return probe.bind(QHostAddress::LocalHost, port);
    }
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}
} // namespace

quint16 freePorts(int count, PortKind kind)
{
    // Below the kernel's range for outgoing connections, whose ports any
    // connection on the machine may take between this probe and the bind
    // that follows it, and above the UI journeys' ports (10000-19999).
    // Spread at random so that tests running at once rarely meet.
    constexpr int kLowest = 20000;
    const int highest = std::min(32000, firstOutgoingPort());
    for (int attempt = 0; highest - kLowest > count && attempt < 50; ++attempt) {
        const int first = kLowest + int(QRandomGenerator::global()->bounded(highest - kLowest - count));
        bool free = true;
        for (int i = 0; i < count && free; ++i)
            free = bindable(quint16(first + i), kind);
        if (free)
            return quint16(first);
    }
    return 0;
}

quint16 freePort() { return freePorts(1, PortKind::Tcp); }

quint16 freeUdpPort() { return freePorts(1, PortKind::Udp); }

QString artifactPath(const QString &fileName)
{
    QString dir = qEnvironmentVariable("QEV_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/test-artifacts");
    QDir().mkpath(dir);
    return dir + u'/' + fileName;
}

namespace {
QStringList &collected()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
// Lines come from every thread that logs (the proxy core's too).
QMutex &collectedLock()
{
    static QMutex lock;
    return lock;
}
void collect(QtMsgType, const QMessageLogContext &, const QString &line)
{
    const QMutexLocker locked(&collectedLock());
    collected().append(line);
}
} // namespace

ConsoleLines::ConsoleLines()
{
    collected().clear();
    previousHandler() = qInstallMessageHandler(collect);
}

ConsoleLines::~ConsoleLines() { qInstallMessageHandler(previousHandler()); }

const QStringList &ConsoleLines::lines() const { return collected(); }

QStringList ConsoleLines::containing(const QString &text) const
{
    const QMutexLocker locked(&collectedLock());
    return collected().filter(text);
}

void ConsoleLines::clear()
{
    const QMutexLocker locked(&collectedLock());
    collected().clear();
}

QString saveWindowImage(QQuickWindow *window, const QString &fileName)
{
    if (!window)
        return {};
    const QString path = artifactPath(fileName);
    return window->grabWindow().save(path) ? path : QString();
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace qev::test
