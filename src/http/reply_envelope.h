#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// The service's reply envelope {code, msg, ret_data | data}: how a reply body
// is decoded and which of its fields the request layer reads.
namespace reply_envelope {

using Json = nlohmann::ordered_json;

// A reply body decoded as JSON; discarded when it is not JSON.
Json decode(const QByteArray &raw);
// A body that is an envelope: an object with an integer code.
bool isEnvelope(const Json &body);
// The envelope's ret_data; null when it has none.  Read in place: a long
// list is copied once, by the caller that keeps it.
const Json &retData(const Json &envelope);
// The payload of a successful envelope: ret_data, or data when ret_data is
// absent or null; read in place too.
const Json &payloadOf(const Json &envelope);
// The envelope's msg: a text as it is, null or missing as an empty text,
// anything else as its JSON text.
QString messageOf(const Json &envelope);

} // namespace reply_envelope
