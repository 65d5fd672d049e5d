#pragma once

#include "core_config.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

// One proxy line of the service's line list.
struct ProxyLine
{
    QString ip, country, state, city, sn, server;
    QString postal, isp, serverRegion; // empty when the service sent none

    // The line from one record of the list; empty when a required text is missing.
    static std::optional<ProxyLine> fromJson(const nlohmann::ordered_json &record);
};

// Asks the service's resource API for lines (/i/get_line_list) with the
// account of the running core.
class LineSource
{
public:
    struct Query
    {
        QString country, state, city, isp, postal, startIp, endIp;
        int num = 1;
    };
    using Done = std::function<void(std::vector<ProxyLine> lines, QString error)>;

    // The most of the resource API's reply that is read: far more than
    // the lines of the largest range.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    explicit LineSource(const CoreConfig &config);

    // `error` is empty on success.  The request ends within the request
    // time-out, and at once when `asker` (the connection that asked for
    // the lines) goes away.
    void fetch(const Query &query, QTcpSocket *asker, Done done);

private:
    const CoreConfig &m_config;
    QObject m_context; // parent of the running requests; they end with it
};
