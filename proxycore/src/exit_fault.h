#pragma once

#include <cstdint>

// What an exit did that kept the relay from carrying a connection through
// it.  The program gets the SOCKS5 reply (RFC 1928) of replyCode(); the
// exit's own failure reply to a CONNECT (it could not reach the target) is
// no fault of the exit and is passed on as the exit gave it.
enum class ExitFault : std::uint8_t {
    Unreachable,  // no connection to the exit came about: a name that does not resolve, a network that does not reach it
    Refused,      // the exit refused the connection
    LoginRefused, // the exit refused the login, or the way of logging in that was offered
    Silent,       // the exit took the connection and did not answer within the handshake's limit
    TargetSilent, // the exit took the CONNECT and did not answer it within the handshake's limit
    Broken,       // the exit ended the handshake, or answered something that is no SOCKS5
    // No doing of the exit, which is never asked: the account's user name or
    // password passes the 255 bytes a SOCKS5 login carries (RFC 1929).
    LoginTooLong,
};

namespace exit_fault {
// X'04', X'05', X'02', X'06', X'06', X'01' and X'01' in the order above.
std::uint8_t replyCode(ExitFault fault);
// What the console says of it: "the exit refused the login", ...
const char *describe(ExitFault fault);
} // namespace exit_fault
