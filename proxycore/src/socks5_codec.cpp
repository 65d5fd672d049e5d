/*
 * Reads SOCKS5 messages from a byte buffer and builds the ones to send, without touching a socket
 * or keeping state. A parser is called again with the longer buffer while it says NeedMore; on Ok,
 * `used` tells how many bytes to drop, and what follows them belongs to the next message. `used`
 * is set on Ok alone. Addresses travel as raw ATYP, address and port bytes, which targetLength()
 * measures for requests, replies and decodeTarget() alike.
 */
#include "socks5_codec.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace socks5 {

namespace {
// Length of ATYP + address + port at the start of `in`; 0 when more bytes
// are needed, -1 for an unknown address type.
long targetLength(View in)
{
    if (in.empty())
        return 0;
    long length = 0;
    switch (in[0]) {
    case kAtypIpv4:
        length = 1 + 4 + 2;
        break;
    case kAtypIpv6:
        length = 1 + 16 + 2;
        break;
    case kAtypDomain:
        if (in.size() < 2)
            return 0;
        if (in[1] == 0)
            return -1;
        // The name's length byte counts too: "example.com" takes 1 + 1 + 11 + 2 = 15 bytes.
        length = 1 + 1 + in[1] + 2;
        break;
    default:
        return -1;
    }
    // Bytes after the address are allowed here; a caller that wants an exact fit compares the
    // sizes itself.
    return long(in.size()) >= length ? length : 0;
}
} // namespace

Parse parseGreeting(View in, std::size_t &used, Greeting &out)
{
    // A single wrong version byte is Bad at once, so that the caller does not wait for more from a
    // peer that speaks something else.
    if (in.size() < 2)
        return in.empty() || in[0] == kVersion ? Parse::NeedMore : Parse::Bad;
    if (in[0] != kVersion || in[1] == 0)
        return Parse::Bad;
    // 05 02 00 02 has length 4 and sets both flags. Other methods are skipped, so Ok may come with
    // neither flag set.
    const std::size_t length = 2 + in[1];
    if (in.size() < length)
        return Parse::NeedMore;
    out = {};
    for (std::size_t i = 2; i < length; ++i) {
        out.offersNoAuth |= in[i] == kMethodNoAuth;
        out.offersUserPass |= in[i] == kMethodUserPass;
    }
    used = length;
    return Parse::Ok;
}

Parse parseRequest(View in, std::size_t &used, Request &out)
{
    if (in.size() < 4)
        return in.empty() || in[0] == kVersion ? Parse::NeedMore : Parse::Bad;
    if (in[0] != kVersion || in[2] != 0)
        return Parse::Bad;
    const long length = targetLength(in.subspan(3));
    if (length < 0) {
        // Unknown address type: the rest of the request cannot be measured.
        out = {in[1], {}, kAddressNotSupported};
        // Takes everything received, even bytes sent after the request. The target stays empty,
        // and the caller has a reply code to send. A domain of length 0 comes this way too.
        used = in.size();
        return Parse::Ok;
    }
    if (length == 0)
        return Parse::NeedMore;
    out.command = in[1];
    // For 05 01 00 01 7f 00 00 01 01 bb the length is 7: the target is the last 7 bytes and `used`
    // becomes 10.
    out.target.assign(in.begin() + 3, in.begin() + 3 + length);
    out.reply = out.command == kCmdConnect ? kSucceeded : kCommandNotSupported;
    used = 3 + std::size_t(length);
    return Parse::Ok;
}

Parse parseMethodChoice(View in, std::size_t &used, std::uint8_t &method)
{
    if (in.size() < 2)
        return in.empty() || in[0] == kVersion ? Parse::NeedMore : Parse::Bad;
    if (in[0] != kVersion)
        return Parse::Bad;
    // Handed out unchecked: kMethodNone, the refusal of all methods, is Ok here as well.
    method = in[1];
    used = 2;
    return Parse::Ok;
}

Parse parseLogin(View in, std::size_t &used, Login &out)
{
    if (in.size() < 2)
        return in.empty() || in[0] == 1 ? Parse::NeedMore : Parse::Bad;
    if (in[0] != 1)
        return Parse::Bad;
    const std::size_t ulen = in[1];
    // The extra byte is PLEN, which must have arrived before it is read below. User "abc" and
    // password "xy" put it at index 5 and make the length 8.
    if (in.size() < 2 + ulen + 1)
        return Parse::NeedMore;
    const std::size_t plen = in[2 + ulen];
    const std::size_t length = 3 + ulen + plen;
    if (in.size() < length)
        return Parse::NeedMore;
    out.user.assign(in.begin() + 2, in.begin() + 2 + ulen);
    out.password.assign(in.begin() + 3 + ulen, in.begin() + length);
    used = length;
    return Parse::Ok;
}

