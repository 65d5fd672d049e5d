// The transport and the reply envelope over real HTTP against the fake
// service.
#include "fake_service.h"
#include "test_env.h"

#include "common/macro.h"
#include "http/request.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoroTask>

using Json = nlohmann::ordered_json;
using qev::test::FakeReply;
using qev::test::FakeService;

namespace {
// What one envelope call did.
struct Outcome
{
    int successes = 0;
    // Stays null if the success callback never runs, which the data rows write as "null".
    Json payload;
    int failures = 0;
    int failCode = 0;
    QString failMsg;
    // What the task returned. It can differ from the payload: some codes give the callback a
    // payload and the caller of the task null.
    Json result;
    // Still false after call() if the task did not end in time, so check it before trusting the
    // rest.
    bool done = false;
};

// Runs Request::post to completion and records the callbacks and the result.
Outcome call(const QString &base, const QString &path, bool withFail = true, FormParams form = {})
{
    Outcome out;
    Request::Fail fail;
    // Left empty on request, because Request::post treats a caller without a failure callback
    // differently: a refusal then shows no toast.
    if (withFail)
        fail = [&out](int code, const QString &msg) {
            ++out.failures;
            out.failCode = code;
            out.failMsg = msg;
        };
    auto task = Request::post(
        path, form, base,
        [&out](const Json &payload) {
            ++out.successes;
            out.payload = payload;
        },
        fail);
    // The callbacks and the task's end are recorded separately, so a reply that calls neither
    // callback can still be told from one that never came.
    task.then([&out](const Json &result) {
        out.result = result;
        out.done = true;
    });
    (void)QTest::qWaitFor([&out] { return out.done; }, qev::test::scaled(10000));
    return out;
}
} // namespace

// Lets a FakeReply travel in a QVariant, which test data columns and QFETCH need.
Q_DECLARE_METATYPE(FakeReply)

class TstRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void envelopeCases_data();
    void envelopeCases();
    void formIsPercentEncodedInOrder();
    void everyStatusIsAReply();
    void clientFailures_data();
    void clientFailures();
    void cancelGives1005();
    void timeoutRepeatsAreBounded();
    void failureRepeatsLeaveRefusalsAlone_data();
    void failureRepeatsLeaveRefusalsAlone();
    void failuresLeaveOneConsoleLine_data();
    void failuresLeaveOneConsoleLine();

private:
    FakeService m_fake;
    // Records each toast the shared overlay displays, with its kind as the first argument. It is
    // cleared before every test and data row.
    QSignalSpy *m_toasts = nullptr;
};

void TstRequest::initTestCase()
{
    QVERIFY(m_fake.listen());
    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
    m_toasts = new QSignalSpy(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed);
}

void TstRequest::init()
{
    m_fake.resetReplies();
    m_fake.clearReceived();
    m_toasts->clear();
    // Some tests below shorten the time-out in the settings. Removing the key keeps that from
    // reaching the next test.
    QSettings().remove(QLatin1String(Macro::kRequestTimeoutKey));
}

