#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// The account part of a login.
struct LoginInfoModel
{
    Q_GADGET
    QEV_FIELD(QString, email)
    // Account name: the uid and username headers; scrambled for list requests.
    QEV_FIELD(QString, username)
    // The password in the scrambled form the service sends; unscrambled only
    // where it is used (the proxy core's start and the login field).
    QEV_FIELD(QString, pwd)
    QEV_FIELD(qint64, ip_nums)
    QEV_OPTIONAL(QString, areas)
    QEV_OPTIONAL(qint64, level)
    QEV_OPTIONAL(double, total_money)

public:
    static std::optional<LoginInfoModel> fromJson(const json_fields::Json &json);
    // Keys in the order areas, email, ip_nums, level, username, pwd,
    // total_money; a missing areas is "", level 0 and total_money 0.0.
    json_fields::Json toJson() const;
    bool operator==(const LoginInfoModel &) const = default;
};

// The signed-in account as login, registration and browser login return it.
struct LoginModel
{
    Q_GADGET
    QEV_OPTIONAL(LoginInfoModel, info)
    QEV_OPTIONAL(QString, inviter_url)
    QEV_OPTIONAL(QString, ip)
    // Recharge page, opened in the browser from the top bar.
    QEV_OPTIONAL(QString, pay_desk_url)
    QEV_OPTIONAL(QString, s)
    // The session: the session-id header and form values of several requests.
    QEV_OPTIONAL(QString, session_id)
    QEV_OPTIONAL(QString, referral_url)
    QEV_OPTIONAL(qint64, balance)

public:
    static std::optional<LoginModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const LoginModel &) const = default;

    // The account's user name, or "" when there is no account part.
    QString userName() const { return info ? info->username : QString(); }
    // The first of the fields that go into the client's request headers
    // (session_id, the account's username) whose text cannot be a header
    // value (a line break or another control character); empty when all
    // can.
    QString unsafeHeaderField() const;
};
