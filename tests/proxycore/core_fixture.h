#pragma once

#include "core_config.h"
#include "proxy_core.h"

#include <QByteArray>
#include <QHttpServer>
#include <QProcess>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <memory>

// Real peers for the proxy core's tests, all on 127.0.0.1 and free ports.
namespace coretest {

// A microsocks exit with a user and a password.
class Microsocks
{
public:
    Microsocks(const QString &user, const QString &password);
    ~Microsocks();
    quint16 port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    void stop();

private:
    quint16 m_port = 0;
    QProcess m_process;
};

// An HTTP target: GET /hello answers "hello from target", GET /ip answers
// {"ip":"127.0.0.1"}.
class HttpTarget
{
public:
    HttpTarget();
    quint16 port() const { return m_port; }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// A resource API: serves /i/get_line_list with the envelope the test sets,
// and keeps the form and headers of the last request.
class LineListStub
{
public:
    LineListStub();
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    nlohmann::ordered_json reply;
    QUrlQuery lastForm;
    QList<QPair<QByteArray, QByteArray>> lastHeaders;
    int asked = 0;
    quint16 port = 0;

private:
    QHttpServer m_server;
};
// A proxy line of the resource API with that IP and server.
nlohmann::ordered_json line(const std::string &ip, const QString &server);

struct ProcessResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program while the event loop goes on, so that servers of the test
// keep answering.
ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs = 30000);
// curl through a SOCKS5 port: `hostname` sends the name to the proxy.
ProcessResult curlThrough(quint16 socksPort, const QString &url, bool hostname = false);

struct HttpResult
{
    int status = 0; // 0 when no HTTP reply came
    QByteArray body;
};
HttpResult post(const QString &url, const QList<QPair<QString, QString>> &fields);
HttpResult get(const QString &url);
// curl with these arguments: the status and the body of its reply.
HttpResult curl(const QStringList &arguments);

// True when something accepts TCP connections on 127.0.0.1:port.
bool accepts(quint16 port);

// A config for the account alice/secret on 127.0.0.1 with free ports.
CoreConfig config(int portNum = 5);
// The peers of a core that extracts lines: the resource API, the exit its
// lines point at, and an HTTP target behind the exit.
struct LinePeers
{
    LineListStub stub;
    Microsocks exit{QStringLiteral("alice"), QStringLiteral("secret")};
    HttpTarget target;
    // config(portNum) that asks the stub for its lines.
    CoreConfig coreConfig(int portNum);
};

// A started core, or null after a failed test check.
std::unique_ptr<ProxyCore> startCore(const CoreConfig &config);
// A call through the core's own door (ProxyCore::door), once answered: the
// status and the body; status -1 when no answer came within 30 s.
QPair<int, QByteArray> doorCall(ProxyCore &core, const QString &path, const QByteArray &form);

} // namespace coretest
