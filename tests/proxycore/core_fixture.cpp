/*
 * Sets up the peers a proxy core test talks to and the clients that call them, all meeting on
 * loopback ports. The HTTP servers answer from the test thread's own event loop, so the client
 * helpers wait in a nested loop instead of blocking. HTTP calls go through the shared manager and
 * end in await(), while the curl helpers go through run(), which starts a process and collects its
 * output. A config has to be built before startCore(), and doorCall() needs the core that this
 * returns.
 */
#include "core_fixture.h"

#include "test_env.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

namespace coretest {

namespace {
// Returns on the signal or on the timeout without telling which, so callers look at the sender's
// state afterwards. The signal must still be to come: one emitted before the connect is missed and
// the whole timeout passes.
void waitFor(QObject *sender, const char *signal, int timeoutMs)
{
    QEventLoop loop;
    // With the loop as context object, a timer still pending on return goes away with it and
    // cannot touch a dead loop.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    loop.exec();
}

HttpResult await(QNetworkReply *reply)
{
    // A finished reply does not emit again, so waiting for it would cost the full timeout.
    if (!reply->isFinished())
        waitFor(reply, SIGNAL(finished()), qev::test::scaled(30000));
    HttpResult result;
    // Without an HTTP response the attribute is an invalid QVariant, which toInt() turns into 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

// curl's own limit: 20 s on a quiet machine.
QString curlMaxTime() { return QString::number(qev::test::scaled(20000) / 1000); }

// The first call creates the manager and later calls share it. The QPointer turns null when the
// manager is deleted, so a later application object in the same process gets a new one.
QNetworkAccessManager &manager()
{
    // Goes before the application does (see the client's own manager).
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        // Loopback requests must reach the test's servers directly, whatever proxy the application
        // or system has set.
        nam->setProxy(QNetworkProxy::NoProxy);
        qAddPostRoutine([] { delete nam.data(); });
    }
    return *nam;
}
} // namespace

Microsocks::Microsocks(const QString &user, const QString &password)
{
    // The port is picked first because microsocks takes it on its command line. A started process
    // may not listen yet, so the constructor then polls the port for a while; the outcome of that
    // poll is not reported.
    m_port = qev::test::freePort();
    m_process.start(QStringLiteral("microsocks"), {QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("-p"), QString::number(m_port),
                                                   QStringLiteral("-u"), user, QStringLiteral("-P"), password});
    m_process.waitForStarted(qev::test::scaled(30000));
    (void)QTest::qWaitFor([this] { return accepts(m_port); }, qev::test::scaled(2000));
}

Microsocks::~Microsocks() { stop(); }

// May be called twice: a test can stop the exit early and the destructor then finds nothing
// running. Waiting after the kill means the process is gone on return.
void Microsocks::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

HttpTarget::HttpTarget()
{
    m_server.route("/hello", [] { return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("hello from target")); });
    m_server.route("/ip", [] {
        return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArrayLiteral("{\"ip\":\"127.0.0.1\"}"));
    });
    // Port 0 lets the system choose, and listen() returns the port it got.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

LineListStub::LineListStub()
{
    // `reply` is read at each request, so a test can change it between two calls. The handler
    // holds `this`, so the stub has to stay at its address.
    m_server.route("/i/get_line_list", [this](const QHttpServerRequest &request) {
        ++asked;
        QByteArray body = request.body();
        // QUrlQuery leaves a plus as it is, while forms use it for a space: "a+b" becomes "a%20b"
        // and reads as "a b". A real plus arrives as %2B and is not touched.
        lastForm = QUrlQuery(QString::fromLatin1(body.replace('+', "%20")));
        lastHeaders = request.headers();
        return QHttpServerResponse(QByteArrayLiteral("application/json"), QByteArray::fromStdString(reply.dump()));
    });
    port = m_server.listen(QHostAddress::LocalHost, 0);
}

