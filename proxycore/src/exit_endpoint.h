#pragma once

#include <cstdint>
#include <string>

// The upstream SOCKS5 exit a local port forwards to, with the login the
// relay gives it (RFC 1929; no login when the user is empty).
struct ExitEndpoint
{
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;

    // host:port, without the login; for logs and per-exit state.
    std::string address() const;
    bool operator==(const ExitEndpoint &) const = default;
};
