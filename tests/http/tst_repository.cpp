// Every endpoint of the service against the fake: headers, forms, models and
// the failure modes.
#include "fake_service.h"
#include "header_cases.h"
#include "test_env.h"

#include "common/config.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "utils/crypto_utils.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QSignalSpy>

using Json = nlohmann::ordered_json;
using qev::test::FakeReply;
using qev::test::FakeService;
using qev::test::ReceivedRequest;

namespace {
// Waits for a repository task.
template <typename T>
bool finished(QCoro::Task<T> task)
{
    // The flag is set from the task's continuation, which can run inside the wait below, so the
    // caller learns both that the task ended and that it ended in time.
    bool done = false;
    // A task of void calls its continuation without an argument, any other task with its result.
    // The branch is chosen at compile time because the form not taken would not compile for that
    // T.
    if constexpr (std::is_void_v<T>)
        task.then([&] { done = true; });
    else
        task.then([&](const T &) { done = true; });
    // The wait keeps the event loop running, which the client and its tasks need to go on. It
    // gives false when the time is up, so a task that never ends fails the caller's check and does
    // not hang the test.
    return QTest::qWaitFor([&] { return done; }, qev::test::scaled(10000));
}

// Runs a task and keeps what it returned. Where T is itself an optional, the two levels mean
// different things: the outer one is empty if the task did not finish in time, the inner one if it
// finished with nothing to return.
template <typename T>
std::optional<T> resultOf(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The value is copied into the outer optional even when it is an empty optional, so
    // has_value() below turns true for a task that finished without a result.
    task.then([&](const T &r) { result.emplace(r); });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, qev::test::scaled(10000));
    return result;
}

} // namespace

// Qt Test calls the private slots as tests in the order they are declared, and init() before each
// of them and before each data row. A slot ending in _data fills the rows for the test of the same
// name.
class TstRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void headers_data();
    void headers();
    void accountEndpoints();
    void contentEndpoints();
    void lineEndpoints();
    void favouriteEndpoints();
    void specialReplies();
    void noLoginSendsEmptyAccount();
    void ispListIsMatchedInTheBackground();
    void loginValuesThatEndAHeaderLineAreRefused_data();
    void loginValuesThatEndAHeaderLineAreRefused();

private:
    // The newest request the fake got on this path. The list must not be empty, so call it after a
    // request to that path has finished.
    ReceivedRequest last(const QString &path) { return m_fake.received(path).constLast(); }
    FakeService m_fake;
    RequestRepository m_repo;
    // Error toasts shown since init(), or since a test last set it to 0.
    int m_errors = 0;
};

void TstRepository::initTestCase()
{
    QVERIFY(m_fake.listen());
    // Messages are compared word for word in English further down, so the language is fixed before
    // any test runs.
    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
    // The overlay is one shared object, so this one connection counts the toasts of all the tests.
    // The comparison adds 1 for an error and 0 for any other kind.
    connect(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed, this,
            [this](FeedbackOverlay::Kind kind) { m_errors += kind == FeedbackOverlay::Error; });
}

// Gives each test and each data row the same start: no settings, no login, the fake's default
// replies and an empty record of requests. Without it a reply set by one test would answer the
// next one.
void TstRepository::init()
{
    qev::test::clearSettings();
    config::saveLoginModel(std::nullopt);
    m_fake.pointClientHere();
    m_fake.resetReplies();
    m_fake.clearReceived();
    m_errors = 0;
}

void TstRepository::headers_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("languageJson");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lang");
    // An empty languageJson means that no language is saved before the request.
    QTest::newRow("no login, nothing saved") << false << "" << "en" << "en";
    QTest::newRow("login, english") << true << R"({"name":"English","languageCode":"en","countryCode":""})" << "en"
                                    << "en";
    // The two language headers differ here: language carries the region as zh_hk although the
    // saved country code is tw, while lang is cut down to zh.
    QTest::newRow("login, traditional chinese")
        << true << R"({"name":"中文繁體","languageCode":"zh","countryCode":"tw"})" << "zh_hk" << "zh";
}

