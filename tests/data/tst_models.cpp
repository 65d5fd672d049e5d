/*
 * Pins down the JSON form of the app's models: which records each one accepts, the exact text it
 * writes, and whether reading that text gives an equal model. The rows of jsonForms_data() name a
 * model, models() turns the name into a run<M>() call, and jsonForms() compares the outcome.
 * Because the text is compared as a whole, key order and number format are part of the check. The
 * remaining tests cover the list reader, the one-day limits of a today entry and the way QML sees
 * model fields.
 */
#include "test_env.h"

#include "common/json_fields.h"
#include "common/list_model.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/country_model.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/isp_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/setting_language_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/model/update_model.h"
#include "pages/login/model/login_model.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <functional>
#include <map>

using json_fields::Json;

namespace {

// What one model does with a JSON record: its written form, or none when
// the record cannot be read; and whether reading that form gives the same
// model back.
struct Outcome
{
    // No value means that the record was refused, which the rows express as an empty expected
    // text.
    std::optional<QString> written;
    // Stays false for a refused record, so those rows expect false as well.
    bool readsBackEqual = false;
};

// Reads, writes and reads again. The second read may fail on its own, so it is tested before the
// comparison. The two models are compared, not their texts, which shows where a missing field and
// its written default differ.
template <typename M>
Outcome run(const Json &input)
{
    const std::optional<M> model = M::fromJson(input);
    if (!model)
        return {};
    const Json written = model->toJson();
    const std::optional<M> again = M::fromJson(written);
    return {json_fields::dump(written), again && *again == *model};
}

// Gives every model the same call signature, so one data-driven test can serve them all. A model
// listed here needs fromJson, toJson and an equality operator. A row naming an unknown key makes
// at() throw.
const std::map<QString, std::function<Outcome(const Json &)>> &models()
{
    static const std::map<QString, std::function<Outcome(const Json &)>> table = {
        {"Country", run<CountryModel>},
        {"City", run<CityModel>},
        {"Isp", run<IspModel>},
        {"Postal", run<PostalModel>},
        {"Line", run<LineModel>},
        {"Login", run<LoginModel>},
        {"Language", run<SettingLanguageModel>},
        {"Config", run<ConfigModel>},
        {"Popup", run<PopupModel>},
        {"Update", run<UpdateModel>},
        {"Message", run<HomeMessageModel>},
        {"Partner", run<HomePartnerModel>},
        {"Today", run<TodayListModel>},
        {"Favorite", run<FavoriteListModel>},
        {"Port", run<PortForwardModel>},
        {"StaticIP", run<StaticIPModel>},
        {"AutoRefresh", run<AutoRefreshModel>},
    };
    return table;
}

// The keys come in a different order from the written form, and ping, code, isp and forward are
// given under their plain names.
const char *kTodayFull =
    R"({"bind_time":"1700000000","server":"srv","sn":"S1","ip":"1.2.3.4","country":"US","state":"CA",)"
    R"("city":"LA","postal":"90001","code":"c1","area":"a1","isp":"Comcast","online":"1","forward":"f1",)"
    R"("expire_time":1700086400,"username":"u","name":"n","continent":"NA","iso":"US","server_ip":"9.9.9.9",)"
    R"("session_id":"sid","type":1,"status":"Online","ping":"57","usable":true,"isBind":true,)"
    R"("BindPort":"40001","server_region":"us-west","isIPBind":false,"port":40001,"sotr":1})";
// Four keys are written with a comma inside the name: ping, code, isp and forward. expire_time is
// held as a real, so the integer 1700086400 is written as 1700086400.0.
const char *kTodayFullWritten =
    R"({"sn":"S1","server":"srv","ip":"1.2.3.4","bind_time":"1700000000","country":"US","state":"CA",)"
    R"("city":"LA","postal":"90001","username":"u","name":"n","continent":"NA","iso":"US",)"
    R"("server_ip":"9.9.9.9","session_id":"sid","type":1,"status":"Online","ping,":"57","usable":true,)"
    R"("code,":"c1","area":"a1","isp,":"Comcast","online":"1","forward,":"f1","expire_time":1700086400.0,)"
    R"("isIPBind":false,"BindPort":"40001","isBind":true,"port":40001,"sotr":1,"server_region":"us-west"})";
// Missing optional fields are written as null, but a missing bind_time becomes the text "null".
// The age checks treat that text as no time.
const char *kTodayMinimalWritten =
    R"({"sn":"n","server":"s","ip":"i","bind_time":"null","country":"c","state":"st","city":"ci",)"
    R"("postal":"p","username":null,"name":null,"continent":null,"iso":null,"server_ip":null,)"
    R"("session_id":null,"type":null,"status":null,"ping,":null,"usable":null,"code,":null,"area":null,)"
    R"("isp,":null,"online":null,"forward,":null,"expire_time":null,"isIPBind":null,"BindPort":null,)"
    R"("isBind":null,"port":null,"sotr":null,"server_region":null})";
// Holds just the keys that a today record cannot do without. The object is left open so that
// with() can close it or add more keys.
const char *kTodayMinimal = R"({"server":"s","sn":"n","ip":"i","country":"c","state":"st","city":"ci","postal":"p")";

// The extra part has to bring its own leading comma, if it adds keys, and the closing brace.
QString with(const char *object, const char *extra)
{
    // `object` without its closing brace, then the extra keys.
    return QString::fromUtf8(object) + QString::fromUtf8(extra);
}

} // namespace

