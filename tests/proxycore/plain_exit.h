#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// A small SOCKS5 exit with user and password that, unlike microsocks, passes
// a half-close on: when one side ends its stream, the other side's sending
// direction is shut and the rest still flows.  It reads every message whole
// however they come (so pipelined ones too).  With `replyDelayMs` its way
// to the target is slow: it answers a CONNECT that long after it read it
// (unless its peer goes, or sends, first).  Blocking sockets, a thread per
// direction.
class PlainExit
{
public:
    PlainExit(std::string user, std::string password, int replyDelayMs = 0);
    ~PlainExit();
    quint16 port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Connections accepted so far; those whose login had come with the
    // greeting (the peer did not wait for the method choice); the CONNECTs
    // read.
    int accepted() const { return m_accepted; }
    int pipelined() const { return m_counts->pipelined; }
    int connects() const { return m_counts->connects; }

private:
    struct Counts
    {
        std::atomic<int> pipelined{0};
        std::atomic<int> connects{0};
    };
    static void serve(int client, const std::string &user, const std::string &password, int replyDelayMs,
                      Counts &counts);

    std::string m_user;
    std::string m_password;
    const int m_replyDelayMs;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<int> m_accepted{0};
    // Shared with the connections, which may outlive the exit.
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
    std::thread m_acceptor;
};