void TstRequest::envelopeCases_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("withFail");
    QTest::addColumn<int>("successes");
    QTest::addColumn<QString>("payload"); // as JSON text
    QTest::addColumn<int>("failCode");    // 0: no failure callback
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("errorToasts");

    const Json list = Json::array({1, 2});
    const Json obj = {{"ip", "8.8.8.8"}};
    QTest::newRow("0 list ret_data") << "/api/any" << FakeReply::ok(list) << true << 1 << "[1,2]" << 0 << "[1,2]" << 0;
    QTest::newRow("0 object data") << "/api/any" << FakeReply::ok(obj, "data") << true << 1 << R"({"ip":"8.8.8.8"})" << 0
                                   << R"({"ip":"8.8.8.8"})" << 0;
    // ret_data wins over data; data serves only when ret_data is missing or null.
    QTest::newRow("0 both payloads") << "/api/any"
                                     << FakeReply::raw(R"({"code":0,"msg":"","data":[9],"ret_data":[1,2]})")
                                     << true << 1 << "[1,2]" << 0 << "[1,2]" << 0;
    QTest::newRow("0 ret_data null beside data")
        << "/api/any" << FakeReply::raw(R"({"code":0,"msg":"","ret_data":null,"data":[9]})") << true << 1 << "[9]" << 0
        << "[9]" << 0;
    // Code 0 is a success even with nothing in it: the callback runs once and gets null.
    QTest::newRow("0 no payload") << "/api/any" << FakeReply::envelope(0, "ok") << true << 1 << "null" << 0 << "null" << 0;
    // The callback gets the payload while the task returns null. Code callers that await the
    // result cannot tell this status from a failure.
    QTest::newRow("google status 1") << "/api/google_login_status" << FakeReply::envelope(1, "", obj) << true << 1
                                     << R"({"ip":"8.8.8.8"})" << 0 << "null" << 0;
    QTest::newRow("google status -1 silent") << "/api/google_login_status" << FakeReply::envelope(-1, "wait") << true
                                             << 0 << "null" << 0 << "null" << 0;
    // The reply does carry an object, but codes 2 and 3 mean there is no update here, so the
    // success callback is given null in its place.
    QTest::newRow("update 2") << "/api/check_update" << FakeReply::envelope(2, "none", obj) << true << 1 << "null" << 0
                              << "null" << 0;
    QTest::newRow("update 3") << "/api/check_update" << FakeReply::envelope(3, "none", obj) << true << 1 << "null" << 0
                              << "null" << 0;
    QTest::newRow("update 1") << "/api/check_update" << FakeReply::envelope(1, "new", obj) << true << 1
                              << R"({"ip":"8.8.8.8"})" << 0 << "null" << 0;
    QTest::newRow("update 5 fails") << "/api/check_update" << FakeReply::envelope(5, "bad") << true << 0 << "null" << 5
                                    << "null" << 1;
    // The one case that is both: a success with its payload, and an error toast with the service's
    // message.
    QTest::newRow("check ip -1") << "/api/check_ip" << FakeReply::envelope(-1, "refused", obj) << true << 1
                                 << R"({"ip":"8.8.8.8"})" << 0 << R"({"ip":"8.8.8.8"})" << 1;
    QTest::newRow("flow -1 silent") << "/api/get_flow_balance" << FakeReply::envelope(-1, "none") << true << 0 << "null"
                                    << 0 << "null" << 0;
    QTest::newRow("advert -1") << "/api/advert" << FakeReply::envelope(-1, "none") << true << 1 << "null" << 0 << "null"
                               << 0;
    // Ends without either callback and without a toast. The task still finishes, with null.
    QTest::newRow("logout 1 silent") << "/api/logout" << FakeReply::envelope(1, "bye") << true << 0 << "null" << 0
                                     << "null" << 0;
    QTest::newRow("cdk 1") << "/user/exchange_ent_cdk_to_ip" << FakeReply::envelope(1, "") << true << 1 << "null" << 0
                           << "null" << 0;
    QTest::newRow("code 5 with fail") << "/api/any" << FakeReply::envelope(5, "Server says no") << true << 0 << "null"
                                      << 5 << "null" << 1;
    // The same refusal as in the row above, but without a failure callback nothing is shown.
    QTest::newRow("code 5 without fail") << "/api/any" << FakeReply::envelope(5, "Server says no") << false << 0
                                         << "null" << 0 << "null" << 0;
    QTest::newRow("not json") << "/api/any" << FakeReply::raw("<html>oops</html>") << true << 0 << "null" << 1000
                              << "null" << 1;
    QTest::newRow("empty body") << "/api/any" << FakeReply::raw("") << true << 0 << "null" << 1000 << "null" << 1;
    // Valid JSON is not enough: a body that is no object counts as a broken reply, with code 1000.
    QTest::newRow("json list body") << "/api/any" << FakeReply::raw("[1]", 200, "application/json") << true << 0
                                    << "null" << 1000 << "null" << 1;
    // The code is the text "0" and not the number, so it is not taken for a success.
    QTest::newRow("code not integer") << "/api/any" << FakeReply::raw(R"({"code":"0","msg":"x"})") << true << 0
                                      << "null" << 1000 << "null" << 1;
}