// To cover another model, add it to models() and give it rows in jsonForms_data(); the test body
// needs no change.
class TstModels : public QObject
{
    Q_OBJECT

private slots:
    void jsonForms_data();
    void jsonForms();
    void listReaderSkipsBadRecords();
    void todayAgeLimits_data();
    void todayAgeLimits();
    void qmlReadsGadgetRoles();
};

// Each row is a model name, an input record and the two expected results. The rows come in groups
// per model, usually a readable form next to the nearest ones that are refused.
void TstModels::jsonForms_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("input");
    // The written form, or empty when the record cannot be read.
    QTest::addColumn<QString>("written");
    // False has two meanings: the record was refused, or it was read but its written form reads
    // back as a different model.
    QTest::addColumn<bool>("readsBackEqual");

    // Location tree.
    QTest::newRow("country without state_list") << "Country" << R"({"code":"US","name":"United States"})"
                                                << R"({"code":"US","name":"United States","state_list":[]})" << true;
    // A null list reads like a missing one, and both are written as an empty list.
    QTest::newRow("country with state_list null")
        << "Country" << R"({"state_list":null,"name":"United States","code":"US"})"
        << R"({"code":"US","name":"United States","state_list":[]})" << true;
    // Bad records inside a list are dropped at each level: the city SF and the state NV have no
    // name. The unknown key is ignored, and Los Angeles comes out as LA because a city takes its
    // code as its name.
    QTest::newRow("country: a city without name is skipped")
        << "Country"
        << R"({"code":"US","name":"U","extra":1,"state_list":[{"code":"CA","name":"Cal","city_list":)"
           R"([{"code":"LA","name":"Los Angeles"},{"code":"SF"}]},{"code":"NV"}]})"
        << R"({"code":"US","name":"U","state_list":[{"code":"CA","name":"Cal","city_list":[{"code":"LA","name":"LA"}]}]})"
        << true;
    // At the top level the same fault refuses the whole record, as there is no list to skip it
    // from.
    QTest::newRow("country without name") << "Country" << R"({"code":"US"})" << "" << false;
    // A value of the wrong type is not treated as missing: the country is refused, not given an
    // empty list.
    QTest::newRow("country with state_list not a list")
        << "Country" << R"({"code":"US","name":"U","state_list":"CA"})" << "" << false;
    QTest::newRow("city keeps its code as name") << "City" << R"({"code":"LA","name":"Los Angeles"})"
                                                 << R"({"code":"LA","name":"LA"})" << true;
    QTest::newRow("city without name") << "City" << R"({"code":"LA"})" << "" << false;
    // Null, like a missing key in the next row, becomes an empty text, and the model still reads
    // back equal. A number is refused.
    QTest::newRow("isp code null") << "Isp" << R"({"code":null,"name":"Comcast"})"
                                   << R"({"code":"","name":"Comcast"})" << true;
    QTest::newRow("isp empty object") << "Isp" << "{}" << R"({"code":"","name":""})" << true;
    QTest::newRow("isp code a number") << "Isp" << R"({"code":7922})" << "" << false;
    QTest::newRow("postal") << "Postal" << R"({"name":"90001"})" << R"({"name":"90001"})" << true;
    // Unlike an ISP, which accepts an empty object, a postal code must have its name.
    QTest::newRow("postal without name") << "Postal" << "{}" << "" << false;

    // Proxy line.
    QTest::newRow("line with required keys only")
        << "Line" << R"({"ip":"1.2.3.4","country":"US","state":"CA","city":"LA","sn":"S1","server":"srv"})"
        << R"({"ip":"1.2.3.4","code":"","ping":"","country":"US","city":"LA","isp":"","sn":"S1","server":"srv",)"
           R"("postal":"","state":"CA","forward":"","expireTime":0,"continent":"","server_region":""})"
        << false;
    // With every key present the model reads back equal. In the row before it does not: the
    // missing fields are written as empty texts and 0, and these come back as values instead of as
    // missing.
    QTest::newRow("line with every key")
        << "Line"
        << R"({"server_region":"us","continent":"NA","expireTime":1800000000,"forward":"f","postal":"9",)"
           R"("isp":"Comcast","code":"c","ping":"57","server":"srv","sn":"S1","city":"LA","state":"CA",)"
           R"("country":"US","ip":"1.2.3.4"})"
        << R"({"ip":"1.2.3.4","code":"c","ping":"57","country":"US","city":"LA","isp":"Comcast","sn":"S1",)"
           R"("server":"srv","postal":"9","state":"CA","forward":"f","expireTime":1800000000,"continent":"NA",)"
           R"("server_region":"us"})"
        << true;
    QTest::newRow("line without server")
        << "Line" << R"({"ip":"1.2.3.4","country":"US","state":"CA","city":"LA","sn":"S1"})" << "" << false;
    // Numbers are not turned into text here, so a numeric ping refuses the whole line.
    QTest::newRow("line with ping a number")
        << "Line" << R"({"ip":"1","country":"US","state":"CA","city":"LA","sn":"S1","server":"s","ping":57})" << ""
        << false;

    // Account.
    QTest::newRow("login with total_money an integer")
        << "Login"
        << R"({"balance":5,"session_id":"sid","info":{"email":"a@b.c","username":"alice","pwd":"PWD",)"
           R"("ip_nums":3,"total_money":12}})"
        << R"({"info":{"areas":"","email":"a@b.c","ip_nums":3,"level":0,"username":"alice","pwd":"PWD",)"
           R"("total_money":12.0},"inviter_url":null,"ip":null,"pay_desk_url":null,"s":null,)"
           R"("session_id":"sid","referral_url":null,"balance":5})"
        << false;
    // total_money is the only info field left out. It is written as 0.0, and the model read back
    // is not equal, so unset and 0.0 are different states.
    QTest::newRow("login written without total_money reads 0.0")
        << "Login"
        << R"({"info":{"areas":"x","email":"e","ip_nums":0,"level":2,"username":"u","pwd":"p"},"s":"1"})"
        << R"({"info":{"areas":"x","email":"e","ip_nums":0,"level":2,"username":"u","pwd":"p",)"
           R"("total_money":0.0},"inviter_url":null,"ip":null,"pay_desk_url":null,"s":"1",)"
           R"("session_id":null,"referral_url":null,"balance":null})"
        << false;
    // The info object may be missing as a whole, and it is then written as null, which reads back
    // as missing.
    QTest::newRow("login without info")
        << "Login" << R"({"pay_desk_url":"https://pay.example"})"
        << R"({"info":null,"inviter_url":null,"ip":null,"pay_desk_url":"https://pay.example","s":null,)"
           R"("session_id":null,"referral_url":null,"balance":null})"
        << true;
    // Once info is present it has to be complete: a missing ip_nums refuses the login, although
    // missing areas and level are filled in above.
    QTest::newRow("login whose info lacks ip_nums")
        << "Login" << R"({"info":{"email":"e","username":"u","pwd":"p"}})" << "" << false;
    // A whole number is accepted for total_money and written as 12.0 above, but a text is not
    // converted.
    QTest::newRow("login with total_money a text")
        << "Login" << R"({"info":{"email":"e","username":"u","pwd":"p","ip_nums":1,"total_money":"1"}})" << ""
        << false;
    QTest::newRow("language") << "Language" << R"({"countryCode":"","languageCode":"en","name":"English"})"
                              << R"({"name":"English","languageCode":"en","countryCode":""})" << true;
    // countryCode may be empty, as in the row above, but it may not be missing.
    QTest::newRow("language without countryCode")
        << "Language" << R"({"name":"English","languageCode":"en"})" << "" << false;

    // Service content.
    QTest::newRow("config empty")
        << "Config" << "{}"
        << R"({"api_check_type":null,"api_show":null,"area_json":null,"email":null,"flush_country":null,)"
           R"("flush_today":null,"isp_json":null,"postal_json":null,"s5_help_url":null,"telegram":null,)"
           R"("time":null,"today_list":null,"ucenter_url":null,"verify_domian":null,"website":null,)"
           R"("country_url":"","effective_time":0,"guide_url":"","return_ip_time":0,"s5_app_url":"",)"
           R"("ip_price_image_url":"","flow_price_image_url":""})"
        << false;
    // effective_time arrives as the number 30 and is written as the text "30", while
    // return_ip_time is a text already. In the empty record both are written as the number 0, one
    // of the defaults that keep it from reading back equal.
    QTest::newRow("config with values")
        << "Config"
        << R"({"flush_country":600,"flush_today":300,"verify_domian":"v.example","effective_time":30,)"
           R"("return_ip_time":"15","api_show":true,"country_url":"c","guide_url":"g","s5_app_url":"a",)"
           R"("ip_price_image_url":"i","flow_price_image_url":"f"})"
        << R"({"api_check_type":null,"api_show":true,"area_json":null,"email":null,"flush_country":600,)"
           R"("flush_today":300,"isp_json":null,"postal_json":null,"s5_help_url":null,"telegram":null,)"
           R"("time":null,"today_list":null,"ucenter_url":null,"verify_domian":"v.example","website":null,)"
           R"("country_url":"c","effective_time":"30","guide_url":"g","return_ip_time":"15","s5_app_url":"a",)"
           R"("ip_price_image_url":"i","flow_price_image_url":"f"})"
        << true;
    // Conversion does not work the other way: a text for flush_country refuses the whole config.
    QTest::newRow("config with flush_country a text") << "Config" << R"({"flush_country":"600"})" << "" << false;
    // Every missing field is written as null and read as missing again, so even the empty record
    // reads back equal.
    QTest::newRow("popup empty") << "Popup" << "{}"
                                 << R"({"id":null,"img":null,"left_img":null,"name":null,"jump_url":null,)"
                                    R"("jump_type":null,"place":null})"
                                 << true;
    // The last three fields are written as empty texts where the others give null, so the model
    // read back differs from the one that was written.
    QTest::newRow("update empty")
        << "Update" << "{}"
        << R"({"desc":null,"down_url":null,"force_update":null,"show_version":null,"version":null,)"
           R"("download_path":"","exec_type":"","website_domain":""})"
        << false;
    // The writer sets the key order, whatever the input had, and adds the missing keys as null.
    QTest::newRow("message") << "Message" << R"({"title":"T","id":4,"describe":"<p>x</p>","top":1})"
                             << R"({"been_read":null,"describe":"<p>x</p>","id":4,"subtitle":null,"title":"T","top":1})"
                             << true;
    QTest::newRow("partner") << "Partner" << R"({"create_time":1,"name":"P","id":2})"
                             << R"({"id":2,"name":"P","img":null,"jump_url":null,"create_time":1})" << true;

    // Extracted lines.
    QTest::newRow("today entry with every key") << "Today" << kTodayFull << kTodayFullWritten << true;
    // The written form has to be readable as well. If the keys ending in a comma were not
    // accepted, stored entries would lose their ping, code, isp and forward values.
    QTest::newRow("today entry as stored reads back whole")
        << "Today" << kTodayFullWritten << kTodayFullWritten << true;
    QTest::newRow("today entry with required keys only")
        << "Today" << with(kTodayMinimal, "}") << kTodayMinimalWritten << true;
    // A number is accepted for bind_time and kept as text. The expected form is the minimal one
    // with just that value replaced.
    QTest::newRow("today bind_time a number")
        << "Today" << with(kTodayMinimal, R"(,"bind_time":1700000000})")
        << QString::fromUtf8(kTodayMinimalWritten).replace(R"("bind_time":"null")", R"("bind_time":"1700000000")")
        << true;
    // postal is the only required key left out, and that is enough to refuse the record.
    QTest::newRow("today without postal")
        << "Today" << R"({"server":"s","sn":"n","ip":"i","country":"c","state":"st","city":"ci"})" << "" << false;
    QTest::newRow("today record not an object") << "Today" << "[1]" << "" << false;
    // The written ping is the country, here US, and the 57 from the input does not appear. The
    // type "3" becomes the number 3, and the bind time 17 becomes a text.
    QTest::newRow("favourite: ping carries the country")
        << "Favorite"
        << R"({"server":"s","sn":"n","ip":"i","country":"US","state":"st","city":"ci","postal":"p",)"
           R"("ping":"57","bind_time":17,"type":"3","remark":"r","server_region":"us"})"
        << R"({"sn":"n","server":"s","ip":"i","ping":"US","country":"US","state":"st","city":"ci","area":null,)"
           R"("isp":null,"postal":"p","online":null,"forward":null,"remark":"r","bind_time":"17",)"
           R"("username":null,"name":null,"continent":null,"iso":null,"server_ip":null,"session_id":null,)"
           R"("type":3,"status":null,"server_region":"us"})"
        << false;
    // A missing type is written as 0, unlike in a today entry, where it stays null. The missing
    // bind time again becomes the text "null".
    QTest::newRow("favourite without type is type 0")
        << "Favorite" << R"({"server":"s","sn":"n","ip":"i","country":"US","state":"st","city":"ci","postal":"p"})"
        << R"({"sn":"n","server":"s","ip":"i","ping":"US","country":"US","state":"st","city":"ci","area":null,)"
           R"("isp":null,"postal":"p","online":null,"forward":null,"remark":null,"bind_time":"null",)"
           R"("username":null,"name":null,"continent":null,"iso":null,"server_ip":null,"session_id":null,)"
           R"("type":0,"status":null,"server_region":null})"
        << false;
    // A type that is present but not a number refuses the record; it does not fall back to 0 as a
    // missing one does.
    QTest::newRow("favourite with type not decimal")
        << "Favorite"
        << R"({"server":"s","sn":"n","ip":"i","country":"US","state":"st","city":"ci","postal":"p","type":"x"})"
        << "" << false;

    // Port table and static IPs.
    const char *staticPort =
        R"({"type":4,"port":"40004","bindIP":"5.6.7.8","city":null,"Country":"US","lineModel":null,)"
        R"("todayListModel":null,"favoriteListModel":null,"staticIPModel":{"id":7,"isp":"AT&T",)"
        R"("ip":"5.6.7.8","region":"US-NY","charge_type":"month","quantity":1,"expire_time":1800000000}})";
    // The same text serves as input and expected output, so it has to list every key in the order
    // the writer uses, nulls included.
    QTest::newRow("port bound to a static IP") << "Port" << staticPort << staticPort << true;
    // Two keys are enough for a free port; the nested models are written as null and read back as
    // missing.
    QTest::newRow("free port, nested keys missing")
        << "Port" << R"({"port":"40000","type":0})"
        << R"({"type":0,"port":"40000","bindIP":null,"city":null,"Country":null,"lineModel":null,)"
           R"("todayListModel":null,"favoriteListModel":null,"staticIPModel":null})"
        << true;
    QTest::newRow("port with port a number") << "Port" << R"({"port":40000})" << "" << false;
    // The nested line lacks most of its required keys. A bad nested record refuses the whole port,
    // whereas a bad record in a list is only skipped.
    QTest::newRow("port with an unreadable line")
        << "Port" << R"({"port":"40000","type":1,"lineModel":{"ip":"1.2.3.4"}})" << "" << false;
    // expire_time is required and has to be a number, as this row and the next show.
    QTest::newRow("static IP without expire_time") << "StaticIP" << R"({"id":1,"ip":"5.6.7.8"})" << "" << false;
    QTest::newRow("static IP with expire_time a text")
        << "StaticIP" << R"({"expire_time":"1800000000"})" << "" << false;
    QTest::newRow("auto refresh") << "AutoRefresh" << R"({"refreshTime":10,"isAutoRefresh":false})"
                                  << R"({"isAutoRefresh":false,"refreshTime":10})" << true;
    // The period may be missing and stays null instead of getting a default. The flag is required,
    // as the next row shows.
    QTest::newRow("auto refresh without period") << "AutoRefresh" << R"({"isAutoRefresh":true})"
                                                 << R"({"isAutoRefresh":true,"refreshTime":null})" << true;
    QTest::newRow("auto refresh without flag") << "AutoRefresh" << R"({"refreshTime":10})" << "" << false;
}

