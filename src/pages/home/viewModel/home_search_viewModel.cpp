/*
 * Keeps the page's five location lists and their boxes in step and builds the extraction link.
 * Each kind has a full list for its current scope and a visible model, which typing narrows
 * without touching the full list. Picking a country, state or city fills the related boxes and
 * rescopes lists that depend on it; picking an ISP or postal code only fills its own box. States
 * and cities are gathered from the visible countries, so the country model must be reset before
 * updateStates and updateCities run. The link reads the ISP box as well as the filter, so both
 * must be current.
 */
#include "pages/home/viewModel/home_search_viewModel.h"

#include "common/config.h"
#include "common/macro.h"
#include "utils/constant_utils.h"

#include <QUrl>

namespace {

// Picks by code are checked against the visible model, so a code that the scope or a search has
// left out is refused.
template <typename T>
bool offers(const GadgetListModel<T> &visible, const QString &code)
{
    return visible.indexOf([&](const T &entry) { return entry.code == code; }) >= 0;
}

// The entries whose `field` contains the query, ignoring case.
template <typename T>
QList<T> matching(const QList<T> &scope, const QString &query, QString T::*field)
{
    QList<T> kept;
    for (const T &entry : scope)
        if ((entry.*field).contains(query, Qt::CaseInsensitive))
            kept.append(entry);
    return kept;
}

// The table's list for `country`, or every list joined in table order.
template <typename T>
QList<T> tableScope(const local_storage::CountryTable<T> &table, const std::optional<QString> &country)
{
    // Only an absent country means all lists. A country the table does not hold, an empty code
    // included, gives an empty scope and not the joined one.
    QList<T> scope;
    for (const auto &[code, list] : table) {
        if (!country)
            scope += list;
        else if (code == *country)
            return list;
    }
    return scope;
}

QList<CityModel> citiesOf(const CountryModel &country)
{
    QList<CityModel> cities;
    for (const StateModel &state : country.state_list)
        cities += state.city_list;
    return cities;
}

// The pointer leads into the country's own state list, so it may be used only while that country
// lives unchanged; null means that no state has the code.
const StateModel *findState(const CountryModel &country, const QString &code)
{
    for (const StateModel &state : country.state_list)
        if (state.code == code)
            return &state;
    return nullptr;
}

// An empty text counts as unset: with the fallback "random", both an absent value and "" give
// "random", so a cleared box does not put an empty value in the link.
QString valueOr(const std::optional<QString> &value, const QString &fallback)
{
    return value && !value->isEmpty() ? *value : fallback;
}

bool noLimit(const QString &limit)
{
    return limit.isEmpty() || limit.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
}

} // namespace

HomeSearchViewModel::HomeSearchViewModel(QObject *parent) : QObject(parent) {}

void HomeSearchViewModel::setAllCountryModels(QList<CountryModel> countries)
{
    m_allCountryModels = std::move(countries);
    countryModels()->reset(m_allCountryModels);
    updateStates();
    updateCities();
}

// The new list becomes the scope that later searches filter and an emptied box restores. The model
// shows all of it at once, so a narrowing by an earlier query is gone.
void HomeSearchViewModel::setAllStateModels(QList<StateModel> states)
{
    m_allStateModels = std::move(states);
    stateModels()->reset(m_allStateModels);
}

void HomeSearchViewModel::setAllCityModels(QList<CityModel> cities)
{
    m_allCityModels = std::move(cities);
    cityModels()->reset(m_allCityModels);
}

void HomeSearchViewModel::setAllIspCountries(local_storage::CountryTable<IspModel> table)
{
    m_allIspCountries = std::move(table);
    updateIsps();
}

void HomeSearchViewModel::setAllIspModels(QList<IspModel> isps)
{
    m_allIspModels = std::move(isps);
    ispModels()->reset(m_allIspModels);
}

void HomeSearchViewModel::setAllPostalCountries(local_storage::CountryTable<PostalModel> table)
{
    m_allPostalCountries = std::move(table);
    updatePostals();
}

void HomeSearchViewModel::setAllPostalModels(QList<PostalModel> postals)
{
    m_allPostalModels = std::move(postals);
    postalModels()->reset(m_allPostalModels);
}

