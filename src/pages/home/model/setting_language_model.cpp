/*
 * Converts a language choice between JSON and the model.
 */
#include "pages/home/model/setting_language_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<SettingLanguageModel> SettingLanguageModel::fromJson(const Json &json)
{
    FieldReader r(json);
    SettingLanguageModel m;
    m.name = r.text("name");
    m.languageCode = r.text("languageCode");
    m.countryCode = r.text("countryCode");
    return r.result(std::move(m));
}

// isSelected is left out here and in fromJson, so a choice that is read back starts unselected and
// differs from a selected original.
Json SettingLanguageModel::toJson() const
{
    return {{"name", value(name)}, {"languageCode", value(languageCode)}, {"countryCode", value(countryCode)}};
}
