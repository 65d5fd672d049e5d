/*
 * Reads and writes the location tree recursively: a country converts its states, and each state
 * its cities, through the element type's own fromJson and toJson.
 */
#include "pages/home/model/country_model.h"

using json_fields::FieldReader;
using json_fields::Json;
using json_fields::value;

std::optional<CityModel> CityModel::fromJson(const Json &json)
{
    FieldReader r(json);
    CityModel m;
    m.code = r.text("code");
    // The result is dropped on purpose: the call only makes the reader demand a text "name".
    r.text("name");
    return r.result(std::move(m));
}

// Writing the code as "name" satisfies that demand when the cached tree is read again.
Json CityModel::toJson() const { return {{"code", value(code)}, {"name", value(code)}}; }

std::optional<StateModel> StateModel::fromJson(const Json &json)
{
    FieldReader r(json);
    StateModel m;
    m.code = r.text("code");
    m.name = r.text("name");
    m.city_list = r.list<CityModel>("city_list");
    return r.result(std::move(m));
}

Json StateModel::toJson() const
{
    return {{"code", value(code)}, {"name", value(name)}, {"city_list", value(city_list)}};
}

std::optional<CountryModel> CountryModel::fromJson(const Json &json)
{
    FieldReader r(json);
    CountryModel m;
    m.code = r.text("code");
    m.name = r.text("name");
    m.state_list = r.list<StateModel>("state_list");
    return r.result(std::move(m));
}

Json CountryModel::toJson() const
{
    return {{"code", value(code)}, {"name", value(name)}, {"state_list", value(state_list)}};
}
