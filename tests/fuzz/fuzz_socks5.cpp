// Feeds any bytes to the SOCKS5 readers in the order the relay meets them:
// as a program's greeting, login and request, and as an exit's method
// choice, login status and reply.  Every reader must stay inside the bytes
// it was given and consume no more than it has.
#include "socks5_codec.h"

#include <cstdlib>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Runs `parse` on `in`; on success moves `in` past the message.
template <typename F>
bool step(socks5::View &in, F parse)
{
    std::size_t used = 0;
    const socks5::Parse result = parse(in, used);
    if (result != socks5::Parse::Ok)
        return false;
    check(used > 0 && used <= in.size());
    in = in.subspan(used);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace socks5;
    const View all(data, size);

    // A program's side.
    View in = all;
    Greeting greeting;
    if (step(in, [&](View v, std::size_t &u) { return parseGreeting(v, u, greeting); })) {
        Login login;
        if (greeting.offersUserPass)
            step(in, [&](View v, std::size_t &u) { return parseLogin(v, u, login); });
        Request request;
        if (step(in, [&](View v, std::size_t &u) { return parseRequest(v, u, request); })
            && request.reply == kSucceeded) {
            Endpoint endpoint;
            check(decodeTarget(request.target, endpoint));
            check(connectRequest(request.target).size() == request.target.size() + 3);
        }
    }

    // An exit's side.
    in = all;
    std::uint8_t method = 0, status = 0, code = 0;
    if (step(in, [&](View v, std::size_t &u) { return parseMethodChoice(v, u, method); })) {
        step(in, [&](View v, std::size_t &u) { return parseLoginStatus(v, u, status); });
        step(in, [&](View v, std::size_t &u) { return parseReply(v, u, code); });
    }

    // Any bytes as a target, and a name of any length as a host.
    Endpoint endpoint;
    decodeTarget(all, endpoint);
    const std::string host(reinterpret_cast<const char *>(data), size);
    const Bytes target = encodeTarget(host, 1080);
    if (!target.empty()) {
        Endpoint back;
        check(decodeTarget(target, back) && back.port == 1080);
    }
    login(host, host);
    return 0;
}