void TstRepository::headers()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, languageJson);
    QFETCH(QString, language);
    QFETCH(QString, lang);
    // Login and language are saved before the request, since the headers are expected to reflect
    // what is stored when it goes out.
    if (loggedIn)
        config::saveLoginModel(m_fake.accountLogin());
    if (!languageJson.isEmpty())
        config::saveLanguageModel(*SettingLanguageModel::fromJson(Json::parse(languageJson.toStdString())));
    QVERIFY(finished(m_repo.configRequest({}, {})));
    const ReceivedRequest r = last(QStringLiteral("/api/config"));
    // Header names do not depend on case in HTTP, so they are compared in lower case.
    QStringList names;
    for (const auto &[name, value] : r.headers)
        names << QString::fromLatin1(name).toLower();
    const QStringList expected = loggedIn ? QStringList{"session-id", "platform", "language", "lang", "channel", "uid",
                                                        "username", "union-id", "version", "oem", "timestamp"}
                                          : QStringList{"platform", "language", "lang", "channel", "union-id",
                                                        "version", "oem", "timestamp"};
    // This loop finds missing names but not surplus ones. That session-id and uid stay away
    // without a login is checked on its own below.
    for (const QString &name : expected)
        QVERIFY2(names.contains(name), qPrintable(name));
    QCOMPARE(r.hasHeader("session-id"), loggedIn);
    QCOMPARE(r.hasHeader("uid"), loggedIn);
    QCOMPARE(r.header("platform"), QStringLiteral("mac"));
    QCOMPARE(r.header("language"), language);
    QCOMPARE(r.header("lang"), lang);
    QCOMPARE(r.header("channel"), QStringLiteral("normal"));
    QCOMPARE(r.header("oem"), QStringLiteral("qevproxy"));
    // Checked before the comparison with the stored id: if neither side had one, two empty texts
    // would be equal and the next check would pass.
    QVERIFY(!r.header("union-id").isEmpty());
    QCOMPARE(r.header("union-id"), config::getStorageUUID().value_or(QString()));
    // The header is in whole seconds. The margin of 5 covers the time between sending the request
    // and this line.
    QVERIFY(qAbs(r.header("timestamp").toLongLong() - QDateTime::currentSecsSinceEpoch()) < 5);
    if (loggedIn) {
        QCOMPARE(r.header("uid"), m_fake.username());
        QCOMPARE(r.header("username"), m_fake.username());
        QCOMPARE(r.header("session-id"), FakeService::sessionIdFor(m_fake.username()));
    }
}

void TstRepository::accountEndpoints()
{
    std::optional<LoginModel> login;
    int failCode = 0;
    QString failMsg;
    // Keeps the last failure only. The values stay after a later success, so they are checked
    // right after the call that should fail.
    auto fail = [&](int code, const QString &msg) {
        failCode = code;
        failMsg = msg;
    };
    QVERIFY(finished(m_repo.login(m_fake.username(), QStringLiteral("wrong"), fail,
                                  [&](const LoginModel &m) { login = m; })));
    QVERIFY(!login);
    QCOMPARE(failCode, 1);
    QCOMPARE(failMsg, QStringLiteral("Incorrect account or password"));
    // Two string lists are equal only if their order is too, so this and the similar checks fix
    // the order of the form fields as well as their names.
    QCOMPARE(last(QStringLiteral("/api/login")).formNames(), QStringList({"username", "password"}));

    QVERIFY(finished(m_repo.login(m_fake.username(), m_fake.password(), fail, [&](const LoginModel &m) { login = m; })));
    QVERIFY(login && login->info);
    QCOMPARE(login->info->username, m_fake.username());
    // The password comes back scrambled in the login and has to give the typed one when
    // unscrambled.
    QCOMPARE(CryptoUtils::tavrinDecrypto(login->info->pwd), m_fake.password());

    // The balance request takes its session-id from the stored login, as the field check below
    // shows, so the login has to be saved first.
    config::saveLoginModel(*login);
    // The expected value has both levels filled: the task finished, and it returned 100.
    QCOMPARE(resultOf(m_repo.getIpsNumberRequest({}, false, {})), std::optional<std::optional<qint64>>(100));
    QCOMPARE(last(QStringLiteral("/api/get_ip_balance")).field("session-id"), *login->session_id);
    qint64 traffic = 0;
    // The balance reaches the caller twice, through the callback and as the task's result, and
    // both are compared with 20480.
    QCOMPARE(resultOf(m_repo.getFlowNumberRequest({}, [&](const qint64 &n) { traffic = n; })),
             std::optional<std::optional<qint64>>(20480));
    QCOMPARE(traffic, 20480);

    // A traffic balance of nothing is silent: no callback, no toast, no result.
    m_fake.setBalances(5, 0);
    bool called = false;
    const auto silent = resultOf(m_repo.getFlowNumberRequest([&](int, const QString &) { called = true; },
                                                             [&](const qint64 &) { called = true; }));
    // The outer level must be filled and the inner one empty. A task that timed out would leave
    // the outer one empty and fail here, so silence is not mistaken for a hang.
    QVERIFY(silent && !*silent);
    QVERIFY(!called);
    QCOMPARE(m_errors, 1); // only the wrong password above

    bool exchanged = false;
    QVERIFY(finished(m_repo.exchangeCdkRequest(QStringLiteral("GIFT-1"), [&] { exchanged = true; })));
    QVERIFY(exchanged);
    QCOMPARE(last(QStringLiteral("/user/exchange_ent_cdk_to_ip")).form,
             (QList<QPair<QString, QString>>{{"cdk", "GIFT-1"}}));

    Json captcha;
    QVERIFY(finished(m_repo.GetPicCode([&](const Json &p) { captcha = p; })));
    QCOMPARE(captcha.value("captchaId", std::string()), std::string("captcha-1"));

    QVERIFY(finished(m_repo.userRegister("a@b.example", "123456", "abcd", "captcha-1", {})));
    QCOMPARE(last(QStringLiteral("/api/register")).formNames(),
             QStringList({"email", "password", "captcha_verify", "captchaId"}));

    QVERIFY(finished(m_repo.logout()));
    // A logout carries no form fields at all.
    QCOMPARE(last(QStringLiteral("/api/logout")).form.size(), 0);
}

