#pragma once

#include "common/gadget_field.h"
#include "common/json_fields.h"

#include <QObject>
#include <QString>

// One language choice; stored as the preference LanguageModel.
struct SettingLanguageModel
{
    Q_GADGET
    QEV_FIELD(QString, name)
    QEV_FIELD(QString, languageCode)
    QEV_FIELD(QString, countryCode)
    // Marks the entry chosen in the language list; never written.
    QEV_FIELD(bool, isSelected, false)

public:
    static std::optional<SettingLanguageModel> fromJson(const json_fields::Json &json);
    json_fields::Json toJson() const;
    bool operator==(const SettingLanguageModel &) const = default;
};
