#pragma once

#include "core_config.h"

#include <QObject>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <nlohmann/json.hpp>

// Fetches an address through a bound local port, the way a program on this
// machine would, to show that the port works.
class PortCheck
{
public:
    explicit PortCheck(const CoreConfig &config) : m_config(config) {}

    // Calls `done` with the reply envelope: code 0 with what came back
    // through the exit (JSON when the body is JSON, else its text), or a
    // code other than 0 with the reason.  The fetch ends within the
    // request time-out, and at once when `asker` (the connection that asked
    // for the check) goes away.
    void run(quint16 port, const QUrl &url, QTcpSocket *asker,
             std::function<void(const nlohmann::ordered_json &)> done);

private:
    const CoreConfig &m_config;
    QObject m_context; // parent of the running checks; they end with it
};