void TstRepository::contentEndpoints()
{
    std::optional<ConfigModel> configModel;
    QVERIFY(finished(m_repo.configRequest({}, [&](const ConfigModel &c) { configModel = c; })));
    QVERIFY(configModel);
    QCOMPARE(configModel->flush_today, std::optional<qint64>(600));

    // The outer level tells whether the callback ran, the inner one whether it was given an
    // update.
    std::optional<std::optional<UpdateModel>> update;
    QVERIFY(finished(m_repo.checkUpdateRequest({}, [&](const std::optional<UpdateModel> &u) { update = u; },
                                               QStringLiteral("7"))));
    QVERIFY(update && !*update);
    QCOMPARE(last(QStringLiteral("/api/check_update")).field("version"), QStringLiteral("7"));
    // Code 1 with a payload announces an update. The fake's default reply, used above, led to an
    // empty one.
    m_fake.setReply(QStringLiteral("/api/check_update"),
                    FakeReply::envelope(1, "", Json{{"desc", "Faster"}, {"down_url", "https://x.example"},
                                                    {"show_version", "1.1"}, {"version", 8}}));
    QVERIFY(finished(m_repo.checkUpdateRequest({}, [&](const std::optional<UpdateModel> &u) { update = u; }, "7")));
    // The outer level is still filled from the first call, so it is the inner one, empty until
    // now, that proves the second callback ran.
    QVERIFY(update && *update);
    QCOMPARE((*update)->show_version, std::optional<QString>("1.1"));

    std::optional<std::optional<PopupModel>> popup;
    QVERIFY(finished(m_repo.popupRequest({}, [&](const std::optional<PopupModel> &p) { popup = p; })));
    QVERIFY(popup && *popup);
    QCOMPARE(last(QStringLiteral("/api/advert")).field("pos"), QStringLiteral("1"));
    m_fake.setReply(QStringLiteral("/api/advert"), FakeReply::envelope(-1, "none"));
    QVERIFY(finished(m_repo.popupRequest({}, [&](const std::optional<PopupModel> &p) { popup = p; })));
    // The variable held a popup from the call before. Finding it empty now shows that code -1
    // reached the success callback as "no popup" and was not dropped.
    QVERIFY(popup && !*popup);

    QList<HomeMessageModel> messages;
    const auto awaited = resultOf(m_repo.getMessageRequest({}, [&](const QList<HomeMessageModel> &m) { messages = m; }));
    QCOMPARE(messages.size(), 2);
    QVERIFY(!messages.first().isRead && !messages.last().isRead);
    // Three steps: the task finished, it returned a list, and the list has the same two messages
    // the callback got.
    QVERIFY(awaited && *awaited && (*awaited)->size() == 2);

    const auto partners = resultOf(m_repo.getPatren({}, {}));
    QVERIFY(partners && *partners && (*partners)->size() == 2);

    QVERIFY(finished(m_repo.feedbackRequest("Others", "It works", "me@x.example", {})));
    QCOMPARE(last(QStringLiteral("/api/feedback")).formNames(), QStringList({"name", "content", "email"}));

    QString ip;
    QVERIFY(finished(m_repo.checkIpRequest({}, false, [&](const QString &i) { ip = i; })));
    QCOMPARE(ip, QStringLiteral("203.0.113.7"));
    // Covers the whole test: the refused popup request above, with code -1, must not have shown an
    // error toast either.
    QCOMPARE(m_errors, 0);
}

