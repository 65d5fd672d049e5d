// The location search model over a small location table: what each dropdown
// offers after typing and picking, which box texts a pick fills or empties,
// the country limit, and loading the cached tables.
#include "workspace_fixtures.h"

#include "common/config.h"
#include "pages/home/manager_utils/autoProxy_filter_utils.h"
#include "pages/home/viewModel/home_search_viewModel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>

using namespace workspace_test;

// Each test fills its own HomeSearchViewModel from the fixture tables or the stored ones and works
// it as the page would. The search functions narrow what a dropdown offers, the select functions
// pick by code or name, and editLocation() and pickAt() do the same from a box's text and a row's
// index. steps() covers the combinations as a table; the other tests pin down refusals, dropdown
// flags, storage and the QML side.
class TstSearchViewModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void steps_data();
    void steps();
    void refusedPickLeavesEverything();
    void stateOfAHiddenCountry();
    void loadsTheCachedTables();
    void pickReadsTheVisibleRowNow();
    void automaticSwitchingPicks_data();
    void automaticSwitchingPicks();
    void viewsBindToTheLists();

private:
    static void fill(HomeSearchViewModel &model);
};

// Qt Test calls this after every test function and after every data row, so a country limit or
// table stored by one row is gone before the next one runs.
void TstSearchViewModel::cleanup() { qev::test::clearSettings(); }

void TstSearchViewModel::fill(HomeSearchViewModel &model)
{
    // The ISP and postal tables are set apart from the locations; a country can be in the first
    // without an entry in the others, as GB is.
    model.setAllCountryModels(locations());
    model.setAllIspCountries(isps());
    model.setAllPostalCountries(postals());
}

