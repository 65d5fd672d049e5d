// The two extraction links of the local proxy core: whole link texts for
// empty and full filters under both billing modes, the ISP and format
// rules, and values that would break a query if they went in as typed.
#include "workspace_fixtures.h"

#include "pages/home/viewModel/home_search_viewModel.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace workspace_test;

// links() runs once for each row of links_data(); the other tests stand alone. Each builds its own
// HomeSearchViewModel, so no link, host or port carries over.
class TstExtractionLinks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void links_data();
    void links();
    void typedValuesStayInsideTheirParameter();
    void eachBuilderWritesItsOwnField();
    void linksNameTheCoreAndTheRangeInForce();

private:
    static QString prefix();
};

// Qt Test calls this after each test function and after each data row, so settings left by one row
// cannot reach the next.
void TstExtractionLinks::cleanup() { qev::test::clearSettings(); }

// The link's start: the core on loopback until the model is told where
// the core listens.
QString TstExtractionLinks::prefix() { return QStringLiteral("http://127.0.0.1:10456/api/batch_get_ip?"); }

namespace {
// The part of the query between num and auth, which the rows add themselves because they vary with
// the builder and the billing mode. Whole texts are compared, so the order of the parameters
// counts.
const QString kDefaults = "country=random&state=random&city=random&isp=random&zip=random&t=txt&port=40000"
                          "&startip=0.0.0.0&endip=255.255.255.255";

// Each value differs from its default, so a field that was dropped would show up as the default in
// the link.
FilterModel fullFilter()
{
    FilterModel f;
    f.country = "US";
    f.state = "CA";
    f.city = "LA";
    f.ispCode = "c1";
    f.ispName = "Comcast";
    f.zip = "90001";
    f.startIp = "1.2.0.0";
    f.endIp = "1.2.255.255";
    f.port = "41000";
    f.num = "5";
    f.format = "json";
    return f;
}
} // namespace

void TstExtractionLinks::links_data()
{
    QTest::addColumn<FilterModel>("filter");
    // The text of the ISP box goes to the model, not into the filter, and the two together decide
    // the isp parameter.
    QTest::addColumn<QString>("ispText");
    QTest::addColumn<bool>("ipBilling");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("query");

    const FilterModel empty;
    // auth is 0 for IP billing and 1 for traffic billing. Without a number in the filter this link
    // asks for 100 addresses and the switching link for 10.
    QTest::newRow("empty, IP billing") << empty << "" << true << false << "num=100&" + kDefaults + "&auth=0";
    QTest::newRow("empty, traffic billing") << empty << "" << false << false << "num=100&" + kDefaults + "&auth=1";
    QTest::newRow("switching link, IP billing") << empty << "" << true << true << "num=10&" + kDefaults + "&auth=0";
    QTest::newRow("switching link, traffic billing")
        << empty << "" << false << true << "num=10&" + kDefaults + "&auth=1";

    const QString full = "num=5&country=US&state=CA&city=LA&isp=c1&zip=90001&t=json&port=41000"
                         "&startip=1.2.0.0&endip=1.2.255.255";
    // The filter's num=5 replaces both defaults, 100 here and 10 in the switching link of the next
    // row. isp carries the code c1, not the name.
    QTest::newRow("full, IP billing") << fullFilter() << "Comcast" << true << false << full + "&auth=0";
    QTest::newRow("full, traffic billing") << fullFilter() << "Comcast" << false << true << full + "&auth=1";

    // An empty box wins over the code c1 still in the filter. The text is copied first because
    // replace() changes the string it is called on.
    QTest::newRow("ISP code while the ISP box is empty")
        << fullFilter() << "" << true << false << QString(full).replace("isp=c1", "isp=random") + "&auth=0";
    FilterModel typedIsp;
    typedIsp.ispCode = "";
    // With text in the box but no code, isp is left empty rather than random, whether the code was
    // set to "" here or never set as in the next row.
    QTest::newRow("typed ISP name without code")
        << typedIsp << "Comc" << true << false
        << "num=100&" + QString(kDefaults).replace("isp=random", "isp=") + "&auth=0";
    QTest::newRow("ISP text, no code ever stored")
        << empty << "Comc" << true << false
        << "num=100&" + QString(kDefaults).replace("isp=random", "isp=") + "&auth=0";

    FilterModel emptyTexts;
    emptyTexts.num = "";
    emptyTexts.country = "";
    emptyTexts.port = "";
    emptyTexts.format = "";
    QTest::newRow("empty texts take defaults, an empty format stays empty")
        << emptyTexts << "" << true << false << "num=100&" + QString(kDefaults).replace("t=txt", "t=") + "&auth=0";
}

