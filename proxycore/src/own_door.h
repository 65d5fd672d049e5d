#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ControlServer;

// The starter's own way into the control API, within this process: the
// same requests and replies as on the TCP door, served by the same
// handlers on the control thread, without a socket that any program could
// crowd.  Any thread may call it; the caller keeps its own time-out.
class OwnDoor
{
public:
    // An answer: the HTTP status and the body; status 0 when the core went
    // away before it answered.
    using Done = std::function<void(int status, QByteArray body)>;

    // Serves `path` (one of the endpoints of this machine) with the form
    // `form`; `done` runs once, on the control thread.  A call to a closed
    // door is answered at once with status 0, on the caller's thread.
    std::uint64_t call(const QString &path, const QByteArray &form, Done done);
    // Gives up the call: its work (a port check) stops at once, and `done`
    // gets status 0.  Nothing happens for a call already answered.
    void cancel(std::uint64_t id);

private:
    friend class ProxyCore;
    // The server the calls go to, on the control thread; null closes the
    // door (before the server goes).
    void open(ControlServer *server);

    std::mutex m_mutex;
    ControlServer *m_server = nullptr;
    std::atomic<std::uint64_t> m_next{0};
};