void TstRepository::lineEndpoints()
{
    // Both the account name put into the query and the pwd field come from the stored login, so it
    // must be saved before the query is built.
    config::saveLoginModel(m_fake.accountLogin());
    m_fake.setExit(QStringLiteral("127.0.0.1"), 1081);
    LineListQuery query;
    query.user = RequestRepository::scrambledAccountName();
    query.country = QStringLiteral("US");
    query.state = QStringLiteral("WA");
    query.num = 3;
    QList<LineModel> lines;
    const auto awaited =
        resultOf(m_repo.SgetLineListRequest(query, {}, false, [&](const QList<LineModel> &l) { lines = l; }));
    const ReceivedRequest r = last(QStringLiteral("/i/get_line_list"));
    // The query sets just the user, country, state and number, yet all ten fields are sent, in
    // this order. An unset filter does not drop its field.
    QCOMPARE(r.formNames(), QStringList({"user", "pwd", "country", "state", "city", "isp", "postal", "startip", "endip",
                                         "num"}));
    QCOMPARE(r.field("pwd"), config::getLoginModel()->info->pwd); // as stored, still scrambled
    QCOMPARE(CryptoUtils::tavrinDecrypto(r.field("pwd")), m_fake.password());
    QCOMPARE(r.field("num"), QStringLiteral("3"));
    QCOMPARE(lines.size(), 3);
    for (const LineModel &l : lines) {
        QCOMPARE(l.state, QStringLiteral("WA"));
        QCOMPARE(CryptoUtils::tavrinDecrypto(l.server), QStringLiteral("127.0.0.1:1081"));
    }
    QVERIFY(awaited && *awaited && (*awaited)->size() == 3);

    QList<TodayListModel> today;
    QVERIFY(finished(m_repo.SgetTodayListRequest(query.user, {}, false,
                                                 [&](const QList<TodayListModel> &t) { today = t; }, 3)));
    // The last argument of the call, 3, goes out as the type field.
    QCOMPARE(last(QStringLiteral("/api/get_today_info")).formNames(), QStringList({"username", "type"}));
    QCOMPARE(last(QStringLiteral("/api/get_today_info")).field("type"), QStringLiteral("3"));
    QCOMPARE(today.size(), 1);
    QCOMPARE(today.first().status, std::optional<QString>("Offline"));

    QVERIFY(finished(m_repo.MianAddTodayListRequest(lines[0].ip, lines[0].sn, lines[0].server, "US", "WA", "Seattle",
                                                    "sid")));
    const ReceivedRequest added = last(QStringLiteral("/api/add_today_list"));
    QCOMPARE(added.formNames(), QStringList({"ip", "sn", "server", "country", "state", "city", "sessionId", "ttype"}));
    // The line holds its sn scrambled, but the service is sent the plain one. That differs from
    // pwd above, which is sent as stored.
    QCOMPARE(added.field("sn"), CryptoUtils::tavrinDecrypto(lines[0].sn));
    // The caller passes no such value: the repository adds ttype itself.
    QCOMPARE(added.field("ttype"), QStringLiteral("3"));

    // Two calls, because the latency has to be in its range of 30 to 98 on a repeated request too.
    // A text that is no number would read as 0 and fail the lower bound.
    QList<StaticIPModel> first, second;
    QVERIFY(finished(m_repo.getStaticLineRequest(false, [&](const QList<StaticIPModel> &s) { first = s; })));
    QVERIFY(finished(m_repo.getStaticLineRequest(false, [&](const QList<StaticIPModel> &s) { second = s; })));
    QCOMPARE(first.size(), 2);
    for (const auto &list : {first, second})
        for (const StaticIPModel &ip : list)
            QVERIFY(ip.latency.toInt() >= 30 && ip.latency.toInt() <= 98);

    bool stored = false;
    // The callback gets no list. It tells that the countries were stored, so they are read back
    // from local storage.
    QVERIFY(finished(m_repo.getCountryListRequest([&] { stored = true; })));
    QVERIFY(stored);
    const auto countries = local_storage::getAreaJsonList();
    QVERIFY(countries && countries->size() == 4);

    // Null until the callback runs, so is_object() below also proves that it ran.
    Json refund;
    QVERIFY(finished(m_repo.returnIpRequest("198.51.100.10", "sn", {}, [&](const Json &p) { refund = p; })));
    QCOMPARE(last(QStringLiteral("/api/return_ip")).formNames(), QStringList({"ip", "sn"}));
    QVERIFY(refund.is_object());
}

