#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "pages/home/model/country_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/setting_language_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class HomeSearchViewModel;

// The editable state of the settings page, the automatic-switching fields
// and the remark field other pages bind to, the languages on offer and the
// launch-at-login flags; it applies the local port range, saves the country
// limit, loads the saved settings and switches the language.
class HomeSettingViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    // Settings page: first local port, number of ports, country limit (a
    // comma list of codes) and line freeze time in hours.
    QEV_HOLDER(QString, beginPortController, setBeginPortController, QString())
    QEV_HOLDER(QString, portNumController, setPortNumController, QString())
    QEV_HOLDER(QString, limitCountryController, setLimitCountryController, QString())
    QEV_HOLDER(QString, freezeTimeController, setFreezeTimeController, QString())
    // The favourite remark editor's text.
    QEV_HOLDER(QString, remarkController, setRemarkController, QString())
    // Automatic switching: first port, port count, period in minutes.
    QEV_HOLDER(QString, autoBeginPortController, setAutoBeginPortController, QString())
    QEV_HOLDER(QString, autoPortNumController, setAutoPortNumController, QString())
    QEV_HOLDER(QString, autoSwitchTimeController, setAutoSwitchTimeController, QString())
    // English, then Traditional Chinese.
    QEV_CONSTANT(GadgetListModel<SettingLanguageModel>, languageList)
    // Launch at login is on, as last read from the system.
    QEV_HOLDER(bool, launchEnabled, setLaunchEnabled, false)
    QEV_READONLY_HOLDER(bool, launchHover, setLaunchHover, false)

public:
    explicit HomeSettingViewModel(QObject *parent = nullptr);

    // Applies the port range of the two port fields (an empty field takes
    // its default, 40000 and 100): checks it, stores BeginPort and PortNum
    // as the fields' texts and gives the rebuilt port table.  A failed check
    // shows its toast and gives nothing, storing nothing.  The success toast
    // shows only when `announceSuccess` is set.
    std::optional<QList<PortForwardModel>> portUpdateUsed(bool announceSuccess = true);

    // Saves the country limit field: upper-cased, repeated codes dropped,
    // every code one of `countries`; "All" (any case) and the empty text
    // store no limit.  One toast either way.
    void limitCountryUsed(const QList<CountryModel> &countries);
    // The settings page's save: checks against the whole country table.
    Q_INVOKABLE void limitCountryUsed(HomeSearchViewModel *search);

    // Fills the port fields from BeginPort and PortNum (storing the defaults
    // where none is stored), the limit field from Limit Country, the freeze
    // time from FreezeTime, and marks the stored language in languageList.
    Q_INVOKABLE void initializeSettings();

    // Switches the interface to the language and stores it as LanguageModel.
    Q_INVOKABLE void selectLanguage(const SettingLanguageModel &language);

    static constexpr int kFirstAllowedPort = 1025;
    static constexpr int kMaxPortCount = 500;
    static constexpr int kDefaultPortCount = 100;
};