void TstRequest::envelopeCases()
{
    QFETCH(QString, path);
    QFETCH(FakeReply, reply);
    QFETCH(bool, withFail);
    QFETCH(int, successes);
    QFETCH(QString, payload);
    QFETCH(int, failCode);
    QFETCH(QString, result);
    QFETCH(int, errorToasts);

    m_fake.setReply(path, reply);
    const Outcome out = call(m_fake.baseUrl(), path, withFail);
    QVERIFY(out.done);
    QCOMPARE(out.successes, successes);
    // Both sides are compared as JSON text, so a callback that did not run, with its payload still
    // null, matches the rows that say "null".
    QCOMPARE(QString::fromStdString(out.payload.dump()), payload);
    QCOMPARE(out.failures, failCode ? 1 : 0);
    QCOMPARE(out.failCode, failCode);
    QCOMPARE(QString::fromStdString(out.result.dump()), result);
    int errors = 0;
    // Other kinds of overlay may be displayed during a request, so the errors are picked out by
    // their first argument.
    for (const auto &args : *m_toasts)
        errors += args.at(0).value<FeedbackOverlay::Kind>() == FeedbackOverlay::Error;
    QCOMPARE(errors, errorToasts);
    if (failCode == 1000)
        QCOMPARE(out.failMsg, QStringLiteral("Network exception, please check your network!"));
    // A row with a toast but no failure code is the refused IP check, whose message is "refused".
    // In the other rows the toast repeats the text given to the failure callback.
    if (errorToasts)
        QCOMPARE(FeedbackOverlay::instance().text(), failCode ? out.failMsg : QStringLiteral("refused"));
}

void TstRequest::formIsPercentEncodedInOrder()
{
    m_fake.setReply(QStringLiteral("/api/form"), FakeReply::ok(nullptr));
    const FormParams form = {{"user", "ab+/=&c d"}, {"pwd", ""}, {"num", "100"}, {"k&=", "é"}};
    // Names and values are both encoded, as UTF-8 bytes: a space becomes %20 and not a plus sign,
    // é becomes %C3%A9, and the name k&= becomes k%26%3D. An empty value keeps its name, as in
    // pwd=.
    QCOMPARE(HttpRequest::encodeForm(form), QByteArray("user=ab%2B%2F%3D%26c%20d&pwd=&num=100&k%26%3D=%C3%A9"));
    call(m_fake.baseUrl(), QStringLiteral("/api/form"), true, form);
    const auto got = m_fake.received(QStringLiteral("/api/form"));
    QCOMPARE(got.size(), 1);
    // The fake decodes the body back to the same pairs in the same order.
    QCOMPARE(got.first().form, form);
    QCOMPARE(got.first().method, QByteArray("POST"));
    QCOMPARE(got.first().header("content-type"), QStringLiteral("application/x-www-form-urlencoded"));
}

void TstRequest::everyStatusIsAReply()
{
    m_fake.setReply(QStringLiteral("/api/e500"),
                    FakeReply::raw(R"({"code":7,"msg":"internal"})", 500, "application/json"));
    const Outcome out = call(m_fake.baseUrl(), QStringLiteral("/api/e500"));
    // The code from the envelope, 7, wins over the HTTP status 500, so the reply is not reported
    // as a network failure.
    QCOMPARE(out.failCode, 7);
    QCOMPARE(out.failMsg, QStringLiteral("internal"));
}

void TstRequest::clientFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::newRow("closed port") << "closed" << 9999 << "Unknown exception";
    QTest::newRow("never answers") << "hang" << 1004 << "Connection timed out!";
    QTest::newRow("silent server") << "accept-only" << 1004 << "Connection timed out!";
    // A send time-out: the server takes the connection but no more bytes.
    QTest::newRow("stalled upload") << "stalled upload" << 9999 << "Unknown exception";
}

void TstRequest::clientFailures()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, msg);
    // In milliseconds: short, so that the rows which wait for a time-out end soon.
    QSettings().setValue(QLatin1String(Macro::kRequestTimeoutKey), 300);
    QString base = m_fake.baseUrl();
    QTcpServer silent; // accepts connections and never reads or writes
    QTcpSocket closed; // holds a port without listening: connections are refused
    FormParams form;
    if (kind == u"closed") {
        // Port 0 lets the system choose a free port. Keeping it bound stops another program from
        // listening there while the test runs.
        QVERIFY(closed.bind(QHostAddress::LocalHost, 0));
        base = QStringLiteral("http://127.0.0.1:%1").arg(closed.localPort());
    } else if (kind == u"hang") {
        m_fake.setReply(QStringLiteral("/api/slow"), FakeReply::hang());
    } else {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        base = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    }
    if (kind == u"stalled upload") {
        // Nothing takes the connection from the system, which stops taking
        // bytes once its buffers are full: far before 32 MB.
        silent.pauseAccepting();
        // The letter a needs no percent encoding, so the body is about as long as the text: 32 *
        // 1024 * 1024 = 33554432 bytes.
        form = {{QStringLiteral("blob"), QString(32 * 1024 * 1024, u'a')}};
    }
    const Outcome out = call(base, QStringLiteral("/api/slow"), true, form);
    QCOMPARE(out.successes, 0);
    QCOMPARE(out.failCode, code);
    QCOMPARE(out.failMsg, msg);
    // Whatever the cause, the user sees one toast and no more.
    QCOMPARE(m_toasts->count(), 1);
}