nlohmann::ordered_json line(const std::string &ip, const QString &server)
{
    return {{"ip", ip},         {"country", "US"},           {"state", "NY"},
            {"city", "NewYork"}, {"sn", "sn-" + ip},          {"server", server.toStdString()},
            {"postal", "10001"}, {"isp", "Example Telecom"}, {"server_region", "us"}};
}

ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // A process that did not start emits no finished(), so the wait is skipped. Callers pass an
    // unscaled timeout; the scaling happens here.
    if (process.waitForStarted(qev::test::scaled(30000)))
        waitFor(&process, SIGNAL(finished(int,QProcess::ExitStatus)), qev::test::scaled(timeoutMs));
    // Still running means the time ran out. The process is killed and reaped, and the output it
    // had written so far is kept.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // An exit code has no meaning after a crash, so that counts as -1 too.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

ProcessResult curlThrough(quint16 socksPort, const QString &url, bool hostname)
{
    // curl's own limit is below run()'s default timeout, so a stuck transfer normally ends with
    // curl's error text and exit code rather than a kill.
    return run(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--max-time"), curlMaxTime(),
                hostname ? QStringLiteral("--socks5-hostname") : QStringLiteral("--socks5"),
                QStringLiteral("127.0.0.1:%1").arg(socksPort), url});
}

HttpResult post(const QString &url, const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    // The fields ("a", "x y") and ("b", "1&2") give "a=x%20y&b=1%262": encoding both sides keeps
    // separators inside a value from splitting it.
    for (const auto &[key, value] : fields)
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return await(manager().post(request, body));
}

HttpResult get(const QString &url) { return await(manager().get(QNetworkRequest{QUrl(url)})); }

HttpResult curl(const QStringList &arguments)
{
    // The status goes on a last line of its own after the body (000 when no
    // reply came).
    const ProcessResult result = run(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"),
                                                                         curlMaxTime(), QStringLiteral("-w"),
                                                                         QStringLiteral("\n%{http_code}")}
                                                                 + arguments);
    // The last newline is the one written by -w, so newlines in the body do no harm: "hi\n"
    // arrives as "hi\n\n200" and splits into "hi\n" and 200.
    const qsizetype cut = result.out.lastIndexOf('\n');
    if (cut < 0)
        return {};
    return {result.out.mid(cut + 1).toInt(), result.out.left(cut)};
}

bool accepts(quint16 port)
{
    // Blocks without running the event loop. This still works for a server of the same thread, as
    // the system completes the connection for a listening socket.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

CoreConfig config(int portNum)
{
    CoreConfig c;
    c.username = QStringLiteral("alice");
    c.password = QStringLiteral("secret");
    c.uuid = QStringLiteral("device-1");
    // The core's ports are startPort up to startPort + portNum - 1, and the API port is drawn
    // again while it falls among them. With 40000 and 5, 40004 is refused and 40005 is taken.
    c.startPort = qev::test::freePorts(portNum);
    c.portNum = portNum;
    // Not from the kernel's range for outgoing connections either: a curl or
    // an exit connection of another test may take it before the core does.
    do
        c.apiPort = qev::test::freePort();
    while (c.apiPort >= c.startPort && c.apiPort < c.startPort + portNum);
    c.innerIp = QStringLiteral("127.0.0.1");
    c.udpPort = qev::test::freeUdpPort();
    c.requestTimeout = std::chrono::seconds(10);
    return c;
}

CoreConfig LinePeers::coreConfig(int portNum)
{
    CoreConfig c = config(portNum);
    c.resourceApiBase = stub.base();
    return c;
}

std::unique_ptr<ProxyCore> startCore(const CoreConfig &config)
{
    auto core = std::make_unique<ProxyCore>(config);
    QString error;
    if (!core->start(&error)) {
        qWarning() << "core did not start:" << error;
        return nullptr;
    }
    return core;
}

QPair<int, QByteArray> doorCall(ProxyCore &core, const QString &path, const QByteArray &form)
{
    struct Answer
    {
        std::atomic<bool> came = false;
        QPair<int, QByteArray> reply;
    };
    // Shared with the callback, because an answer may come after the wait has given up and this
    // function has returned.
    auto answer = std::make_shared<Answer>();
    core.door()->call(path, form, [answer](int status, QByteArray body) {
        answer->reply = {status, std::move(body)};
        // Set after the reply is stored, so whoever sees the flag, even from another thread, also
        // sees the whole reply.
        answer->came = true;
    });
    if (!QTest::qWaitFor([&] { return answer->came.load(); }, 30000))
        return {-1, {}};
    return answer->reply;
}

} // namespace coretest
