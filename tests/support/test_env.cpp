#include "test_env.h"

#include "common/macro.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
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

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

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
void collect(QtMsgType, const QMessageLogContext &, const QString &line) { collected().append(line); }
} // namespace

ConsoleLines::ConsoleLines()
{
    collected().clear();
    previousHandler() = qInstallMessageHandler(collect);
}

ConsoleLines::~ConsoleLines() { qInstallMessageHandler(previousHandler()); }

const QStringList &ConsoleLines::lines() const { return collected(); }

QStringList ConsoleLines::containing(const QString &text) const { return collected().filter(text); }

void ConsoleLines::clear() { collected().clear(); }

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