// Each row runs its steps on a freshly filled model, then compares what the
// five dropdowns offer and the five box texts.  A step is "operation:argument";
// "zip:" and "isp:" write a box as a person would, without an edit.
void TstSearchViewModel::steps_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("countries");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("cities");
    QTest::addColumn<QString>("isps");
    QTest::addColumn<QString>("postalCodes");
    // country|state|city|isp|zip
    QTest::addColumn<QString>("texts");

    const QString allCountries = "US,DE,GB,AU";
    const QString allStates = "CA,NY,BE,BY,ENG";
    // LA is listed twice on purpose: once under CA in the US and once under BY in DE.
    const QString allCities = "LA,SF,NYC,BUF,BER,MUC,LA,LON";
    const QString allIsps = "Comcast,AT&T Telecom,Deutsche TELEKOM";
    const QString allPostals = "90001,10001,10115";

    QTest::newRow("loaded table offers everything")
        << "-" << QStringList{} << allCountries << allStates << allCities << allIsps << allPostals << "||||";
    // The u is found at the end of AU as well as at the start of US. The states, cities, ISPs and
    // postal codes stay complete, as a search in the country box narrows the countries alone.
    QTest::newRow("typed u matches code ignoring case, nothing else narrows")
        << "-" << QStringList{"searchCountry:u"} << "US,AU" << allStates << allCities << allIsps << allPostals
        << "||||";
    QTest::newRow("typed query ignores the limit")
        << "DE" << QStringList{"searchCountry:u"} << "US,AU" << allStates << allCities << allIsps << allPostals
        << "||||";
    // The countries stay complete after the pick, so another one can be chosen straight away. The
    // two box texts are written first to show that the pick empties them.
    QTest::newRow("country pick narrows and empties the other boxes")
        << "-" << QStringList{"zip:90001", "isp:x", "selectCountry:US"} << allCountries << "CA,NY" << "LA,SF,NYC,BUF"
        << "Comcast,AT&T Telecom" << "90001,10001" << "US||||";
    QTest::newRow("country without ISP or postal entry")
        << "-" << QStringList{"selectCountry:GB"} << allCountries << "ENG" << "LON" << "" << "" << "GB||||";
    // BY leads to DE, which fills the country box and narrows ISPs and postal codes to that
    // country. The states stay as they were, the cities become those of BY, and of the two texts
    // written before, only the ISP is emptied.
    QTest::newRow("state pick finds its country, keeps the postal code")
        << "-" << QStringList{"zip:80331", "isp:x", "selectState:BY"} << allCountries << allStates << "MUC,LA"
        << "Deutsche TELEKOM" << "10115" << "DE|BY|||80331";
    // The pick carries only the code, so the LA of CA is taken and never the one of BY. State,
    // country, ISPs and postal codes follow from that choice.
    QTest::newRow("city under two states resolves to the first in table order")
        << "-" << QStringList{"zip:z", "isp:x", "selectCity:LA"} << allCountries << allStates << allCities
        << "Comcast,AT&T Telecom" << "90001,10001" << "US|CA|LA||z";
    // The states stay within the picked US, but the cities do not: they come from all the
    // countries offered, which are still all four.
    QTest::newRow("clearing the state box widens the cities to every visible country")
        << "-" << QStringList{"selectCountry:US", "searchState:"} << allCountries << "CA,NY" << allCities
        << "Comcast,AT&T Telecom" << "90001,10001" << "US||||";
    // The n would also match ENG and the b would match BER. Both lie outside the US and are left
    // out, so a query searches the scope of the last pick and not the whole table.
    QTest::newRow("state and city queries narrow their scope")
        << "-" << QStringList{"selectCountry:US", "searchState:n", "searchCity:b"} << allCountries << "NY"
        << "BUF" << "Comcast,AT&T Telecom" << "90001,10001" << "US||||";
    QTest::newRow("typed tel finds Telecom and TELEKOM")
        << "-" << QStringList{"searchIsp:tel"} << allCountries << allStates << allCities
        << "AT&T Telecom,Deutsche TELEKOM" << allPostals << "||||";
    // 01 ends 90001 and 10001 and stands in the middle of 10115, so all three match: a postal
    // query is looked for anywhere in the code.
    QTest::newRow("postal query and pick")
        << "-" << QStringList{"searchPostal:01", "selectPostal:10001"} << allCountries << allStates << allCities
        << allIsps << "90001,10001,10115" << "||||10001";
    QTest::newRow("ISP pick fills the box")
        << "-" << QStringList{"selectIsp:Comcast"} << allCountries << allStates << allCities << allIsps
        << allPostals << "|||Comcast|";
    // The box keeps DE, because a search step changes the lists and not the text.
    QTest::newRow("empty country query without limit resets every scope")
        << "-" << QStringList{"selectCountry:DE", "searchCountry:"} << allCountries << allStates << allCities
        << allIsps << allPostals << "DE||||";
    // States and cities follow the limit's order too, DE before US, and "de" finds DE in spite of
    // its case. Unlike the reset without a limit, this one leaves ISPs and postal codes where the
    // pick of DE had put them.
    QTest::newRow("limit in stored order; ISP and postal scopes stay")
        << "de,US" << QStringList{"selectCountry:DE", "searchCountry:"} << "DE,US" << "BE,BY,CA,NY"
        << "BER,MUC,LA,LA,SF,NYC,BUF" << "Deutsche TELEKOM" << "10115" << "DE||||";
    QTest::newRow("limit All means every country")
        << "All" << QStringList{"selectCountry:DE", "searchCountry:"} << allCountries << allStates << allCities
        << allIsps << allPostals << "DE||||";
    QTest::newRow("unknown codes of a limit are skipped")
        << "XX,GB" << QStringList{"searchCountry:"} << "GB" << "ENG" << "LON" << allIsps << allPostals << "||||";
    // A limit in which no code is known counts as no limit, as otherwise every list would be left
    // empty.
    QTest::newRow("limit naming no country of the table limits nothing")
        << "XX" << QStringList{"searchCountry:"} << allCountries << allStates << allCities << allIsps
        << allPostals << "||||";
    // With the limit applied first, US is no longer offered. The pick is refused and leaves no
    // text in any box.
    QTest::newRow("limit narrows the pick")
        << "DE" << QStringList{"searchCountry:", "selectCountry:US"} << "DE" << "BE,BY" << "BER,MUC,LA" << allIsps
        << allPostals << "||||";
}

