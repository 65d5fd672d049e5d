#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "pages/home/model/country_model.h"
#include "pages/home/model/filter_model.h"
#include "pages/home/model/isp_model.h"
#include "store/local_storage.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

// The one shared state behind every location filter: the texts of the
// location boxes, the open flags of their dropdowns, the location tables and
// the lists each dropdown offers; it also builds the two extraction links of
// the local proxy core.
//
// Every location kind has a scope list (what the current country or state
// allows) and a visible list (what its dropdown offers: the scope itself, or
// a copy narrowed by a typed query).  For countries the scope is the whole
// table.  Codes are compared exactly in the pick and scope operations; the
// search operations ignore case.  Writing a box's text from here is not an
// edit: it narrows nothing.
class HomeSearchViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    // The seven location boxes, shared by the list pages' filter block, the
    // automatic-switching page and the extraction-link page.
    QEV_HOLDER(QString, countryController, setCountryController, QString())
    QEV_HOLDER(QString, stateController, setStateController, QString())
    QEV_HOLDER(QString, cityController, setCityController, QString())
    QEV_HOLDER(QString, ispController, setIspController, QString())
    QEV_HOLDER(QString, zipController, setZipController, QString())
    QEV_HOLDER(QString, startIpController, setStartIpController, QString())
    QEV_HOLDER(QString, endIpController, setEndIpController, QString())
    // The extraction-link page: start port, extract number, the read-only
    // API port and the link that updateApiURL writes.
    QEV_HOLDER(QString, apiStartPortController, setApiStartPortController, QString())
    QEV_HOLDER(QString, apiCountController, setApiCountController, QString())
    QEV_HOLDER(QString, apiPortController, setApiPortController, QString())
    QEV_HOLDER(QString, apiLinkController, setApiLinkController, QString())
    // The automatic-switching link that updateAutoApiURL writes.
    QEV_HOLDER(QString, autoApiUrl, setAutoApiUrl, QString())

    // Dropdown open flags and the pointer-over-arrow flags of the boxes.
    QEV_HOLDER(bool, showCountryList, setShowCountryList, false)
    QEV_READONLY_HOLDER(bool, countryArrowHover, setCountryArrowHover, false)
    QEV_HOLDER(bool, showStateList, setShowStateList, false)
    QEV_READONLY_HOLDER(bool, stateArrowHover, setStateArrowHover, false)
    QEV_HOLDER(bool, showCityList, setShowCityList, false)
    QEV_READONLY_HOLDER(bool, cityArrowHover, setCityArrowHover, false)
    QEV_HOLDER(bool, showIspList, setShowIspList, false)
    QEV_READONLY_HOLDER(bool, ispArrowHover, setIspArrowHover, false)
    QEV_HOLDER(bool, showPostalList, setShowPostalList, false)

    // The extraction-link page's data type: 1 TXT, 2 JSON.
    QEV_HOLDER(int, apiDataType, setApiDataType, 1)
    // Automatic switching is running.
    QEV_HOLDER(bool, autoProxyRunning, setAutoProxyRunning, false)

    // The visible lists, what each dropdown offers.
    QEV_CONSTANT(GadgetListModel<CountryModel>, countryModels)
    QEV_CONSTANT(GadgetListModel<StateModel>, stateModels)
    QEV_CONSTANT(GadgetListModel<CityModel>, cityModels)
    QEV_CONSTANT(GadgetListModel<IspModel>, ispModels)
    QEV_CONSTANT(GadgetListModel<PostalModel>, postalModels)

