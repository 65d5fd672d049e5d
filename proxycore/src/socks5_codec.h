#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// SOCKS version 5 (RFC 1928) and its user/password login (RFC 1929): the
// messages the relay reads and writes.  Every parser looks at the bytes
// received so far and says whether a whole message is there.
namespace socks5 {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

enum class Parse { NeedMore, Ok, Bad };

inline constexpr std::uint8_t kVersion = 5;
inline constexpr std::uint8_t kMethodNoAuth = 0x00;
inline constexpr std::uint8_t kMethodUserPass = 0x02;
inline constexpr std::uint8_t kMethodNone = 0xff;
inline constexpr std::uint8_t kCmdConnect = 0x01;
inline constexpr std::uint8_t kAtypIpv4 = 0x01;
inline constexpr std::uint8_t kAtypDomain = 0x03;
inline constexpr std::uint8_t kAtypIpv6 = 0x04;

// Reply codes.
inline constexpr std::uint8_t kSucceeded = 0x00;
inline constexpr std::uint8_t kGeneralFailure = 0x01;
inline constexpr std::uint8_t kNotAllowed = 0x02;
inline constexpr std::uint8_t kHostUnreachable = 0x04;
inline constexpr std::uint8_t kConnectionRefused = 0x05;
inline constexpr std::uint8_t kTtlExpired = 0x06;
inline constexpr std::uint8_t kCommandNotSupported = 0x07;
inline constexpr std::uint8_t kAddressNotSupported = 0x08;

// Client greeting: VER NMETHODS METHODS...
struct Greeting
{
    bool offersNoAuth = false;
    bool offersUserPass = false;
};
Parse parseGreeting(View in, std::size_t &used, Greeting &out);

// Request: VER CMD RSV ATYP DST.ADDR DST.PORT.  `target` keeps ATYP, address
// and port exactly as received, ready to be sent on.  `reply` is the reply
// code to send back when the request is well formed but cannot be served.
struct Request
{
    std::uint8_t command = 0;
    Bytes target;
    std::uint8_t reply = kSucceeded;
};
Parse parseRequest(View in, std::size_t &used, Request &out);

// Method choice of a server: VER METHOD.
Parse parseMethodChoice(View in, std::size_t &used, std::uint8_t &method);

// Login (RFC 1929): VER ULEN UNAME PLEN PASSWD, and its answer VER STATUS.
struct Login
{
    std::string user;
    std::string password;
};
Parse parseLogin(View in, std::size_t &used, Login &out);
Parse parseLoginStatus(View in, std::size_t &used, std::uint8_t &status);

// Reply: VER REP RSV ATYP BND.ADDR BND.PORT.
Parse parseReply(View in, std::size_t &used, std::uint8_t &reply);

// A target address in the form host and port, read from `target`.
struct Endpoint
{
    std::uint8_t atyp = 0;
    std::string host;  // dotted or colon form for addresses, the name for domains
    std::uint16_t port = 0;
};
bool decodeTarget(View target, Endpoint &out);
// ATYP, address and port for `host` (an IP literal or a name) and `port`;
// empty when a name is longer than 255 bytes.
Bytes encodeTarget(const std::string &host, std::uint16_t port);

Bytes greeting(bool withLogin);
// Empty when the user or the password is longer than 255 bytes.
Bytes login(const std::string &user, const std::string &password);
Bytes connectRequest(View target);
Bytes reply(std::uint8_t code);

} // namespace socks5
