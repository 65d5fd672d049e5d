#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <thread>

// A small SOCKS5 exit with user and password that, unlike microsocks, passes
// a half-close on: when one side ends its stream, the other side's sending
// direction is shut and the rest still flows.  Blocking sockets, a thread
// per direction.
class PlainExit
{
public:
    PlainExit(std::string user, std::string password);
    ~PlainExit();
    quint16 port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Connections accepted so far.
    int accepted() const { return m_accepted; }

private:
    static void serve(int client, const std::string &user, const std::string &password);

    std::string m_user;
    std::string m_password;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<int> m_accepted{0};
    std::thread m_acceptor;
};