void TstRequest::cancelGives1005()
{
    m_fake.setReply(QStringLiteral("/api/slow"), FakeReply::hang());
    Outcome out;
    bool done = false;
    Request::post(QStringLiteral("/api/slow"), {}, m_fake.baseUrl(), {},
                  [&](int code, const QString &msg) {
                      out.failCode = code;
                      out.failMsg = msg;
                  })
        .then([&](const Json &) { done = true; });
    // Waits until the request has reached the fake, so that the cancel below meets one that is
    // under way.
    QTRY_COMPARE(m_fake.received(QStringLiteral("/api/slow")).size(), 1);
    HttpRequest::cancelAll();
    QTRY_VERIFY(done);
    QCOMPARE(out.failCode, 1005);
    QCOMPARE(out.failMsg, QStringLiteral("cancel the request"));
}

void TstRequest::timeoutRepeatsAreBounded()
{
    QSettings().setValue(QLatin1String(Macro::kRequestTimeoutKey), 200);
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    m_fake.setHandler(QStringLiteral("/api/config"), [&](const qev::test::ReceivedRequest &) {
        arrivals << clock.elapsed();
        // The first three requests are left hanging and the fourth is answered: the count is
        // raised before it is compared with 3.
        return ++calls <= 3 ? FakeReply::hang() : FakeReply::ok(Json{{"flush_today", 60}});
    });

    // Three time-outs, then an answer: the caller sees only the success.
    Outcome out;
    bool done = false;
    Request::postRepeating(
        QStringLiteral("/api/config"), {{"a", "1"}}, m_fake.baseUrl(),
        [&](const Json &payload) {
            ++out.successes;
            out.payload = payload;
        },
        [&](int code, const QString &) { out.failCode = code; }, true)
        .then([&](const Json &) { done = true; });
    // The waits add up to about 7.6 seconds, three time-outs of 0.2 and pauses of 1, 2 and 4, so
    // 15 leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QCOMPARE(out.successes, 1);
    QCOMPARE(out.failCode, 0);
    QCOMPARE(arrivals.size(), 4);
    // Pauses of 1, 2 and 4 seconds after each time-out.  The pause is a
    // coarse timer, which Qt may fire up to 5% early; the time-out before it
    // adds to the gap and is left out of the bound.
    for (int i = 1; i < 4; ++i) {
        // The shift gives 1000, 2000 and 4000 for i = 1, 2 and 3, so the gaps must be at least
        // 950, 1900 and 3800 ms.
        const qint64 pauseMs = 1000 << (i - 1);
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= pauseMs * 95 / 100,
                 qPrintable(QStringLiteral("%1 ms after a pause of %2 ms")
                                .arg(arrivals[i] - arrivals[i - 1])
                                .arg(pauseMs)));
    }
    // Each repeat has to send the same form as the first request.
    for (const auto &r : m_fake.received(QStringLiteral("/api/config")))
        QCOMPARE(r.field(QStringLiteral("a")), QStringLiteral("1"));
    QVERIFY(!FeedbackOverlay::instance().loading());

    // Always timing out: one failure and one toast after the last repeat.
    m_fake.setReply(QStringLiteral("/api/config"), FakeReply::hang());
    m_toasts->clear();
    calls = 0;
    int failures = 0;
    done = false;
    m_fake.clearReceived();
    Request::postRepeating(QStringLiteral("/api/config"), {}, m_fake.baseUrl(), {},
                           [&](int code, const QString &) { failures += code == 1004; })
        .then([&](const Json &) { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    QCOMPARE(failures, 1);
    // One request and three repeats, after which the time-out is handed to the caller.
    QCOMPARE(m_fake.received(QStringLiteral("/api/config")).size(), 4);
    QCOMPARE(m_toasts->count(), 1);
}

void TstRequest::failureRepeatsLeaveRefusalsAlone_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("failCode");
    // A page that is no envelope is repeated once, so the fake sees 2 requests before the failure
    // is reported.
    QTest::newRow("broken page") << FakeReply::raw("<html>502</html>", 502, "text/html") << 2 << 1000;
    QTest::newRow("refusal") << FakeReply::envelope(1, "Incorrect account or password") << 1 << 1;
    // The status is 500, but the body is a readable envelope. That makes it the service's answer,
    // and it is not asked again.
    QTest::newRow("refusal as a server error") << FakeReply::raw(R"({"code":7,"msg":"internal"})", 500, "application/json")
                                               << 1 << 7;
}