void TstSearchViewModel::steps()
{
    QFETCH(QString, limit);
    QFETCH(QStringList, steps);
    // Stored before the model exists, so that the limit is in place whenever the model reads it.
    // Rows without a limit store nothing.
    if (const auto stored = optionalCell(limit))
        config::saveLimitCountry(*stored);

    HomeSearchViewModel model;
    fill(model);
    for (const QString &step : steps) {
        // Only the first colon separates the operation from its argument, so an argument may
        // contain colons itself.
        const QString op = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        if (op == QLatin1String("zip"))
            model.setZipController(arg);
        else if (op == QLatin1String("isp"))
            model.setIspController(arg);
        else
            QVERIFY2(QMetaObject::invokeMethod(&model, op.toLatin1().constData(), Q_ARG(QString, arg)),
                     qPrintable(step));
    }

    // Each list is compared as one joined text, so order and duplicates count as well as content.
    QTEST(joined(model.countryModels()->items(), &CountryModel::code), "countries");
    QTEST(joined(model.stateModels()->items(), &StateModel::code), "states");
    QTEST(joined(model.cityModels()->items(), &CityModel::code), "cities");
    QTEST(joined(model.ispModels()->items(), &IspModel::name), "isps");
    QTEST(joined(model.postalModels()->items(), &PostalModel::name), "postalCodes");
    const QString texts = QStringList{model.countryController(), model.stateController(), model.cityController(),
                                      model.ispController(), model.zipController()}
                              .join(u'|');
    QTEST(texts, "texts");
}

void TstSearchViewModel::refusedPickLeavesEverything()
{
    HomeSearchViewModel model;
    fill(model);
    model.selectCountry("US");
    // A text that no pick would write: if a refused pick touched the state box, it would be gone.
    model.setStateController("typed");
    model.setShowCountryList(true);
    model.setShowStateList(true);
    model.setShowCityList(true);

    // ZZ is not in the table at all, while BY and MUC are in it but outside the picked US. All
    // three must be refused in the same way.
    model.selectCountry("ZZ");
    model.selectState("BY"); // not offered after the US pick
    model.selectCity("MUC");
    QCOMPARE(model.countryController(), QStringLiteral("US"));
    QCOMPARE(model.stateController(), QStringLiteral("typed"));
    // A refused pick leaves the dropdowns open as well.
    QVERIFY(model.showCountryList() && model.showStateList() && model.showCityList());
    QCOMPARE(joined(model.cityModels()->items(), &CityModel::code), QStringLiteral("LA,SF,NYC,BUF"));

    model.selectState("NY");
    // A pick that is accepted closes its own dropdown and leaves the city dropdown open.
    QVERIFY(!model.showStateList());
    QVERIFY(model.showCityList());
}

// A state offered while its country is narrowed away: the country comes from
// the full table, the cities from the visible countries (none).
void TstSearchViewModel::stateOfAHiddenCountry()
{
    HomeSearchViewModel model;
    fill(model);
    // Leaves DE as the only country offered. The states are not narrowed by it, so CA can still be
    // picked.
    model.searchCountry("d");
    model.selectState("CA");
    QCOMPARE(model.countryController(), QStringLiteral("US"));
    QCOMPARE(model.cityModels()->count(), 0);
    // ISPs follow the country that the pick resolved to, the US, and not the countries on offer.
    QCOMPARE(joined(model.ispModels()->items(), &IspModel::name), QStringLiteral("Comcast,AT&T Telecom"));
}