Parse parseLoginStatus(View in, std::size_t &used, std::uint8_t &status)
{
    if (in.size() < 2)
        return in.empty() || in[0] == 1 ? Parse::NeedMore : Parse::Bad;
    // The login has a version number of its own, 1, not the 5 of the other messages.
    if (in[0] != 1)
        return Parse::Bad;
    status = in[1];
    used = 2;
    return Parse::Ok;
}

Parse parseReply(View in, std::size_t &used, std::uint8_t &reply)
{
    if (in.size() < 4)
        return in.empty() || in[0] == kVersion ? Parse::NeedMore : Parse::Bad;
    if (in[0] != kVersion)
        return Parse::Bad;
    const long length = targetLength(in.subspan(3));
    // Without a known address type the end of the reply cannot be found, nor where the target's
    // first bytes begin. Unlike in parseRequest(), this is an error.
    if (length < 0)
        return Parse::Bad;
    if (length == 0)
        return Parse::NeedMore;
    reply = in[1];
    used = 3 + std::size_t(length);
    return Parse::Ok;
}

bool decodeTarget(View target, Endpoint &out)
{
    const long length = targetLength(target);
    // The target must be exactly one address: cut short or with bytes left over, it is refused
    // before `out` is touched.
    if (length <= 0 || std::size_t(length) != target.size())
        return false;
    out.atyp = target[0];
    char text[INET6_ADDRSTRLEN] = {};
    switch (target[0]) {
    case kAtypIpv4:
        inet_ntop(AF_INET, target.data() + 1, text, sizeof text);
        out.host = text;
        break;
    case kAtypIpv6:
        inet_ntop(AF_INET6, target.data() + 1, text, sizeof text);
        out.host = text;
        break;
    default:
        // Only a domain gets here, since targetLength() has turned unknown types away.
        out.host.assign(target.begin() + 2, target.begin() + 2 + target[1]);
    }
    // High byte first: 01 bb gives 1 * 256 + 187 = 443.
    out.port = std::uint16_t(target[length - 2] << 8 | target[length - 1]);
    return true;
}

Bytes encodeTarget(const std::string &host, std::uint16_t port)
{
    Bytes out;
    unsigned char address[16];
    if (inet_pton(AF_INET, host.c_str(), address) == 1) {
        out.push_back(kAtypIpv4);
        out.insert(out.end(), address, address + 4);
    } else if (inet_pton(AF_INET6, host.c_str(), address) == 1) {
        out.push_back(kAtypIpv6);
        out.insert(out.end(), address, address + 16);
    } else {
        if (host.empty() || host.size() > 255)
            return {};
        out.push_back(kAtypDomain);
        out.push_back(std::uint8_t(host.size()));
        out.insert(out.end(), host.begin(), host.end());
    }
    out.push_back(std::uint8_t(port >> 8));
    out.push_back(std::uint8_t(port & 0xff));
    return out;
}

Bytes greeting(bool withLogin)
{
    // With a single method on offer, the server can only take it or refuse.
    return {kVersion, 1, withLogin ? kMethodUserPass : kMethodNoAuth};
}

Bytes login(const std::string &user, const std::string &password)
{
    // Each length goes into one byte, where 256 would wrap to 0.
    if (user.size() > 255 || password.size() > 255)
        return {};
    Bytes out{1, std::uint8_t(user.size())};
    out.insert(out.end(), user.begin(), user.end());
    out.push_back(std::uint8_t(password.size()));
    out.insert(out.end(), password.begin(), password.end());
    return out;
}

Bytes connectRequest(View target)
{
    // The vector starts zeroed, which leaves the reserved byte out[2] at 0.
    Bytes out(3 + target.size());
    out[0] = kVersion;
    out[1] = kCmdConnect;
    std::copy(target.begin(), target.end(), out.begin() + 3);
    return out;
}

Bytes reply(std::uint8_t code)
{
    return {kVersion, code, 0, kAtypIpv4, 0, 0, 0, 0, 0, 0};
}

} // namespace socks5