// The three tables are taken independently: one that its getter does not give leaves the lists it
// feeds as they were.
void HomeSearchViewModel::getLocalJsonFile()
{
    if (auto countries = local_storage::getAreaJsonList())
        setAllCountryModels(std::move(*countries));
    if (auto isps = local_storage::getIspJsonMap())
        setAllIspCountries(std::move(*isps));
    if (auto postals = local_storage::getPostalJsonMap())
        setAllPostalCountries(std::move(*postals));
}

// Without a country the states of the visible countries are joined in their order. A code that is
// not among the visible countries empties the list.
void HomeSearchViewModel::updateStates(const std::optional<QString> &country)
{
    QList<StateModel> states;
    for (const CountryModel &visible : countryModels()->items()) {
        if (!country) {
            states += visible.state_list;
        } else if (visible.code == *country) {
            states = visible.state_list;
            break;
        }
    }
    setAllStateModels(std::move(states));
}

// With a country, the state is looked up in that country alone, and a state it does not have
// empties the list. With a state alone, the first visible country that has it supplies the cities.
// With neither, the cities of the visible countries are joined.
void HomeSearchViewModel::updateCities(const std::optional<QString> &country, const std::optional<QString> &state)
{
    const QList<CountryModel> &visible = countryModels()->items();
    QList<CityModel> cities;
    if (country) {
        for (const CountryModel &candidate : visible) {
            if (candidate.code != *country)
                continue;
            if (!state)
                cities = citiesOf(candidate);
            else if (const StateModel *found = findState(candidate, *state))
                cities = found->city_list;
            break;
        }
    } else if (state) {
        for (const CountryModel &candidate : visible) {
            if (const StateModel *found = findState(candidate, *state)) {
                cities = found->city_list;
                break;
            }
        }
    } else {
        for (const CountryModel &candidate : visible)
            cities += citiesOf(candidate);
    }
    setAllCityModels(std::move(cities));
}

// The scope comes from the table alone; unlike the states and cities, it does not depend on which
// countries are visible.
void HomeSearchViewModel::updateIsps(const std::optional<QString> &country)
{
    setAllIspModels(tableScope(m_allIspCountries, country));
}

void HomeSearchViewModel::updatePostals(const std::optional<QString> &country)
{
    setAllPostalModels(tableScope(m_allPostalCountries, country));
}

void HomeSearchViewModel::selectCountry(const QString &code)
{
    if (!offers(*countryModels(), code))
        return;
    // The check above has found the code among the visible countries, which is where updateStates
    // and updateCities look it up; without it an unknown code would empty both lists.
    updateStates(code);
    updateCities(code);
    updateIsps(code);
    updatePostals(code);
    setShowCountryList(false);
    setCountryController(code);
    // The boxes below the country are emptied, since their texts may belong to the country chosen
    // before.
    setStateController({});
    setCityController({});
    setIspController({});
    setZipController({});
}

void HomeSearchViewModel::selectState(const QString &code)
{
    if (!offers(*stateModels(), code))
        return;
    // The box gives only the state, so its country is looked up in the full table. The first
    // country with the code is taken, so state codes must be unique across countries for the right
    // one to be found.
    const QString country = getCountry(code);
    updateCities(country, code);
    updateIsps(country);
    updatePostals(country);
    setShowStateList(false);
    setStateController(code);
    setCountryController(country);
    setCityController({});
    setIspController({});
}

void HomeSearchViewModel::selectCity(const QString &code)
{
    if (!offers(*cityModels(), code))
        return;
    // One lookup gives both codes, so the country and the state written to the boxes belong
    // together. The state and city lists keep their scope, which lets another city be picked from
    // the same list; only the ISP and postal lists follow the country.
    const auto [country, state] = getCountryAndState(code);
    setShowCityList(false);
    setCityController(code);
    setCountryController(country);
    setStateController(state);
    setIspController({});
    updateIsps(country);
    updatePostals(country);
}

// The name is taken without a check against the visible list, and the ISP's code is not kept here;
// pickAt returns the whole entry, from which a caller can read it.
void HomeSearchViewModel::selectIsp(const QString &name)
{
    setShowIspList(false);
    setIspController(name);
}

void HomeSearchViewModel::selectPostal(const QString &name)
{
    setShowPostalList(false);
    setZipController(name);
}

