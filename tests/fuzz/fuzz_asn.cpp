// Feeds any bytes to the ASN list's reader and to the naming of ISPs from
// it.  Up to the first NUL byte the input is the list's text; after it, when
// it is JSON, the ISP map (country → list of ISP objects), else a map that
// asks for every code of the list.
#include "utils/asn_list.h"

#include <cstdlib>
#include <unordered_map>

using Json = nlohmann::ordered_json;
using public_methods::AsnList;

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));

    const AsnList asn = public_methods::parseAsn(text);
    check(asn.size() == std::size_t(text.count(u'\n')) + 1);
    for (const auto &[code, name] : asn)
        check(!code.contains(u',') && !code.contains(u'\n') && !name.contains(u',') && !name.contains(u'\n'));

    Json map = cut < 0 ? Json(Json::value_t::discarded)
                       : Json::parse(bytes.constBegin() + cut + 1, bytes.constEnd(), nullptr, false);
    if (map.is_discarded()) {
        map = Json::object();
        Json isps = Json::array();
        for (const auto &[code, name] : asn)
            isps.push_back(Json{{"asn", code.toStdString()}});
        map["US"] = isps;
    }

    const Json named = public_methods::mateQevAnsTxt(map, asn);
    check(named.type() == map.type() && named.size() == map.size());
    if (!named.is_object())
        return 0;
    std::unordered_map<std::string, std::string> last;
    for (const auto &[code, name] : asn)
        last[code.toStdString()] = name.toStdString();
    for (const auto &[country, isps] : named.items()) {
        check(map.contains(country));
        if (!isps.is_array()) {
            check(isps == map[country]);
            continue;
        }
        for (const Json &isp : isps) {
            // Every ISP kept is an object with its code and at least one more key.
            check(isp.is_object() && isp.size() >= 2);
            const Json &first = isp.begin().value();
            // (A code under the key "name" is overwritten by its name.)
            if (first.is_string() && isp.begin().key() != "name") {
                const auto it = last.find(first.get<std::string>());
                if (it != last.end())
                    check(isp.contains("name") && isp["name"] == it->second);
            }
        }
    }
    return 0;
}