// A dropdown row is picked by its index in the list as it stands at the
// tap: after a narrowing, row 0 is the first narrowed entry.
void TstSearchViewModel::pickReadsTheVisibleRowNow()
{
    HomeSearchViewModel model;
    fill(model);
    model.setShowCountryList(true);
    // Writes the box and narrows its list in one call, where searchCountry() leaves the text
    // alone.
    model.editLocation(HomeSearchViewModel::Country, QStringLiteral("b"));
    QCOMPARE(model.countryController(), QStringLiteral("b"));
    QCOMPARE(joined(model.countryModels()->items(), &CountryModel::code), QStringLiteral("GB"));
    // Row 0 of the full table would be US. A row looked up in anything but the narrowed list would
    // pick the wrong country.
    QCOMPARE(model.pickAt(HomeSearchViewModel::Country, 0).value<CountryModel>().code, QStringLiteral("GB"));
    QCOMPARE(model.countryController(), QStringLiteral("GB"));
    QVERIFY(!model.showCountryList());

    // ISPs and postal codes are picked by name; a row past the end picks
    // nothing.
    model.setShowIspList(true);
    model.editLocation(HomeSearchViewModel::Isp, QStringLiteral("tel"));
    // The full table has three ISPs, rows 0 to 2, so row 3 is past the end whatever the query
    // leaves. The result is an invalid QVariant and the dropdown stays open.
    QVERIFY(!model.pickAt(HomeSearchViewModel::Isp, 3).isValid());
    QVERIFY(model.showIspList());
    // The query b left GB as the only country offered, and GB has no ISP entry. Emptying the
    // country box offers all countries again, so that US can be picked and tel has something to
    // find.
    model.editLocation(HomeSearchViewModel::Country, QString());
    model.selectCountry(QStringLiteral("US"));
    model.editLocation(HomeSearchViewModel::Isp, QStringLiteral("tel"));
    // The entry returned carries the ISP's code, while the box gets its name. Within the US, tel
    // leaves AT&T Telecom in row 0, where Comcast stands without a query.
    QCOMPARE(model.pickAt(HomeSearchViewModel::Isp, 0).value<IspModel>().code, QStringLiteral("a1"));
    QCOMPARE(model.ispController(), QStringLiteral("AT&T Telecom"));
    model.editLocation(HomeSearchViewModel::Postal, QStringLiteral("100"));
    QCOMPARE(joined(model.postalModels()->items(), &PostalModel::name), QStringLiteral("10001"));
    // -1 is what a failed row lookup gives, as in automaticSwitchingPicks(), so it has to pick
    // nothing instead of reading before the list.
    QVERIFY(!model.pickAt(HomeSearchViewModel::Postal, -1).isValid());
    model.pickAt(HomeSearchViewModel::Postal, 0);
    QCOMPARE(model.zipController(), QStringLiteral("10001"));

    // The arrow flips its own flag alone; Clearfilters empties the seven
    // texts and nothing else.
    model.setShowStateList(true);
    // The city dropdown starts closed and opens; the state dropdown was opened just above and
    // closes. Each flag flips without moving the other.
    model.toggleList(HomeSearchViewModel::City);
    model.toggleList(HomeSearchViewModel::State);
    QVERIFY(model.showCityList() && !model.showStateList());
    // One of the two address boxes is filled too, as they belong to the seven texts that get
    // emptied.
    model.setStartIpController(QStringLiteral("1.2.3.4"));
    model.clearLocationTexts();
    for (const QString &text : {model.countryController(), model.stateController(), model.cityController(),
                                model.ispController(), model.zipController(), model.startIpController(),
                                model.endIpController()})
        QCOMPARE(text, QString());
    // Emptying the texts runs no search: the postal list is still narrowed to the earlier query,
    // and the open dropdown stays open.
    QCOMPARE(joined(model.postalModels()->items(), &PostalModel::name), QStringLiteral("10001"));
    QVERIFY(model.showCityList());
}

// What a pick on the automatic-switching page leaves in its filter: a
// location pick empties the ISP box, and the filter's ISP name with it, so
// that switching back to that page brings back no ISP the box no longer
// shows.
void TstSearchViewModel::automaticSwitchingPicks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    // country|state|city|ispCode|ispName of the filter after the pick
    QTest::addColumn<QString>("filter");
    // A country pick clears everything below it, the saved city x and the ISP code c1 as well as
    // the ISP name.
    QTest::newRow("country") << int(HomeSearchViewModel::Country) << "US" << "US||||";
    // A state or city pick clears the ISP name but keeps the code c1. The state pick also drops
    // the saved city, which need not lie in that state.
    QTest::newRow("state") << int(HomeSearchViewModel::State) << "BY" << "DE|BY||c1|";
    QTest::newRow("city") << int(HomeSearchViewModel::City) << "LON" << "GB|ENG|LON|c1|";
    // An ISP pick sets both code and name and leaves the location fields alone, so the city x
    // survives.
    QTest::newRow("isp") << int(HomeSearchViewModel::Isp) << "Deutsche TELEKOM" << "||x|dt|Deutsche TELEKOM";
}