// An unknown state gives an empty text, which the update methods would take as a country code and
// not as "no country".
QString HomeSearchViewModel::getCountry(const QString &stateCode) const
{
    for (const CountryModel &country : m_allCountryModels)
        if (findState(country, stateCode))
            return country.code;
    return {};
}

std::pair<QString, QString> HomeSearchViewModel::getCountryAndState(const QString &cityCode) const
{
    for (const CountryModel &country : m_allCountryModels)
        for (const StateModel &state : country.state_list)
            for (const CityModel &city : state.city_list)
                if (city.code == cityCode)
                    return {country.code, state.code};
    return {};
}

void HomeSearchViewModel::searchCountry(const QString &query)
{
    if (!query.isEmpty()) {
        // A query searches the full table, not the limited list, and narrows the countries only:
        // the states, cities, ISPs and postal codes keep their scope while a person types.
        countryModels()->reset(matching(m_allCountryModels, query, &CountryModel::code));
        return;
    }
    // The stored limit names the countries to offer, in its order; codes the
    // table does not hold are skipped, and a limit that names none of its
    // countries limits nothing.
    const QString limit = config::getLimitCountry().value_or(QString());
    QList<CountryModel> limited;
    if (!noLimit(limit)) {
        // With the limit "US,xx,de" and a table holding DE and US, the list becomes US, DE. Case
        // is ignored but spaces are not trimmed, so " de" would match nothing.
        for (const QString &code : limit.split(u',')) {
            for (const CountryModel &country : m_allCountryModels) {
                if (country.code.compare(code, Qt::CaseInsensitive) == 0) {
                    limited.append(country);
                    break;
                }
            }
        }
    }
    if (!limited.isEmpty()) {
        countryModels()->reset(std::move(limited));
        updateStates();
        updateCities();
        return;
    }
    // With no limit in force, emptying the country box brings all five lists back to their full
    // scope.
    countryModels()->reset(m_allCountryModels);
    updateStates();
    updateCities();
    updateIsps();
    updatePostals();
}

void HomeSearchViewModel::searchState(const QString &query)
{
    if (!query.isEmpty()) {
        // The filter runs on the scope and not on what is visible, so deleting a letter from the
        // query brings back entries that the longer query had dropped.
        stateModels()->reset(matching(m_allStateModels, query, &StateModel::code));
        return;
    }
    stateModels()->reset(m_allStateModels);
    updateCities();
}

void HomeSearchViewModel::searchCity(const QString &query)
{
    cityModels()->reset(query.isEmpty() ? m_allCityModels : matching(m_allCityModels, query, &CityModel::code));
}

// ISPs and postal codes are matched by name, the text their boxes hold, while countries, states
// and cities are matched by code.
void HomeSearchViewModel::searchIsp(const QString &query)
{
    ispModels()->reset(query.isEmpty() ? m_allIspModels : matching(m_allIspModels, query, &IspModel::name));
}

void HomeSearchViewModel::searchPostal(const QString &query)
{
    postalModels()->reset(query.isEmpty() ? m_allPostalModels
                                          : matching(m_allPostalModels, query, &PostalModel::name));
}

// The text goes into the box as it is, whether or not an entry matches, so a box can hold a text
// that names nothing in its list. An unknown kind changes nothing.
void HomeSearchViewModel::editLocation(int kind, const QString &text)
{
    switch (kind) {
    case Country: setCountryController(text); searchCountry(text); break;
    case State: setStateController(text); searchState(text); break;
    case City: setCityController(text); searchCity(text); break;
    case Isp: setIspController(text); searchIsp(text); break;
    case Postal: setZipController(text); searchPostal(text); break;
    default: break;
    }
}

bool HomeSearchViewModel::isListShown(int kind) const
{
    switch (kind) {
    case Country: return showCountryList();
    case State: return showStateList();
    case City: return showCityList();
    case Isp: return showIspList();
    case Postal: return showPostalList();
    default: return false;
    }
}

// Only the flag of the given kind is written here; opening one list does not close another.
void HomeSearchViewModel::toggleList(int kind)
{
    const bool open = !isListShown(kind);
    switch (kind) {
    case Country: setShowCountryList(open); break;
    case State: setShowStateList(open); break;
    case City: setShowCityList(open); break;
    case Isp: setShowIspList(open); break;
    case Postal: setShowPostalList(open); break;
    default: break;
    }
}

