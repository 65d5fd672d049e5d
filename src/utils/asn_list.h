#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

// The ASN list (one provider a line: its ASN code first, its name last,
// fields split by commas) and the naming of the service's ISPs from it.
namespace public_methods {

// One line of the ASN list: its first field (the ASN code) and its last (the
// provider's name).
using AsnLine = std::pair<QString, QString>;
using AsnList = std::vector<AsnLine>;

// Parses the text of an ASN list, one line per "\n"-separated piece.
AsnList parseAsn(const QString &text);
// Names the ISPs of `ispMap` (country code → list of ISP objects whose first
// value is the ASN code) from the ASN list; the last matching line wins.
// ISPs without a name that carry only their code are dropped.
nlohmann::ordered_json mateQevAnsTxt(const nlohmann::ordered_json &ispMap, const AsnList &asn);

} // namespace public_methods
