/*
 * Converts the login reply between JSON and its models, and checks the texts meant for request
 * headers. In both fromJson methods one FieldReader takes the fields in turn, and its result()
 * decides at the end whether a model comes back. The account part writes defaults for missing
 * optionals, while the outer model passes its optionals on as they are.
 */
#include "pages/login/model/login_model.h"

#include "header_text.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;
using json_fields::valueOr;

std::optional<LoginInfoModel> LoginInfoModel::fromJson(const Json &json)
{
    FieldReader r(json);
    LoginInfoModel m;
    m.email = r.text("email");
    m.username = r.text("username");
    m.pwd = r.text("pwd");
    m.ip_nums = r.integer<qint64>("ip_nums");
    m.areas = r.optText("areas");
    m.level = r.optInteger<qint64>("level");
    m.total_money = r.optNumber("total_money");
    return r.result(std::move(m));
}

Json LoginInfoModel::toJson() const
{
    // The defaults lose information: an unset level is written as 0 and can no longer be told from
    // a real 0.
    return {
        {"areas", valueOr(areas, QString())},
        {"email", value(email)},
        {"ip_nums", value(ip_nums)},
        {"level", valueOr(level, 0)},
        {"username", value(username)},
        {"pwd", value(pwd)},
        {"total_money", valueOr(total_money, 0.0)},
    };
}

std::optional<LoginModel> LoginModel::fromJson(const Json &json)
{
    FieldReader r(json);
    LoginModel m;
    m.info = r.optModel<LoginInfoModel>("info");
    m.inviter_url = r.optText("inviter_url");
    m.ip = r.optText("ip");
    m.pay_desk_url = r.optText("pay_desk_url");
    m.s = r.optText("s");
    m.session_id = r.optText("session_id");
    m.referral_url = r.optText("referral_url");
    m.balance = r.optInteger<qint64>("balance");
    return r.result(std::move(m));
}

Json LoginModel::toJson() const
{
    return {
        {"info", value(info)},
        {"inviter_url", value(inviter_url)},
        {"ip", value(ip)},
        {"pay_desk_url", value(pay_desk_url)},
        {"s", value(s)},
        {"session_id", value(session_id)},
        {"referral_url", value(referral_url)},
        {"balance", value(balance)},
    };
}

QString LoginModel::unsafeHeaderField() const
{
    // The UTF-8 bytes are tested, and the field's name is returned, not its text. A missing
    // session or account part is skipped; if both texts fail, session_id is the one named.
    if (session_id && !HeaderText::isValue(session_id->toUtf8()))
        return QStringLiteral("session_id");
    if (info && !HeaderText::isValue(info->username.toUtf8()))
        return QStringLiteral("username");
    return {};
}
