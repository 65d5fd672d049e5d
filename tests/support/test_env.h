#pragma once

#include <QString>
#include <QGuiApplication>
#include <QtTest/QTest>

class QImage;
class QQuickWindow;

namespace qev::test {

// Before the application object exists: the offscreen platform unless one
// is chosen, and a private home, configuration and data folder, so that no
// test touches the real ones.
void prepareEnvironment();
// After it exists: the client's names, settings in the private folder, and
// Qt's test mode for standard paths.
void prepareApplication();

// The private folder made by prepareEnvironment().
QString sandboxDir();
// Removes every stored setting.
void clearSettings();
enum class PortKind { Tcp, Udp };
// The first of `count` consecutive ports that can be bound on 127.0.0.1
// right now, below the kernel's range for outgoing connections; 0 when
// none was found.
quint16 freePorts(int count, PortKind kind = PortKind::Tcp);
// One TCP port on 127.0.0.1 that nothing listens on right now.
quint16 freePort();
// One UDP port on 127.0.0.1 that nothing is bound to right now.
quint16 freeUdpPort();
// Where tests save what a person may want to look at (window images).
QString artifactPath(const QString &fileName);
// A picture as the bytes of a PNG file.
QByteArray pngBytes(const QImage &image);
// Saves an image of the window's content; the file's path, or empty.
QString saveWindowImage(QQuickWindow *window, const QString &fileName);

// The console lines (every message) printed while it lives; one at a time.
class ConsoleLines
{
public:
    ConsoleLines();
    ~ConsoleLines();
    ConsoleLines(const ConsoleLines &) = delete;
    ConsoleLines &operator=(const ConsoleLines &) = delete;

    const QStringList &lines() const;
    // The lines that contain `text`.
    QStringList containing(const QString &text) const;
    void clear();
};

} // namespace qev::test

// A Qt Test main that runs the test object in the sandbox.
#define QEV_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                          \
    {                                                                                         \
        qev::test::prepareEnvironment();                                                      \
        QGuiApplication app(argc, argv);                                                      \
        qev::test::prepareApplication();                                                      \
        TestObject tc;                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                            \
        return QTest::qExec(&tc, argc, argv);                                                 \
    }
