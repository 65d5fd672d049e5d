#include "port_check.h"

#include "http_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

void PortCheck::run(quint16 port, const QUrl &url, std::function<void(const nlohmann::ordered_json &)> done)
{
    // One manager per check: the proxy belongs to the manager, and each
    // check goes through its own port.
    auto *manager = new QNetworkAccessManager(&m_context);
    manager->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), port));
    QNetworkRequest request(url);
    request.setTransferTimeout(int(std::chrono::milliseconds(m_config.requestTimeout).count()));
    QNetworkReply *reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::finished, &m_context, [reply, manager, done = std::move(done)] {
        manager->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            done(HttpReply::envelope(1, reply->errorString()));
            return;
        }
        const QByteArray body = reply->readAll();
        auto data = nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
        if (data.is_discarded())
            data = QString::fromUtf8(body).toStdString();
        done(HttpReply::envelope(0, QStringLiteral("success"), data));
    });
}
