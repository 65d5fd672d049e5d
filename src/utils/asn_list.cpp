/*
 * Reads provider lines into pairs of code and name, then uses the pairs to name the ISPs of a
 * country table. parseAsn keeps line order, which mateQevAnsTxt relies on to settle repeated
 * codes, and the naming works on a copy, so the table passed in stays as it was.
 */
#include "utils/asn_list.h"

#include <QStringList>

#include <unordered_map>

using Json = nlohmann::ordered_json;

namespace public_methods {

AsnList parseAsn(const QString &text)
{
    AsnList list;
    const QStringList lines = text.split(u'\n');
    list.reserve(lines.size());
    for (const QString &line : lines) {
        const qsizetype first = line.indexOf(u',');
        if (first < 0) {
            // A line without a comma, such as the empty piece after a final newline, serves as
            // both code and name.
            list.emplace_back(line, line);
            continue;
        }
        // "64500,x,Acme" gives "64500" and "Acme"; the fields between are dropped.
        list.emplace_back(line.left(first), line.mid(line.lastIndexOf(u',') + 1));
    }
    return list;
}

Json mateQevAnsTxt(const Json &ispMap, const AsnList &asn)
{
    // The last line of a code wins, as a walk over the whole list would give.
    std::unordered_map<std::string, std::string> names;
    names.reserve(asn.size());
    for (const auto &[code, name] : asn)
        names[code.toStdString()] = name.toStdString();

    Json result = ispMap;
    for (auto &[country, isps] : result.items()) {
        if (!isps.is_array())
            continue;
        Json kept = Json::array();
        for (Json isp : isps) {
            if (!isp.is_object() || isp.empty())
                continue;
            // The ordered JSON type keeps keys as delivered, so begin() is the first one sent; a
            // sorting type would break this. The value is read before "name" is added, which may
            // move the object's storage.
            const Json &first = isp.begin().value();
            if (first.is_string()) {
                const auto it = names.find(first.get<std::string>());
                if (it != names.end())
                    isp["name"] = it->second;
            }
            if (isp.size() >= 2)
                kept.push_back(std::move(isp));
        }
        isps = std::move(kept);
    }
    return result;
}

} // namespace public_methods