void TstRepository::favouriteEndpoints()
{
    config::saveLoginModel(m_fake.accountLogin());
    const QString user = RequestRepository::scrambledAccountName();
    // The list starts with one blank entry, so finding it empty afterwards shows that the callback
    // ran and replaced it.
    QList<FavoriteListModel> favourites{FavoriteListModel()};
    QVERIFY(finished(m_repo.getCollectListRequest(user, {}, false,
                                                  [&](const QList<FavoriteListModel> &f) { favourites = f; })));
    QVERIFY(favourites.isEmpty());

    QVERIFY(finished(m_repo.addCollectRequest("198.51.100.11", "sn", {})));
    QCOMPARE(last(QStringLiteral("/api/add_collect_ip")).formNames(), QStringList({"ip", "sn"}));
    QVERIFY(finished(m_repo.addCollectRemarkRequest("198.51.100.11", "office", "sn", {})));
    QCOMPARE(last(QStringLiteral("/api/update_collect_ip")).formNames(), QStringList({"ip", "remark", "sn"}));
    // The fake remembers what was added, so this reads back the effect of the two calls above: one
    // favourite, with the remark given second.
    QVERIFY(finished(m_repo.getCollectListRequest(user, {}, false,
                                                  [&](const QList<FavoriteListModel> &f) { favourites = f; })));
    QCOMPARE(favourites.size(), 1);
    QCOMPARE(favourites.first().remark, std::optional<QString>("office"));
    QCOMPARE(favourites.first().type, 0);

    QVERIFY(finished(m_repo.delCollectRequest("198.51.100.11", "sn", {})));
    QCOMPARE(last(QStringLiteral("/api/del_collect_ip")).formNames(), QStringList({"ip", "sn"}));

    // A failing remark save: the indicator goes and the service's message
    // shows as the error toast.
    FeedbackOverlay::instance().dismiss();
    m_fake.setReply(QStringLiteral("/api/update_collect_ip"), FakeReply::envelope(9, "no"));
    // The answer is code 9 with the text "no". The toast below must show that text and not one of
    // the client's own.
    QVERIFY(finished(m_repo.addCollectRemarkRequest("198.51.100.11", "x", "sn", {})));
    QVERIFY(!FeedbackOverlay::instance().loading());
    QCOMPARE(m_errors, 1);
    QCOMPARE(FeedbackOverlay::instance().text(), QStringLiteral("no"));
}

