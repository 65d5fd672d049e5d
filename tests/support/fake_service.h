#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include "pages/login/model/login_model.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace qev::test {

// One request as the fake service received it.
struct ReceivedRequest
{
    QString path;
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QPair<QString, QString>> form;
    QByteArray body;
    QHostAddress peer;
    QUrl url;

    bool hasHeader(const QByteArray &name) const;
    QString header(const QByteArray &name) const;
    QStringList formNames() const;
    QString field(const QString &name) const;
    // A key of the address's query (a page the browser opened).
    QString queryItem(const QString &name) const;
};

// What the fake answers on one path.
struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool never = false; // accept the request and never answer

    static FakeReply envelope(int code, const QString &msg, const nlohmann::ordered_json &payload = nullptr,
                              const char *payloadKey = "ret_data");
    static FakeReply ok(const nlohmann::ordered_json &payload, const char *payloadKey = "ret_data");
    static FakeReply raw(QByteArray body, int status = 200, QByteArray contentType = "text/plain");
    static FakeReply hang();
};

// A fake of the service's client and resource APIs on 127.0.0.1: every path
// answers with a plausible reply; a test can replace the reply of a path.
class FakeService : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const ReceivedRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1 at a free port (or `port`); false on failure.
    bool listen(quint16 port = 0);
    // Goes away as a service that cannot be reached: connections are
    // refused and open ones dropped (held requests with them) until
    // listen(port()) brings it back at the same address.
    void close();
    quint16 port() const { return m_port; }
    QString baseUrl() const;
    // Points the client's service settings (client and resource API) here.
    void pointClientHere() const;

    // The answer of `path` from now on.
    void setHandler(const QString &path, Handler handler);
    void setReply(const QString &path, FakeReply reply);
    // Serves `png` as a PNG picture at `path`; gives its address.
    QString servePng(const QString &path, QByteArray png);
    // Back to the built-in answers.
    void resetReplies();

    // The account the fake accepts, and the password its exits ask for.
    void setAccount(const QString &username, const QString &password);
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    // The fake's account as the service returns it at login.
    LoginModel accountLogin() const;
    // The session id of a login to this fake.
    static QString sessionIdFor(const QString &username);
    // Balances the fake reports.
    void setBalances(qint64 ips, qint64 traffic);
    // Browser login: pending until completed, for every device value at
    // once, or for one device by opening the fake's login page
    // /web/googlelogin?device=... as a browser would.
    void setBrowserLoginDone(bool done) { m_browserLoginDone = done; }
    // Captchas: each /api/getCaptcha hands out a new id with a code of four
    // digits drawn in its picture; a registration must bring the code of its
    // id, and each id is good for one try.  A successful registration makes
    // its e-mail and password the fake's account.
    QString captchaCode(const QString &captchaId) const { return m_captchas.value(captchaId); }
    QString lastCaptchaId() const { return m_lastCaptchaId; }
    // The picture of a captcha code.
    static QByteArray captchaPicture(const QString &code);
    // A picture for the fake to serve: a rounded card with a caption.  It
    // draws text, so it needs a QGuiApplication.
    static QByteArray picture(int width, int height, const QString &caption, const QString &colour);
    // Where the fake serves its advert's picture; the price banners are at
    // the client's own default paths.
    static constexpr const char *kAdvertPath = "/static/advert.png";
    // Gift codes: each code is accepted once and adds this many IPs.
    static constexpr int kGiftCodeIps = 10;

    // How many lines the line list holds: by default 40, of which a request
    // gets as many as it asks for; with `count` set, every request gets all
    // `count` lines that match its filter, whatever number it asks for (a
    // long list for benchmarks).
    void setLineCount(std::optional<int> count) { m_lineCount = count; }

    // The address of the SOCKS5 exit that the lines of the fake point at.
    void setExit(const QString &host, quint16 port);
    QString exitAddress() const { return m_exit; }

    QList<ReceivedRequest> received(const QString &path = {}) const;
    void clearReceived();

    // Requests of `path` held by a hanging reply and not answered yet.
    int heldCount(const QString &path) const;
    // Answers the `which`-th of them (in the order they came) with `reply`.
    void answerHeld(const QString &path, const FakeReply &reply, int which = 0);

signals:
    void requestReceived(const QString &path);

private:
    // The built-in answers of every path (fake_service_replies.cpp).
    QHash<QString, Handler> builtInReplies();
    void serve(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QHash<QString, Handler> m_builtIn;
    QHash<QString, Handler> m_overrides;
    QList<ReceivedRequest> m_received;
    std::vector<std::pair<QString, std::unique_ptr<QHttpServerResponder>>> m_hanging;
    QString m_exit = QStringLiteral("127.0.0.1:1080");
    QString m_username = QStringLiteral("demo@qev.example");
    QString m_password = QStringLiteral("demo-pass");
    std::optional<int> m_lineCount;
    qint64 m_ipBalance = 100;
    qint64 m_trafficBalance = 20480;
    bool m_browserLoginDone = false;
    QSet<QString> m_browserDevicesDone;
    QHash<QString, QString> m_captchas;
    QString m_lastCaptchaId;
    int m_captchaSerial = 0;
    QSet<QString> m_usedGiftCodes;
    nlohmann::ordered_json m_favorites = nlohmann::ordered_json::array();
    nlohmann::ordered_json m_today = nlohmann::ordered_json::array();
};

} // namespace qev::test