void TstRequest::failureRepeatsLeaveRefusalsAlone()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, requests);
    QFETCH(int, failCode);
    m_fake.setReply(QStringLiteral("/api/login"), reply);
    int code = 0;
    int failures = 0;
    bool done = false;
    Request::postRepeating(QStringLiteral("/api/login"), {}, m_fake.baseUrl(), {},
                           [&](int c, const QString &) {
                               code = c;
                               ++failures;
                           },
                           false, 1, Request::Repeat::Failures)
        .then([&](const Json &) { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(m_fake.received(QStringLiteral("/api/login")).size(), requests);
    // A failure that is followed by a repeat is not reported: the caller hears of the last one
    // alone.
    QCOMPARE(failures, 1);
    QCOMPARE(code, failCode);
    QCOMPARE(m_toasts->count(), 1);
}

void TstRequest::failuresLeaveOneConsoleLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withFail");
    QTest::addColumn<QString>("line"); // what the line says after the path
    QTest::newRow("refusal") << "refusal" << true << "code 5, Server says no";
    // The user is shown nothing in this case, but the console line must be there all the same.
    QTest::newRow("refusal of a silent caller") << "refusal" << false << "code 5, Server says no";
    QTest::newRow("broken reply") << "broken" << true << "code 1000, Network exception, please check your network!";
    QTest::newRow("server not reachable") << "closed" << true << "code 9999, Unknown exception";
    QTest::newRow("check ip refused") << "check ip" << true << "code -1, IP check refused";
}

void TstRequest::failuresLeaveOneConsoleLine()
{
    QFETCH(QString, kind);
    QFETCH(bool, withFail);
    QFETCH(QString, line);
    const QString path = kind == u"check ip" ? QStringLiteral("/api/check_ip") : QStringLiteral("/api/login");
    QString base = m_fake.baseUrl();
    QTcpSocket closed; // holds a port without listening
    // The row for the closed port sets no reply, since its request never gets to the fake.
    if (kind == u"refusal")
        m_fake.setReply(path, FakeReply::envelope(5, "Server says no"));
    else if (kind == u"broken")
        m_fake.setReply(path, FakeReply::raw("<html>oops</html>", 502, "text/html"));
    else if (kind == u"check ip")
        m_fake.setReply(path, FakeReply::envelope(-1, "IP check refused"));
    if (kind == u"closed") {
        QVERIFY(closed.bind(QHostAddress::LocalHost, 0));
        base = QStringLiteral("http://127.0.0.1:%1").arg(closed.localPort());
    }

    // Lines the previous row (or test) queued to the logger are printed
    // before the capture begins, so that they are not counted as this row's.
    QCoreApplication::sendPostedEvents();
    const qev::test::ConsoleLines console;
    // Sample values that the form carries, so that the last loop can look for the password in what
    // was printed.
    const FormParams secrets{{"username", "alice@qev.example"}, {"password", "s3cret-pass"}};
    QVERIFY(call(base, path, withFail, secrets).done);
    QTRY_COMPARE(console.containing(path).size(), 1);
    QTest::qWait(50); // a second line would follow at once
    const QStringList lines = console.containing(path);
    QCOMPARE(lines.size(), 1);
    // The path, a comma and the row's text must stand together, for example "/api/login, code 5,
    // Server says no".
    QVERIFY2(lines.first().contains(path + QStringLiteral(", ") + line), qPrintable(lines.first()));
    // Looks through all the captured lines and not just those with the path, since the password
    // must not be printed anywhere.
    for (const QString &printed : console.lines())
        QVERIFY(!printed.contains(u"s3cret-pass"));
}

QEV_TEST_MAIN(TstRequest)
#include "tst_request.moc"
