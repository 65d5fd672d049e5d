#pragma once

#include <QString>

#include <optional>

// A line's `server` entry: "host:port" (or "[v6]:port"), in clear or
// scrambled with the shared scrambler, once or more.
struct ServerAddress
{
    QString host;
    quint16 port = 0;

    // Unscrambles while the text is a scrambled message, then reads host and
    // port; empty when no usable address comes out.  `defaultPort`, when not
    // 0, serves a text without a port.
    static std::optional<ServerAddress> parse(QString text, quint16 defaultPort = 0);
};
