/*
 * Parses a reply body without throwing and reads the envelope's fields in place, so a reference
 * taken from an envelope is usable only while that document lives.
 */
#include "http/reply_envelope.h"

namespace reply_envelope {

namespace {
// Static storage lets the readers return a reference to null when a field is absent.
const Json kNone;
}

Json decode(const QByteArray &raw) { return Json::parse(raw.constBegin(), raw.constEnd(), nullptr, false); }

bool isEnvelope(const Json &body)
{
    if (!body.is_object())
        return false;
    const auto code = body.find("code");
    return code != body.end() && code->is_number_integer();
}

const Json &retData(const Json &envelope)
{
    const auto it = envelope.find("ret_data");
    return it == envelope.end() ? kNone : *it;
}

const Json &payloadOf(const Json &envelope)
{
    const Json &ret = retData(envelope);
    // Only null falls through to data: an empty list wins.
    if (!ret.is_null())
        return ret;
    const auto it = envelope.find("data");
    return it == envelope.end() ? kNone : *it;
}

QString messageOf(const Json &envelope)
{
    const auto it = envelope.find("msg");
    if (it == envelope.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return it->is_null() ? QString() : QString::fromStdString(it->dump());
}

} // namespace reply_envelope