void TstRepository::specialReplies()
{
    // Code 0 without payload: an empty list, not a failure.
    m_fake.setReply(QStringLiteral("/api/get_today_info"), FakeReply::envelope(0, "ok"));
    m_fake.setReply(QStringLiteral("/api/fetch_collect_ips"), FakeReply::envelope(0, "ok"));
    // Counts the callbacks that were given an empty list. A call that ended in failure, or a list
    // with entries, would leave the sum below 2.
    int lists = 0;
    QVERIFY(finished(m_repo.SgetTodayListRequest("u", {}, false, [&](const QList<TodayListModel> &t) {
        lists += t.isEmpty();
    }, 0)));
    QVERIFY(finished(m_repo.getCollectListRequest("u", {}, false, [&](const QList<FavoriteListModel> &f) {
        lists += f.isEmpty();
    })));
    QCOMPARE(lists, 2);

    // Gift code answered with code 1: success, no toast.
    m_fake.setReply(QStringLiteral("/user/exchange_ent_cdk_to_ip"), FakeReply::envelope(1, "used"));
    bool exchanged = false;
    QVERIFY(finished(m_repo.exchangeCdkRequest("X", [&] { exchanged = true; })));
    QVERIFY(exchanged);

    // A failing ISP list is silent and keeps the stored cache.
    local_storage::saveIspJson(Json{{"US", Json::array({{{"code", "AS1"}, {"name", "One"}}})}});
    m_fake.setReply(QStringLiteral("/i/get_asn_list"), FakeReply::envelope(5, "down"));
    bool got = false;
    QVERIFY(finished(m_repo.getIspListRequest([&](const IspListReply &) { got = true; })));
    QVERIFY(!got);
    // The list was saved just before the failing request, so it can only be there now if the
    // failure did not clear it.
    QVERIFY(local_storage::getIspJsonMap().has_value());

    // A login reply that is no login is a failure, never a success.
    m_fake.setReply(QStringLiteral("/api/login"), FakeReply::ok(Json::array()));
    int code = 0;
    QVERIFY(finished(m_repo.login("a", "b", [&](int c, const QString &) { code = c; }, {})));
    // The envelope itself was good, with code 0. It is the payload, a list where a login is
    // expected, that turns the reply into failure 1000.
    QCOMPARE(code, 1000);
    // One toast for the whole test so far, from the login. The gift code and the ISP list before
    // it must have added none.
    QCOMPARE(m_errors, 1);

    // A refused public-IP check without an address shows its own message,
    // and nothing more.
    m_errors = 0;
    m_fake.setReply(QStringLiteral("/api/check_ip"), FakeReply::envelope(-1, "IP check refused"));
    QString ip;
    // A failure callback is passed, though it does nothing, so the single toast is the one shown
    // for the refusal itself.
    QVERIFY(finished(m_repo.checkIpRequest([](int, const QString &) {}, false, [&](const QString &i) { ip = i; })));
    QCOMPARE(m_errors, 1);
    QCOMPARE(FeedbackOverlay::instance().text(), QStringLiteral("IP check refused"));
    QVERIFY(ip.isEmpty());
}

void TstRepository::noLoginSendsEmptyAccount()
{
    LineListQuery query;
    query.user = RequestRepository::scrambledAccountName();
    // With no login the name is an empty text that is still scrambled: it is recognised as
    // scrambled and unscrambles to nothing.
    QCOMPARE(CryptoUtils::tavrinDecrypto(query.user), QString());
    QVERIFY(CryptoUtils::isScrambled(query.user));
    QVERIFY(finished(m_repo.SgetLineListRequest(query, {}, false, {})));
    // The password, unlike the name, is sent as a plain empty field when there is no login.
    QCOMPARE(last(QStringLiteral("/i/get_line_list")).field("pwd"), QString());
    QVERIFY(finished(m_repo.getIpsNumberRequest({}, false, {})));
    const ReceivedRequest balance = last(QStringLiteral("/api/get_ip_balance"));
    // The field is sent even without a session, with an empty value, so the service sees the same
    // form in both cases.
    QCOMPARE(balance.formNames(), QStringList({"session-id"}));
    QCOMPARE(balance.field("session-id"), QString());
}