void TstSearchViewModel::automaticSwitchingPicks()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    HomeSearchViewModel model;
    fill(model);
    // The saved values are recognisable, so each field of the result shows whether the pick kept,
    // cleared or replaced it.
    FilterModel saved;
    saved.city = QStringLiteral("x");
    saved.ispCode = QStringLiteral("c1");
    saved.ispName = QStringLiteral("Comcast");
    saved.zip = QStringLiteral("kept");
    model.setIspController(QStringLiteral("Comcast"));

    // Finds the row a person would tap for this code. The field is passed in because locations are
    // matched by code and ISPs by name; with no match the row is -1 and the pick is refused.
    const auto rowOf = [&](const auto *list, auto field) {
        for (int row = 0; row < list->count(); ++row)
            if (list->at(row).*field == code)
                return row;
        return -1;
    };
    int row = -1;
    switch (kind) {
    case HomeSearchViewModel::Country: row = rowOf(model.countryModels(), &CountryModel::code); break;
    case HomeSearchViewModel::State: row = rowOf(model.stateModels(), &StateModel::code); break;
    case HomeSearchViewModel::City: row = rowOf(model.cityModels(), &CityModel::code); break;
    default: row = rowOf(model.ispModels(), &IspModel::name); break;
    }
    // pickAt() is an argument and so runs before afterPick() is entered: the filter is worked out
    // from a model in which the pick has already filled and emptied the boxes.
    const FilterModel after = AutoProxyFilterUtils::afterPick(saved, model, kind, model.pickAt(kind, row));
    const QString got = QStringList{after.country.value_or(QString()), after.state.value_or(QString()),
                                    after.city.value_or(QString()), after.ispCode.value_or(QString()),
                                    after.ispName.value_or(QString())}
                            .join(u'|');
    QTEST(got, "filter");
    // None of the four kinds of pick touches the saved postal code.
    QCOMPARE(after.zip, saved.zip);
}

void TstSearchViewModel::loadsTheCachedTables()
{
    HomeSearchViewModel model;
    // Loading must neither overwrite this text nor use it as a query; the checks at the end find
    // the box unchanged and all four countries offered.
    model.setCountryController("US");
    model.getLocalJsonFile(); // nothing stored: nothing offered
    QCOMPARE(model.countryModels()->count(), 0);

    json_fields::Json countries = json_fields::Json::array();
    // The stored table is written with the models' own toJson(), so the load below also shows that
    // what is saved can be read back.
    for (const CountryModel &c : locations())
        countries.push_back(c.toJson());
    local_storage::saveAreaJson(countries);
    // DE has an empty list here, which has to load as a country without ISPs and not spoil the
    // entry of the US.
    local_storage::saveIspJson(json_fields::Json::parse(R"({"US":[{"code":"c1","name":"Comcast"}],"DE":[]})"));
    QSettings().setValue(local_storage::kPostalJson, R"({"DE":[{"name":"10115"}]})");

    model.getLocalJsonFile();
    QCOMPARE(joined(model.countryModels()->items(), &CountryModel::code), QStringLiteral("US,DE,GB,AU"));
    // CA, NY, BE, BY and ENG: a state is offered for each one in the table, and AU adds none.
    QCOMPARE(model.stateModels()->count(), 5);
    QCOMPARE(model.cityModels()->count(), 8);
    QCOMPARE(joined(model.ispModels()->items(), &IspModel::name), QStringLiteral("Comcast"));
    QCOMPARE(joined(model.postalModels()->items(), &PostalModel::name), QStringLiteral("10115"));
    QCOMPARE(model.countryController(), QStringLiteral("US"));
}

void TstSearchViewModel::viewsBindToTheLists()
{
    HomeSearchViewModel model;
    QQmlEngine engine;
    // Set before the object is created, since its bindings look up "search" as they are first
    // evaluated. The engine is declared after the model and is destroyed before it, so no binding
    // outlives the model it reads.
    engine.rootContext()->setContextProperty("search", &model);
    QQmlComponent component(&engine);
    // The property first also reads count, and that is what makes its binding run again: a call to
    // get() alone gives the engine no change signal to watch. The test on count keeps row 0 from
    // being asked of an empty list.
    component.setData(R"(
import QtQml
QtObject {
    property int countries: search.countryModels.count
    property string first: search.countryModels.count > 0 ? search.countryModels.get(0).code : ""
    property bool open: search.showCountryList
}
)",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The object is created while the lists are still empty. The values below can then be right
    // only if the change signals reach the bindings, not because they were read late enough.
    QCOMPARE(object->property("countries").toInt(), 0);
    fill(model);
    model.setShowCountryList(true);
    QCOMPARE(object->property("countries").toInt(), 4);
    QCOMPARE(object->property("first").toString(), QStringLiteral("US"));
    QVERIFY(object->property("open").toBool());
    // The pick closes the dropdown inside the model, and that change has to reach QML too, or the
    // list would stay open on screen.
    model.selectCountry("GB");
    QVERIFY(!object->property("open").toBool());
}

QEV_TEST_MAIN(TstSearchViewModel)
#include "tst_search_view_model.moc"