void TstModels::jsonForms()
{
    QFETCH(QString, model);
    QFETCH(QString, input);
    QFETCH(QString, written);
    QFETCH(bool, readsBackEqual);
    const std::optional<Json> json = json_fields::parse(input);
    // A typing error in a row's input must not pass for a record that the model refuses. The check
    // also guards the dereference below, because a failed QVERIFY2 returns from the test.
    QVERIFY2(json, "the case's input is not JSON");
    const Outcome outcome = models().at(model)(*json);
    // A refused record gives a null QString, which compares equal to the empty expected text.
    QCOMPARE(outcome.written.value_or(QString()), written);
    QCOMPARE(outcome.readsBackEqual, readsBackEqual);
}

void TstModels::listReaderSkipsBadRecords()
{
    // Three of the five elements cannot be a country: one has no name, one is a text and one is
    // null. The two good ones keep their order.
    const std::optional<Json> json = json_fields::parse(
        R"([{"code":"US","name":"U"},{"code":"XX"},"text",{"code":"CA","name":"C"},null])");
    QVERIFY(json);
    const QList<CountryModel> countries = json_fields::readList<CountryModel>(*json);
    QCOMPARE(countries.size(), 2);
    QCOMPARE(countries.at(0).code, QStringLiteral("US"));
    QCOMPARE(countries.at(1).code, QStringLiteral("CA"));
    // An object in place of a list gives an empty result, not a failure.
    QVERIFY(json_fields::readList<CountryModel>(Json::object()).isEmpty());
}

