#include "port_check.h"

#include "http_reply.h"
#include "late_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

void PortCheck::run(quint16 port, const QUrl &url, QTcpSocket *asker,
                    std::function<void(const nlohmann::ordered_json &)> done)
{
    // One manager per check: the proxy belongs to the manager, and each
    // check goes through its own port.
    auto *manager = new QNetworkAccessManager(&m_context);
    manager->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), port));
    QNetworkReply *reply = manager->get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, &m_context, [reply, manager, done = std::move(done)] {
        manager->deleteLater();
        if (const QString failure = AskedReply::failure(reply); !failure.isEmpty()) {
            done(HttpReply::envelope(1, failure));
            return;
        }
        const QByteArray body = reply->readAll();
        auto data = nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
        if (data.is_discarded())
            data = QString::fromUtf8(body).toStdString();
        done(HttpReply::envelope(0, QStringLiteral("success"), data));
    });
    AskedReply::bound(reply, m_config.requestTimeout, asker);
}