// An invalid QVariant tells the caller that nothing was picked, because the kind is unknown or the
// index is out of range: with three visible rows, 0 to 2 pick an entry, while -1 and 3 do not.
QVariant HomeSearchViewModel::pickAt(int kind, int index)
{
    // Each kind: its visible list, and the pick of one of its entries.
    const auto pick = [index](auto *list, auto select) -> QVariant {
        if (index < 0 || index >= list->count())
            return {};
        // The entry is copied before the pick, so the value returned is the row that was chosen
        // even if the pick changes the list.
        const auto entry = list->at(index);
        select(entry);
        return QVariant::fromValue(entry);
    };
    switch (kind) {
    case Country: return pick(countryModels(), [this](const CountryModel &e) { selectCountry(e.code); });
    case State: return pick(stateModels(), [this](const StateModel &e) { selectState(e.code); });
    case City: return pick(cityModels(), [this](const CityModel &e) { selectCity(e.code); });
    case Isp: return pick(ispModels(), [this](const IspModel &e) { selectIsp(e.name); });
    case Postal: return pick(postalModels(), [this](const PostalModel &e) { selectPostal(e.name); });
    default: return {};
    }
}

// Only the texts are emptied, the two IP fields included; the lists keep their scope and whatever
// narrowing they have.
void HomeSearchViewModel::clearLocationTexts()
{
    setCountryController({});
    setStateController({});
    setCityController({});
    setIspController({});
    setZipController({});
    setStartIpController({});
    setEndIpController({});
}

// This link and the one of updateAutoApiURL are built alike and differ only in the number used
// when the filter has none: 100 here, 10 there.
void HomeSearchViewModel::updateApiURL(const FilterModel &filter, bool ipBilling)
{
    setApiLinkController(extractionLink(filter, QStringLiteral("100"), ipBilling));
}

void HomeSearchViewModel::updateAutoApiURL(const FilterModel &filter, bool ipBilling)
{
    setAutoApiUrl(extractionLink(filter, QStringLiteral("10"), ipBilling));
}

QString HomeSearchViewModel::extractionLink(const FilterModel &filter, const QString &defaultNum,
                                            bool ipBilling) const
{
    const QString random = QStringLiteral("random");
    // A typed ISP name carries no code: the link names an ISP only while the
    // ISP box holds text, and then by the code a pick stored (none: empty).
    const QString isp = ispController().isEmpty() ? random : filter.ispCode.value_or(QString());
    // The order here is the order in the link. Most fields use their fallback when unset or empty,
    // but the format does so only when unset. The port is the filter's if it has one, else
    // m_linkFirstPort when above 0, else the default begin port: with no filter port and
    // m_linkFirstPort at 0, the default is sent.
    const std::pair<const char *, QString> query[] = {
        {"num", valueOr(filter.num, defaultNum)},
        {"country", valueOr(filter.country, random)},
        {"state", valueOr(filter.state, random)},
        {"city", valueOr(filter.city, random)},
        {"isp", isp},
        {"zip", valueOr(filter.zip, random)},
        {"t", filter.format.value_or(QStringLiteral("txt"))},
        {"port", valueOr(filter.port, QString::number(m_linkFirstPort > 0 ? m_linkFirstPort : Macro::defaultBeginPort()))},
        {"startip", valueOr(filter.startIp, QStringLiteral("0.0.0.0"))},
        {"endip", valueOr(filter.endIp, QStringLiteral("255.255.255.255"))},
        {"auth", ipBilling ? QStringLiteral("0") : QStringLiteral("1")},
    };
    // The host is put in as it stands, without encoding, so it must already be in the form a link
    // needs.
    QString link = QStringLiteral("http://%1:%2%3")
                       .arg(m_linkHost)
                       .arg(Macro::coreApiPort())
                       .arg(QLatin1String(constant_utils::extractionPath));
    // The first pair follows "?" and the later ones "&", as in ?num=100&country=random. Only the
    // values are encoded, so the keys must stay plain ASCII. An encoded value is pure ASCII, so
    // fromLatin1 loses nothing: "New York" becomes New%20York.
    QChar separator = u'?';
    for (const auto &[key, value] : query) {
        link += separator + QLatin1String(key) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = u'&';
    }
    return link;
}