void TstModels::todayAgeLimits_data()
{
    QTest::addColumn<QString>("bindTime");
    QTest::addColumn<bool>("younger");
    QTest::addColumn<bool>("older");
    // Has to be the same number as the one passed to the two age calls in todayAgeLimits().
    const qint64 now = 1'700'000'000;
    QTest::newRow("bound now") << QString::number(now) << true << false;
    QTest::newRow("86399 s ago") << QString::number(now - 86399) << true << false;
    // Neither younger nor older: at exactly one day the readers already hide an entry, but the
    // clean-up does not yet remove it.
    QTest::newRow("exactly 86400 s ago") << QString::number(now - 86400) << false << false;
    QTest::newRow("86401 s ago") << QString::number(now - 86401) << false << true;
    // An entry without a usable time counts as older, so the clean-up removes it. The same goes
    // for the two rows below, even though one of them holds the current time written as a real.
    QTest::newRow("no bind time") << "null" << false << true;
    QTest::newRow("a real") << QString::number(now) + ".0" << false << true;
    QTest::newRow("text") << "yesterday" << false << true;
}

void TstModels::todayAgeLimits()
{
    QFETCH(QString, bindTime);
    QFETCH(bool, younger);
    QFETCH(bool, older);
    TodayListModel entry(QStringLiteral("sn"), QStringLiteral("srv"), QStringLiteral("1.2.3.4"), bindTime,
                         QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("LA"), QStringLiteral("9"));
    // Both answers are checked, because one is not simply the opposite of the other.
    QCOMPARE(entry.isYoungerThanDay(1'700'000'000), younger);
    QCOMPARE(entry.isOlderThanDay(1'700'000'000), older);
}

// Checks the same optional fields by two routes: the gadget returned by get() in QML, and data()
// with a role. One entry has its port fields set and the other has them unset.
void TstModels::qmlReadsGadgetRoles()
{
    // A delegate reads a model's fields by name, a missing optional field as
    // undefined.
    TodayListModel bound(QStringLiteral("sn"), QStringLiteral("srv"), QStringLiteral("1.2.3.4"),
                         QStringLiteral("1700000000"), QStringLiteral("US"), QStringLiteral("CA"), QStringLiteral("LA"),
                         QStringLiteral("9"));
    bound.BindPort = QStringLiteral("40001");
    bound.port = 40001;
    TodayListModel unbound = bound;
    // Reset to no value, which is what QML must see as undefined. Cleared values such as port 0
    // would be defined.
    unbound.BindPort.reset();
    unbound.port.reset();
    // Declared before the engine, so it is destroyed after it and outlives the bindings that use
    // it.
    GadgetListModel<TodayListModel> list;
    list.reset({bound, unbound});

    QQmlEngine engine;
    // The context property does not take ownership, so the list can live on the stack.
    engine.rootContext()->setContextProperty(QStringLiteral("todayList"), &list);
    QQmlComponent component(&engine);
    // The typed properties check that the values convert to string and int. The comparison with
    // undefined is strict, because a loose one would let null pass as well.
    component.setData(R"(
        import QtQml
        QtObject {
            property var rows: [todayList.get(0), todayList.get(1)]
            property string firstPort: rows[0].BindPort
            property int firstNumber: rows[0].port
            property bool secondUnbound: rows[1].BindPort === undefined && rows[1].port === undefined
            property string ip: rows[1].ip
        })",
                      QUrl());
    // create() hands the object to the caller. It is the last of these to be declared, so it is
    // deleted before the component and the engine.
    std::unique_ptr<QObject> object(component.create());
    // Reports the QML error text, since a mistake in the inline source shows up only as a null
    // object.
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("firstPort").toString(), QStringLiteral("40001"));
    QCOMPARE(object->property("firstNumber").toInt(), 40001);
    QVERIFY(object->property("secondUnbound").toBool());
    QCOMPARE(object->property("ip").toString(), QStringLiteral("1.2.3.4"));

    // The role is looked up by name, so the test does not depend on how the model numbers its
    // roles.
    const int role = list.roleNames().key("BindPort");
    QCOMPARE(list.data(list.index(0), role).toString(), QStringLiteral("40001"));
    // An unset optional gives an invalid QVariant, the form that QML shows as undefined.
    QVERIFY(!list.data(list.index(1), role).isValid());
}

// As this class also lives in a .cpp with Q_OBJECT, its moc output follows here.
QEV_TEST_MAIN(TstModels)
#include "tst_models.moc"
