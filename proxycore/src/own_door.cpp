#include "own_door.h"

#include "control_server.h"

namespace {
// Answers with status 0 when the call it carries is dropped unanswered: the
// server went away with the call still queued or running.
struct Answer
{
    explicit Answer(OwnDoor::Done done) : m_done(std::move(done)) {}
    Answer(const Answer &) = delete;
    ~Answer()
    {
        if (m_done)
            m_done(0, {});
    }
    void operator()(int status, QByteArray body)
    {
        if (OwnDoor::Done done = std::exchange(m_done, nullptr))
            done(status, std::move(body));
    }
    OwnDoor::Done m_done;
};
} // namespace

std::uint64_t OwnDoor::call(const QString &path, const QByteArray &form, Done done)
{
    const std::uint64_t id = ++m_next;
    auto answer = std::make_shared<Answer>(std::move(done));
    std::lock_guard lock(m_mutex);
    if (!m_server) {
        (*answer)(0, {});
        return id;
    }
    // A posted call that never runs (the server goes first) is dropped
    // with the server's events, and its Answer says so.
    QMetaObject::invokeMethod(
        m_server,
        [server = m_server, id, path, form, answer] {
            server->serveOwn(id, path, form, [answer](int status, QByteArray body) { (*answer)(status, std::move(body)); });
        },
        Qt::QueuedConnection);
    return id;
}

void OwnDoor::cancel(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    if (m_server)
        QMetaObject::invokeMethod(m_server, [server = m_server, id] { server->cancelOwn(id); }, Qt::QueuedConnection);
}

void OwnDoor::open(ControlServer *server)
{
    std::lock_guard lock(m_mutex);
    m_server = server;
}
