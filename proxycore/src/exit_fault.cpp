/*
 * Translates each fault of an exit into the SOCKS5 reply for the program and into a text for the
 * console. Neither switch has a default, so a compiler that warns of unhandled enum values points
 * out a fault added later.
 */
#include "exit_fault.h"

#include "socks5_codec.h"

namespace exit_fault {

// Silent and TargetSilent share a code, so only describe() tells them apart; a value outside the
// enum also ends in the general failure.
std::uint8_t replyCode(ExitFault fault)
{
    switch (fault) {
    case ExitFault::Unreachable:
        return socks5::kHostUnreachable;
    case ExitFault::Refused:
        return socks5::kConnectionRefused;
    case ExitFault::LoginRefused:
        return socks5::kNotAllowed;
    case ExitFault::Silent:
    case ExitFault::TargetSilent:
        return socks5::kTtlExpired;
    case ExitFault::Broken:
    case ExitFault::LoginTooLong:
        break;
    }
    return socks5::kGeneralFailure;
}

// Returns string literals, which the caller must not free.
const char *describe(ExitFault fault)
{
    switch (fault) {
    case ExitFault::Unreachable:
        return "the exit cannot be reached";
    case ExitFault::Refused:
        return "the exit refused the connection";
    case ExitFault::LoginRefused:
        return "the exit refused the login";
    case ExitFault::Silent:
        return "the exit did not answer";
    case ExitFault::TargetSilent:
        return "the exit did not answer the request for the target";
    case ExitFault::LoginTooLong:
        return "the account's user name or password is too long for SOCKS5 (255 bytes at most)";
    case ExitFault::Broken:
        break;
    }
    return "the exit broke off the handshake";
}

} // namespace exit_fault
