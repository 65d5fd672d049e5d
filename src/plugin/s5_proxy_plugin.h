#pragma once

#include "core_config.h"

#include <QObject>
#include <QString>

#include <QFuture>

#include <QCoroTask>

#include <memory>
#include <mutex>

class OwnDoor;
class ProxyCore;

// Starts and stops the local proxy core, which runs in this process on
// threads of its own (the relay thread and the control thread).  Starting
// and stopping happen on a worker thread, so the caller's thread never waits
// for them.  A running core is stopped before the application quits.
class S5ProxyPlugin : public QObject
{
    Q_OBJECT

public:
    // The named arguments of "start"; the ports of the control API and of
    // the UDP reports, and the resource API, come from the fixed values.
    struct StartArgs
    {
        qint64 effectiveTime = 0;
        QString innerIp;
        QString password;
        int portNum = 0;
        int startPort = 0;
        qint64 userBalanceIpT = 0;
        QString username;
        QString uuid;
        // The login as the client's own requests carry it: the common
        // headers of the service and the password as the line list takes it.
        QList<QPair<QByteArray, QByteArray>> serviceHeaders;
        QString servicePassword;
        // The bound ports of the client's table outside the range, which
        // its re-binding at start asks the core to serve again.
        QList<quint16> keptPorts;
    };

    static S5ProxyPlugin &instance();

    // Starts the core for these arguments (a running one is stopped first);
    // the future says whether it serves.  Callers may co_await it (QCoro).
    // Starts and stops reach the core in the order they are called (from
    // one thread, the user-interface thread).
    QFuture<bool> startProxy(const StartArgs &args);
    // Hands the running core the account, session and port range of
    // `args`, keeping its bindings; false when none runs or the values
    // cannot run it.  In turn with starts and stops.
    QFuture<bool> updateProxy(const StartArgs &args);
    // Stops the core; nothing happens when none runs.
    QFuture<void> closeProxy();
    bool isRunning() const;

    // An answer of the core to a call of its control API.
    struct CallAnswer
    {
        enum class End { Answered, NoCore, TimedOut };
        End end = End::NoCore;
        int status = 0; // the HTTP status the TCP door would give
        QByteArray body;
    };
    // Calls the running core's control API at `path` with the form body
    // `form` (an endpoint of this machine) through the client's own door,
    // inside this process: no socket, so no crowd on the TCP port keeps the
    // client out.  Ends with the answer, NoCore when no core runs (or it
    // stops first), or TimedOut after `timeoutMs` on the caller's timer
    // (the core's work for the call, a port check, stops then).  The
    // caller's thread never waits on the core.
    QCoro::Task<CallAnswer> call(QString path, QByteArray form, int timeoutMs);
    // Whether the control API at `base` ("http://host:port") is the one of
    // the core that runs in this process, so that call() reaches it.
    bool serves(const QString &base) const;
    // How long a caller waits for a port check of the core this process
    // starts: the core's own limit for a check and the time its answer may
    // take to leave, so that the core's answer, which names what failed,
    // always comes first.
    static int checkWaitMs();

    // What the core is started with for `args`, with this run's token.
    static CoreConfig configFor(const StartArgs &args);
    // This run's token (hex of 32 random bytes, drawn once per run): the
    // core takes the client's own requests by it (kClientTokenHeader).
    // Never logged, shown or stored.
    static QByteArray clientToken();

private:
    S5ProxyPlugin();
    ~S5ProxyPlugin() override;
    bool startNow(CoreConfig config);
    bool updateNow(const CoreConfig &config);
    void stopNow();
    // Runs `work` on a worker thread once the operation asked for before it
    // has ended.
    template <typename Work>
    auto inTurn(Work work);

    mutable std::mutex m_mutex;
    std::unique_ptr<ProxyCore> m_core;
    // The running core's door; its own lock, held for moments only, so
    // that a call never waits for a start or stop.
    mutable std::mutex m_doorMutex;
    std::shared_ptr<OwnDoor> m_door;
    int m_doorPort = 0; // the control port of the core behind m_door
    // Ends with the start or stop asked for last.
    QFuture<void> m_last = QtFuture::makeReadyFuture();
};