public:
    // The five location kinds, each with a box, a dropdown and a visible list.
    enum LocationKind { Country = 1, State, City, Isp, Postal };
    Q_ENUM(LocationKind)

    explicit HomeSearchViewModel(QObject *parent = nullptr);

    // --- Tables and scopes ------------------------------------------------
    // Assigning the country table also shows it whole and rebuilds the state
    // and city scopes; the ISP and postal tables rebuild their scopes; a
    // scope becomes its visible list.
    const QList<CountryModel> &allCountryModels() const { return m_allCountryModels; }
    void setAllCountryModels(QList<CountryModel> countries);
    const QList<StateModel> &allStateModels() const { return m_allStateModels; }
    void setAllStateModels(QList<StateModel> states);
    const QList<CityModel> &allCityModels() const { return m_allCityModels; }
    void setAllCityModels(QList<CityModel> cities);
    const local_storage::CountryTable<IspModel> &allIspCountries() const { return m_allIspCountries; }
    void setAllIspCountries(local_storage::CountryTable<IspModel> table);
    const QList<IspModel> &allIspModels() const { return m_allIspModels; }
    void setAllIspModels(QList<IspModel> isps);
    const local_storage::CountryTable<PostalModel> &allPostalCountries() const { return m_allPostalCountries; }
    void setAllPostalCountries(local_storage::CountryTable<PostalModel> table);
    const QList<PostalModel> &allPostalModels() const { return m_allPostalModels; }
    void setAllPostalModels(QList<PostalModel> postals);

    // Loads the cached country, ISP and postal tables; a table that is not
    // stored leaves its lists as they are.  The box texts stay.
    Q_INVOKABLE void getLocalJsonFile();

    // State scope: the states of the visible country with that code, or of
    // every visible country.
    void updateStates(const std::optional<QString> &country = std::nullopt);
    // City scope, always within the visible countries: the cities of the
    // given state of the given country, of all states of the country, of
    // the first visible country's state with that code, or of everything.
    void updateCities(const std::optional<QString> &country = std::nullopt,
                      const std::optional<QString> &state = std::nullopt);
    // ISP and postal scopes: the table's list for the country (empty when it
    // has none), or every list of the table.
    void updateIsps(const std::optional<QString> &country = std::nullopt);
    void updatePostals(const std::optional<QString> &country = std::nullopt);

    // --- Picks from the dropdowns -----------------------------------------
    // A country, state or city pick is ignored unless its dropdown offers
    // that code.  A country pick empties the state, city, ISP and postal
    // texts; a state pick empties city and ISP; a city pick empties ISP.
    Q_INVOKABLE void selectCountry(const QString &code);
    Q_INVOKABLE void selectState(const QString &code);
    Q_INVOKABLE void selectCity(const QString &code);
    Q_INVOKABLE void selectIsp(const QString &name);
    Q_INVOKABLE void selectPostal(const QString &name);

    // The code of the first country of the table that holds this state, or "".
    QString getCountry(const QString &stateCode) const;
    // The first country and state of the table whose cities hold this city,
    // or two empty texts.
    std::pair<QString, QString> getCountryAndState(const QString &cityCode) const;

    // --- Typing in the boxes ----------------------------------------------
    // A query narrows the box's dropdown to the entries whose code (name for
    // ISPs and postal codes) contains it, ignoring case.  An empty country
    // query shows the stored country limit (or every country), an empty
    // state query widens the city scope to all visible countries.
    Q_INVOKABLE void searchCountry(const QString &query);
    Q_INVOKABLE void searchState(const QString &query);
    Q_INVOKABLE void searchCity(const QString &query);
    Q_INVOKABLE void searchIsp(const QString &query);
    Q_INVOKABLE void searchPostal(const QString &query);

    // --- The boxes and dropdowns, by kind ----------------------------------
    // A person edited a location box: its text becomes `text` and the kind's
    // search runs on it (searchCountry for a country box, and so on).
    Q_INVOKABLE void editLocation(int kind, const QString &text);
    // Whether the kind's dropdown is open; flips it and nothing else (the
    // box's arrow).
    Q_INVOKABLE bool isListShown(int kind) const;
    Q_INVOKABLE void toggleList(int kind);
    // The entry at `index` of the kind's visible list as it is now, picked
    // with its pick operation (its code, or its name for ISPs and postal
    // codes); the entry itself, or nothing when the list has no such row.
    Q_INVOKABLE QVariant pickAt(int kind, int index);
    // "Clearfilters": the seven location texts become empty; the visible
    // lists, the open dropdowns and the stored filters stay as they are.
    Q_INVOKABLE void clearLocationTexts();

    // --- Extraction links -------------------------------------------------
    // The extraction-link page's link (count 100 by default) into
    // apiLinkController, and the automatic-switching link (count 10) into
    // autoApiUrl.  `ipBilling` is the program's IP-billing flag, which sets
    // the link's auth: "0" under IP billing, "1" under traffic billing.
    void updateApiURL(const FilterModel &filter, bool ipBilling);
    void updateAutoApiURL(const FilterModel &filter, bool ipBilling);
    // The link itself: linkHost, the core's API port, "/api/batch_get_ip"
    // and the query num, country, state, city, isp, zip, t, port (linkFirstPort
    // when the filter has none), startip, endip, auth in that order, every
    // value percent-encoded.
    QString extractionLink(const FilterModel &filter, const QString &defaultNum, bool ipBilling) const;
    // Where the links point: an address the running core listens on
    // (127.0.0.1 until told), and the first port of the range in force.  The controller keeps them up
    // to date; links built before a change keep what they were built with.
    QString linkHost() const { return m_linkHost; }
    void setLinkHost(const QString &host) { m_linkHost = host; }
    int linkFirstPort() const { return m_linkFirstPort; }
    void setLinkFirstPort(int port) { m_linkFirstPort = port; }

private:
    QList<CountryModel> m_allCountryModels;
    QList<StateModel> m_allStateModels;
    QList<CityModel> m_allCityModels;
    local_storage::CountryTable<IspModel> m_allIspCountries;
    QList<IspModel> m_allIspModels;
    local_storage::CountryTable<PostalModel> m_allPostalCountries;
    QList<PostalModel> m_allPostalModels;
    QString m_linkHost = QStringLiteral("127.0.0.1");
    int m_linkFirstPort = 0; // 0: the program's default first port
};
