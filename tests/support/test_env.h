#pragma once

#include "time_scale.h"

#include "pages/home/model/today_list_model.h"

#include <optional>
#include <utility>

#include <QList>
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
// The rows of a stored list as the list database holds them once every
// change is written, front first (their JSON texts); `table` as the database
// names it (ListDatabase::listTables()).
QStringList storedRows(const QString &table, const QString &account = {});
// The same rows with their places, read from the file by a connection of the
// test's own, after every change was written.
QList<std::pair<qint64, QString>> storedPlacedRows(const QString &table, const QString &account = {});
// The API history as the database file holds it, front first; none when it
// is not stored.
std::optional<QList<TodayListModel>> storedApiHistory();
// Whether the file marks the list as stored (an empty one counts).
bool storedListMarked(const QString &table, const QString &account = {});
// Ends the run's database and opens it anew, as the next start does, and
// waits until its lists are read.
void reopenLists();
enum class PortKind { Tcp, Udp };
// Ports that a test binds later come from blocks of ports below the kernel's
// range for outgoing connections (whose ports any connection may take
// between a choice and its bind), from 10000 up.  A process holds each block
// it takes by a lock on a file of a folder shared by every test process of
// the machine, C++ tests and UI journeys alike (tests/ui/qevui.py takes its
// blocks the same way): no other process hands out a port of it until the
// process ends, when the kernel lets go of the lock.  Within one process a
// port is handed out once.
//
// The first of `count` consecutive ports that can be bound on 127.0.0.1 right
// now and are this process's alone; 0, with a console line saying why, when
// none can be had.
quint16 freePorts(int count, PortKind kind = PortKind::Tcp);
// One TCP port on 127.0.0.1 that nothing listens on right now (see freePorts).
quint16 freePort();
// One UDP port on 127.0.0.1 that nothing is bound to right now (see freePorts).
quint16 freeUdpPort();

// How the ports from 10000 to the first port of the outgoing range are cut
// into blocks: `count` blocks of `size` ports from `lowest` up.  A machine
// whose outgoing range starts low gets smaller blocks; with fewer than a
// handful of ports below it, none (count 0), and `error` says why.
struct PortBlocks
{
    int lowest = 0;
    int size = 0;
    int count = 0;
    QString error;
    bool operator==(const PortBlocks &) const = default;
};
PortBlocks portBlocks(int firstOutgoingPort);
// The first port of the kernel's range for outgoing connections (Linux's
// default when it cannot be read).
int firstOutgoingPort();
// The folder of the blocks' lock files.
QString portLockDir();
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