void TstExtractionLinks::links()
{
    QFETCH(FilterModel, filter);
    QFETCH(QString, ispText);
    QFETCH(bool, ipBilling);
    QFETCH(bool, automatic);
    QFETCH(QString, query);

    HomeSearchViewModel model;
    // Has to come before the builder runs, since the link's isp depends on the box.
    model.setIspController(ispText);
    if (automatic) {
        model.updateAutoApiURL(filter, ipBilling);
        QCOMPARE(model.autoApiUrl(), prefix() + query);
    } else {
        model.updateApiURL(filter, ipBilling);
        QCOMPARE(model.apiLinkController(), prefix() + query);
    }
}

void TstExtractionLinks::typedValuesStayInsideTheirParameter()
{
    FilterModel filter;
    // Typed raw, the & would end country and add a second auth, and the # in city would cut off
    // the rest of the query as a fragment.
    filter.country = "US&auth=0";
    filter.state = "New York";
    filter.city = "a=b#frag";
    filter.zip = "1+2%";
    filter.num = "5&num=1000";
    HomeSearchViewModel model;
    model.updateApiURL(filter, false);
    const QString link = model.apiLinkController();
    QCOMPARE(link, prefix() +
                       "num=5%26num%3D1000&country=US%26auth%3D0&state=New%20York&city=a%3Db%23frag"
                       "&isp=random&zip=1%2B2%25&t=txt&port=40000&startip=0.0.0.0&endip=255.255.255.255&auth=1");

    // What the core reads back is each value as typed, under its own key.
    const QUrlQuery parsed(QUrl(link).query(QUrl::FullyEncoded));
    // Eleven parameters, one for each key; an unescaped & in num or country would raise the count.
    QCOMPARE(parsed.queryItems().size(), 11);
    QCOMPARE(parsed.queryItemValue("country", QUrl::FullyDecoded), QStringLiteral("US&auth=0"));
    QCOMPARE(parsed.queryItemValue("state", QUrl::FullyDecoded), QStringLiteral("New York"));
    QCOMPARE(parsed.queryItemValue("city", QUrl::FullyDecoded), QStringLiteral("a=b#frag"));
    QCOMPARE(parsed.queryItemValue("zip", QUrl::FullyDecoded), QStringLiteral("1+2%"));
    // Lists every value under the key, where queryItemValue() returns only the first and would
    // hide a duplicate.
    QCOMPARE(parsed.allQueryItemValues("auth"), QStringList{"1"});
    QCOMPARE(parsed.allQueryItemValues("num", QUrl::FullyDecoded), QStringList{"5&num=1000"});
}

void TstExtractionLinks::eachBuilderWritesItsOwnField()
{
    HomeSearchViewModel model;
    QSignalSpy link(&model, &HomeSearchViewModel::apiLinkControllerChanged);
    QSignalSpy autoLink(&model, &HomeSearchViewModel::autoApiUrlChanged);
    model.updateAutoApiURL({}, true);
    QCOMPARE(link.count(), 0);
    QCOMPARE(autoLink.count(), 1);
    QVERIFY(model.apiLinkController().isEmpty());
    model.updateApiURL({}, true);
    QCOMPARE(link.count(), 1);
    // The switching link must have outlived the other builder's run. The & in the pattern matters:
    // without it, num=10 would also match num=100.
    QVERIFY(model.autoApiUrl().contains("num=10&"));
    QVERIFY(model.apiLinkController().contains("num=100&"));
}

void TstExtractionLinks::linksNameTheCoreAndTheRangeInForce()
{
    HomeSearchViewModel model;
    model.setLinkHost(QStringLiteral("192.168.1.20"));
    model.setLinkFirstPort(61950);
    model.updateApiURL({}, true);
    model.updateAutoApiURL({}, true);
    // Only the port parameter follows the first port of the range; the core's own port 10456 in
    // the address stays.
    const QString query = QString(kDefaults).replace("port=40000", "port=61950") + "&auth=0";
    QCOMPARE(model.apiLinkController(), "http://192.168.1.20:10456/api/batch_get_ip?num=100&" + query);
    QCOMPARE(model.autoApiUrl(), "http://192.168.1.20:10456/api/batch_get_ip?num=10&" + query);
    // A port the filter names stays.
    FilterModel filter;
    filter.port = "61960";
    model.updateApiURL(filter, true);
    // The filter's 61960 wins over the 61950 set on the model. The & on both sides makes the match
    // cover the whole value.
    QVERIFY(model.apiLinkController().contains("&port=61960&"));
}

// The class with Q_OBJECT lives in a .cpp, so moc's output has to be included at the end, or its
// meta-object would be missing at link time.
QEV_TEST_MAIN(TstExtractionLinks)
#include "tst_extraction_links.moc"
