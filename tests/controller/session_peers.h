#pragma once

// What the tests of a session with the proxy core share: a port range to
// bind, a line that leads to an exit, a worker pool held busy, and the
// browser's stand-in (qev::test::UrlCatcher).
#include "controller_fixture.h"
#include "core_fixture.h"

#include "url_catcher.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace controller_test {

// A port range of this run, free to bind, stored as the client's range.
inline quint16 useFreeRange()
{
    const quint16 first = qev::test::freePorts(5);
    config::saveBeginPort(QString::number(first));
    config::savePortNum(QStringLiteral("5"));
    return first;
}

// A proxy-list line of the fake account whose exit is `exit`.
inline LineModel lineTo(const QString &exit, const QString &ip = QStringLiteral("198.51.100.10"))
{
    LineModel line;
    line.sn = CryptoUtils::tavrinEncrypto(QStringLiteral("sn-") + ip);
    line.server = CryptoUtils::tavrinEncrypto(exit);
    line.ip = ip;
    line.country = QStringLiteral("US");
    line.state = QStringLiteral("NY");
    line.city = QStringLiteral("New York");
    return line;
}

// Keeps every thread of the global pool busy while it is held, so that work
// handed to the pool (the core's start and stop) waits its turn.
class BusyPool
{
public:
    BusyPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        // The workers hold the semaphore themselves: one woken by the
        // release may still be inside it when this object is gone.
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([release = m_release] { release->acquire(); });
    }
    ~BusyPool() { release(); }
    BusyPool(const BusyPool &) = delete;
    BusyPool &operator=(const BusyPool &) = delete;
    void release()
    {
        m_release->release(m_threads);
        m_threads = 0;
    }

private:
    int m_threads;
    std::shared_ptr<QSemaphore> m_release = std::make_shared<QSemaphore>();
};

} // namespace controller_test
