#pragma once

#include "core_config.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <nlohmann/json.hpp>

class RelayEngine;

// Fetches an address through a bound local port, the way a program on this
// machine would, to show that the port works.  Each check is one socket on
// the control thread (SOCKS5 to the port, then HTTP, or TLS for https),
// dialled once: no thread of its own, and at most PortCheck::kMaxHeadBytes
// of head and kMaxBodyBytes of body are read, whatever the target sends.
// When the port refuses it, the relay tells what its exit did.
class PortCheck
{
public:
    // What a check reads of the target's answer; the rest is never read.
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;

    PortCheck(const CoreConfig &config, RelayEngine &relay) : m_config(config), m_relay(relay) {}

    // Calls `done` with the reply envelope: code 0 once an HTTP answer came
    // through the exit (any status; `data` is its body as JSON when it is
    // JSON, else as text, cut at kMaxBodyBytes), or a code other than 0
    // with the reason: what the exit did ("the exit did not answer", "the
    // exit refused the login", "the exit cannot be reached", "the exit did
    // not answer the request for the target", "the exit cannot reach the
    // target"), that the account's login does not fit SOCKS5, or what the
    // target did.  The check ends
    // within the request time-out (an exit's stall is told at the relay's
    // handshake limit, before it), and at once, without `done`, when
    // `asker` (the one who asked) goes away.
    void run(quint16 port, const QUrl &url, QObject *asker, std::function<void(const nlohmann::ordered_json &)> done);

private:
    const CoreConfig &m_config;
    RelayEngine &m_relay;
    QObject m_context; // parent of the running checks; they end with it
};
