// The sanitiser of the two rich-text panes: what it keeps, and hostile HTML
// that must come out without its script, handlers, scripted links and
// pictures from anywhere but the web.
#include "test_env.h"

#include "utils/safe_html.h"

// Both tests are tables. The rows of clean() compare the whole output character by character, so
// they fix how kept markup is written anew (lower-case names, quoted values, closed empty tags) as
// well as what is dropped; a change in the writing alone breaks them. webAddress() tests the rule
// for addresses by itself.
class TstSafeHtml : public QObject
{
    Q_OBJECT

private slots:
    void clean_data();
    void clean();
    void webAddress_data();
    void webAddress();
};

void TstSafeHtml::clean_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("safe");

    // Kept as they are.
    QTest::newRow("plain text") << "Maintenance tonight." << "Maintenance tonight.";
    // All comes back unchanged but <br>, which is written as <br />.
    QTest::newRow("kept tags")
        << "<h3>New</h3><p align=\"center\">Exits in <b>Tokyo</b>, <i>Osaka</i><br>and <em>more</em></p>"
           "<ul><li>one</li></ul><div><span>x</span></div>"
        << "<h3>New</h3><p align=\"center\">Exits in <b>Tokyo</b>, <i>Osaka</i><br />and <em>more</em></p>"
           "<ul><li>one</li></ul><div><span>x</span></div>";
    // The &amp; in the address must come out once: neither bare nor escaped a second time.
    QTest::newRow("web link") << "<a href=\"https://qev.example/a?b=1&amp;c=2\" title=\"T\">see</a>"
                              << "<a href=\"https://qev.example/a?b=1&amp;c=2\" title=\"T\">see</a>";
    QTest::newRow("web picture") << "<img src=\"http://cdn.qev.example/p.png\" width=\"20\" height=30 alt=\"p\">"
                                 << "<img src=\"http://cdn.qev.example/p.png\" width=\"20\" height=\"30\" alt=\"p\" />";
    QTest::newRow("table") << "<table border=\"1\"><tr><td colspan=\"2\">a</td></tr></table>"
                           << "<table border=\"1\"><tr><td colspan=\"2\">a</td></tr></table>";
    QTest::newRow("font colour") << "<font color=\"#ff3b30\">red</font>" << "<font color=\"#ff3b30\">red</font>";
    // The value of align is lowered along with the names of tag and attribute.
    QTest::newRow("upper case") << "<P ALIGN=LEFT>x</P>" << "<p align=\"left\">x</p>";

    // Hostile.
    QTest::newRow("script") << "<p>Hi<script>alert(1)</script></p>" << "<p>Hi</p>";
    QTest::newRow("script in capitals") << "<SCRIPT type=x>alert(1)</SCRIPT >ok" << "ok";
    // Without an end tag the rest of the text counts as script and goes with it.
    QTest::newRow("script never ended") << "a<script>steal()" << "a";
    QTest::newRow("onclick") << "<p onclick=\"steal()\" onmouseover='x'>a</p>" << "<p>a</p>";
    // A link whose address is refused loses the address alone; the tag and its text stay.
    QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">x</a>" << "<a>x</a>";
    // The entities stand for "a" and ":", so the address has to be decoded before its scheme is
    // judged.
    QTest::newRow("encoded javascript link") << "<a href=\"jav&#x61;script&colon;alert(1)\">x</a>" << "<a>x</a>";
    QTest::newRow("link with blanks") << "<a href=\" java\tscript:alert(1)\">x</a>" << "<a>x</a>";
    // Unlike a link, a picture with a refused source is dropped whole, since nothing of it would
    // be left to show.
    QTest::newRow("file picture") << "<img src=\"file:///etc/passwd\">text" << "text";
    QTest::newRow("relative picture") << "<img src=\"/etc/hosts\">" << "";
    QTest::newRow("resource picture") << "<img src=\"qrc:/qt/qml/QevS5Proxy/Main.qml\">" << "";
    QTest::newRow("data picture") << "<img src=\"data:image/png;base64,AAAA\">" << "";
    QTest::newRow("picture with handler") << "<img src=\"https://h.example/p.png\" onerror=\"x()\">"
                                          << "<img src=\"https://h.example/p.png\" />";
    QTest::newRow("style") << "<style>p{color:red}</style><span style=\"background:url(http://x)\">t</span>"
                           << "<span>t</span>";
    // Here the content goes with the tags: f, o and in are gone, and only the text behind the form
    // is left.
    QTest::newRow("frames, objects, forms")
        << "<iframe src=\"https://x.example\">f</iframe><object data=x>o</object><embed src=x>"
           "<form action=\"https://x.example\"><input name=p>in</form>after"
        << "after";
    // The opposite of the row above: a tag that is merely unknown is taken away and its text kept.
    QTest::newRow("unknown tag keeps text") << "<marquee>hi</marquee><meta http-equiv=refresh>" << "hi";
    QTest::newRow("comment") << "a<!-- <script>x</script> -->b" << "ab";
    QTest::newRow("doctype") << "<!DOCTYPE html><html><body>b</body></html>" << "b";
    // A < followed by a blank starts no tag and is escaped as text, while a lone > may stay as it
    // is.
    QTest::newRow("stray brackets") << "1 < 2 and 3 > 2" << "1 &lt; 2 and 3 > 2";
    // The value is no plain colour, so the attribute goes and the font tag stays.
    QTest::newRow("bad colour") << "<font color=\"red;background:url(x)\">r</font>" << "<font>r</font>";
    // The > inside the quotes must not end the tag. The value is kept as text, with its quote and
    // brackets escaped, so no tag can arise from it.
    QTest::newRow("quote in a value") << "<a title='\"><script>x()</script>' href=\"https://a.example\">l</a>"
                                      << "<a title=\"&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\" "
                                         "href=\"https://a.example\">l</a>";
}

void TstSafeHtml::clean()
{
    QFETCH(QString, html);
    QFETCH(QString, safe);
    QCOMPARE(SafeHtml::clean(html), safe);
}

void TstSafeHtml::webAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://qev.example/x" << true;
    // The scheme is compared without regard to case.
    QTest::newRow("http, capitals") << "HTTP://qev.example" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // A web scheme is not enough: the address must name a host, and between the second and third
    // slash there is none.
    QTest::newRow("no host") << "https:///x" << false;
    QTest::newRow("relative") << "/x.png" << false;
    QTest::newRow("empty") << "" << false;
}

void TstSafeHtml::webAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(SafeHtml::isWebAddress(address), web);
}

QEV_TEST_MAIN(TstSafeHtml)
#include "tst_safe_html.moc"
