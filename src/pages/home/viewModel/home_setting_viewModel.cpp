/*
 * Backs the settings page: it fills the fields from the stored configuration, and checks what was
 * typed before writing it back. The port range and the country limit take the same path, from
 * field text through checks with a message on refusal to the configuration; an accepted port range
 * also rebuilds the stored port table. Language choice goes straight to the translator and the
 * configuration. The field texts are the shared state, so initializeSettings has to run before
 * they mirror what is stored.
 */
#include "pages/home/viewModel/home_setting_viewModel.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "pages/home/manager_utils/input_rules.h"
#include "pages/home/viewModel/home_search_viewModel.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <algorithm>

namespace {

SettingLanguageModel language(const QString &name, const QString &code, const QString &country)
{
    SettingLanguageModel model;
    model.name = name;
    model.languageCode = code;
    model.countryCode = country;
    return model;
}

QString translated(const char *key) { return TranslationMgr::instance().text(QString::fromUtf8(key)); }

// The stored text of a port preference; when it is unset or empty,
// `fallback`, which is then stored.
QString storedOrDefault(const char *key, const QString &fallback, void (*save)(const QString &))
{
    // Unset and empty are folded into one case here, so both lead to the fallback.
    const QString stored = config::storedText(QString::fromLatin1(key)).value_or(QString());
    if (!stored.isEmpty())
        return stored;
    // Storing the fallback lets code that reads the configuration directly, such as the
    // automatic-switching sync with BeginPort, find a number there.
    save(fallback);
    return fallback;
}

} // namespace

HomeSettingViewModel::HomeSettingViewModel(QObject *parent) : QObject(parent)
{
    languageList()->reset({language(QStringLiteral("English"), QStringLiteral("en"), QString()),
                           language(QStringLiteral("中文繁體"), QStringLiteral("zh"), QStringLiteral("tw"))});
}

std::optional<QList<PortForwardModel>> HomeSettingViewModel::portUpdateUsed(bool announceSuccess)
{
    // Defaults go into the fields themselves before any check, so they stay visible even if the
    // range is then refused.
    if (beginPortController().isEmpty())
        setBeginPortController(QString::number(Macro::defaultBeginPort()));
    if (portNumController().isEmpty())
        setPortNumController(QString::number(kDefaultPortCount));

    // A text that is not a number counts as 0; a digit string too long for
    // a number counts as the largest one.
    const qint64 begin = InputRules::wholeNumber(beginPortController()).value_or(0);
    const qint64 count = InputRules::wholeNumber(portNumController()).value_or(0);
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    if (begin < kFirstAllowedPort) {
        overlay.showInfo(translated("Start port not less than 1025!"));
        return std::nullopt;
    }
    if (count < 1) {
        overlay.showInfo(translated("entportnum"));
        return std::nullopt;
    }
    if (count > kMaxPortCount) {
        overlay.showInfo(translated("The port range cannot exceed 500!"));
        return std::nullopt;
    }
    // The range includes its first port, hence the minus one: 40000 with 100 ports ends at 40099.
    const qint64 last = begin + count - 1;
    if (last > InputRules::kLastPort) {
        overlay.showToast(translated("The port you entered is occupied, please change another port to input!"));
        return std::nullopt;
    }

    config::saveBeginPort(beginPortController());
    config::savePortNum(portNumController());
    if (announceSuccess)
        overlay.showSuccess(translated("Port Set succeeded"));
    return local_storage::updateBeginPortAndEndPort(int(begin), int(last));
}

void HomeSettingViewModel::limitCountryUsed(const QList<CountryModel> &countries)
{
    QStringList codes;
    // Pieces are compared after upper-casing and keep their first position, so "us,de,US" becomes
    // "US,DE". Spaces are not trimmed and count as part of a code.
    for (const QString &piece : limitCountryController().split(u','))
        if (const QString code = piece.toUpper(); !codes.contains(code))
            codes.append(code);
    QString normalised = codes.join(u',');
    if (normalised == QLatin1String("ALL"))
        normalised.clear();

    const auto known = [&](const QString &code) {
        for (const CountryModel &country : countries)
            if (country.code.compare(code, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // An empty limit must skip the lookup: codes then still holds "" or "ALL", which is not looked
    // up as a country.
    if (!normalised.isEmpty() && !std::all_of(codes.cbegin(), codes.cend(), known)) {
        FeedbackOverlay::instance().showToast(translated("Save failed, please enter the country code correctly!"));
        return;
    }
    config::saveLimitCountry(normalised);
    // The field takes the stored form, so a typed "all" turns into an empty field.
    setLimitCountryController(normalised);
    FeedbackOverlay::instance().showSuccess(QStringLiteral("Limit Country save succeeded"));
}

void HomeSettingViewModel::limitCountryUsed(HomeSearchViewModel *search)
{
    // Without a search model the table is empty, so a limit naming any country is refused while
    // "All" or an empty text still saves.
    limitCountryUsed(search ? search->allCountryModels() : QList<CountryModel>());
}

void HomeSettingViewModel::initializeSettings()
{
    setBeginPortController(
        storedOrDefault(config::kBeginPort, QString::number(Macro::defaultBeginPort()), &config::saveBeginPort));
    setPortNumController(storedOrDefault(config::kPortNum, QString::number(kDefaultPortCount), &config::savePortNum));
    setLimitCountryController(config::getLimitCountry().value_or(QString()));
    setFreezeTimeController(config::getFreezeTime().value_or(QString()));

    const std::optional<SettingLanguageModel> stored = config::getLanguageModel();
    for (int row = 0; row < languageList()->count(); ++row) {
        SettingLanguageModel entry = languageList()->at(row);
        // Every row is rewritten, which also clears an earlier mark; with no stored language none
        // is selected. Only the language code is compared, not the country code.
        entry.isSelected = stored && stored->languageCode == entry.languageCode;
        languageList()->set(row, entry);
    }
}

void HomeSettingViewModel::selectLanguage(const SettingLanguageModel &language)
{
    TranslationMgr::instance().setLocale(language.languageCode, language.countryCode);
    // The marks in languageList are not touched here; initializeSettings derives them from this
    // stored value.
    config::saveLanguageModel(language);
}