void TstRepository::ispListIsMatchedInTheBackground()
{
    std::optional<IspListReply> reply;
    QVERIFY(finished(m_repo.getIspListRequest([&](const IspListReply &r) { reply = r; })));
    QVERIFY(reply);
    QVERIFY(reply->ansList.size() > 300);
    Json matched;
    bool done = false;
    // The matching result comes through a continuation, so the test has to keep the event loop
    // running until done is set.
    public_methods::getDataByIsolate(reply->ispMap, reply->ansList).then([&](const Json &m) {
        matched = m;
        done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(matched["US"].size(), 3u); // the private AS64512 has no name and is dropped
    QCOMPARE(matched["US"][0]["name"].get<std::string>(), std::string("Comcast Cable Communications"));
    for (const auto &[country, isps] : matched.items())
        for (const Json &isp : isps)
            QVERIFY2(isp.contains("name"), country.c_str());
}

void TstRepository::loginValuesThatEndAHeaderLineAreRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("accepted");
    // One row for each pairing of a field with a shared header value, so both fields are held to
    // the same rules.
    for (const char *field : {"session_id", "username"})
        for (const qev::test::HeaderValueCase &c : qev::test::headerValueCases())
            QTest::addRow("%s, %s", field, c.name) << QString::fromLatin1(field) << c.value << c.accepted;
}

void TstRepository::loginValuesThatEndAHeaderLineAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);
    const QString text = QString::fromUtf8(value);
    // Starts from a login that works and changes one value, so the outcome of a row depends on
    // that value alone.
    LoginModel given = m_fake.accountLogin();
    if (field == u"session_id")
        given.session_id = text;
    else
        given.info->username = text;

    // Each way a login comes back from the service.
    m_fake.setReply(QStringLiteral("/api/login"), FakeReply::ok(given.toJson()));
    m_fake.setReply(QStringLiteral("/api/register"), FakeReply::ok(given.toJson()));
    m_fake.setReply(QStringLiteral("/api/google_login_status"), FakeReply::ok(given.toJson()));
    // The capture must begin before the first request, since the number of refusal lines is
    // counted over all three calls.
    const qev::test::ConsoleLines console;
    std::optional<LoginModel> login;
    int code = 0;
    const auto fail = [&](int c, const QString &) { code = c; };
    const auto take = [&](const LoginModel &m) { login = m; };
    QVERIFY(finished(m_repo.login(m_fake.username(), m_fake.password(), fail, take)));
    QCOMPARE(login.has_value(), accepted);
    QCOMPARE(code, accepted ? 0 : 1000);
    // Emptied before each further call. Otherwise the login accepted by the call before would
    // stand in for the next one.
    login.reset();
    QVERIFY(finished(m_repo.userRegister(QStringLiteral("a@b.example"), QStringLiteral("pw"), QStringLiteral("1"),
                                         QStringLiteral("c"), take)));
    // This call takes no failure callback, so a refusal shows here only by the missing login.
    QCOMPARE(login.has_value(), accepted);
    login.reset();
    code = 0;
    QVERIFY(finished(m_repo.cheakGoogleLogingRequest(QStringLiteral("device"), fail, take)));
    QCOMPARE(login.has_value(), accepted);
    QCOMPARE(code, accepted ? 0 : 1000);
    if (accepted) {
        // An accepted value must come through unchanged, not trimmed or cleaned. The checks after
        // this block are for refused values.
        QCOMPARE(field == u"session_id" ? *login->session_id : login->info->username, text);
        return;
    }
    // The console names the field, never its text; the user sees the
    // failure of a bad reply.
    // The logger writes its lines on its own turn.
    QTRY_COMPARE(console.containing(QStringLiteral("login reply refused")).size(), 3);
    QVERIFY(console.containing(field).size() >= 3);
    QVERIFY(console.containing(QStringLiteral("X-Injected")).isEmpty());
    QVERIFY(m_errors >= 2);

    // A login stored before such values were refused: the value stays out
    // of the client's request headers.
    config::saveLoginModel(given);
    // The request itself must still go out and finish: only the value is dropped.
    QVERIFY(finished(m_repo.configRequest({}, {})));
    const ReceivedRequest r = last(QStringLiteral("/api/config"));
    // Names are searched as well as values, because a value with a line end in it could arrive as
    // a header of its own.
    for (const auto &[name, headerValue] : r.headers)
        QVERIFY2(!headerValue.contains("X-Injected") && !name.contains("X-Injected"), name.constData());
    QTRY_VERIFY(!console.containing(QStringLiteral("left out")).isEmpty());
    QVERIFY(console.containing(QStringLiteral("X-Injected")).isEmpty());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// file has to be included after it.
QEV_TEST_MAIN(TstRepository)
#include "tst_repository.moc"
