// The fake service's built-in answers: plausible replies of every path of
// the client and resource APIs.
#include "fake_service.h"

#include "test_env.h"

#include "utils/crypto_utils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qev::test {

using Json = nlohmann::ordered_json;

namespace {

// The JSON library takes std::string but not QString, so text passes through here as UTF-8 on its
// way into a reply.
std::string str(const QString &text) { return text.toStdString(); }

struct Place
{
    const char *country, *state, *city, *postal, *isp;
};

// Where the fake's lines are.
const Place kPlaces[] = {
    {"US", "NY", "New York", "10001", "AS7922"},     {"US", "NY", "Buffalo", "14201", "AS7018"},
    {"US", "CA", "Los Angeles", "90001", "AS20115"}, {"US", "CA", "San Jose", "95101", "AS7922"},
    {"US", "WA", "Seattle", "98101", "AS7018"},      {"GB", "ENG", "London", "EC1A", "AS2856"},
    {"GB", "ENG", "Manchester", "M1", "AS5089"},     {"DE", "BE", "Berlin", "10115", "AS3320"},
    {"JP", "13", "Tokyo", "100-0001", "AS2516"},     {"US", "WA", "Spokane", "99201", "AS20115"},
};

// Every place in kPlaces has its country, state and city code here, and a city's code equals its
// name. Keep the two in step: matches() compares the codes a client sends back with the values in
// kPlaces, so a city listed only here would give an empty line list.
Json areaList()
{
    return Json::parse(R"([
      {"code":"US","name":"United States","state_list":[
        {"code":"NY","name":"New York","city_list":[{"code":"New York","name":"New York"},{"code":"Buffalo","name":"Buffalo"}]},
        {"code":"CA","name":"California","city_list":[{"code":"Los Angeles","name":"Los Angeles"},{"code":"San Jose","name":"San Jose"}]},
        {"code":"WA","name":"Washington","city_list":[{"code":"Seattle","name":"Seattle"},{"code":"Spokane","name":"Spokane"}]}]},
      {"code":"GB","name":"United Kingdom","state_list":[
        {"code":"ENG","name":"England","city_list":[{"code":"London","name":"London"},{"code":"Manchester","name":"Manchester"}]}]},
      {"code":"DE","name":"Germany","state_list":[
        {"code":"BE","name":"Berlin","city_list":[{"code":"Berlin","name":"Berlin"}]}]},
      {"code":"JP","name":"Japan","state_list":[
        {"code":"13","name":"Tokyo","city_list":[{"code":"Tokyo","name":"Tokyo"}]}]}
    ])");
}

// The ISPs of each country; AS64512 is a private number no list names.
Json ispMap()
{
    // Codes must equal the isp values of kPlaces for the same country, or filtering by them finds
    // nothing. That is just what AS64512 gives: a choice that is offered but has no lines.
    return Json::parse(R"({
      "US":[{"code":"AS7922"},{"code":"AS7018"},{"code":"AS20115"},{"code":"AS64512"}],
      "GB":[{"code":"AS2856"},{"code":"AS5089"}],
      "DE":[{"code":"AS3320"}],
      "JP":[{"code":"AS2516"}]
    })");
}

// Builds the i-th line from its index alone, apart from the exit and the expiry time. The same
// index gives the same address and place on each call, which lets the favourites and today
// handlers rebuild a line instead of storing the list.
Json line(int i, const QString &exit)
{
    // The ten places repeat in turn: i = 3, 13 and 23 are all San Jose.
    const Place &p = kPlaces[i % std::size(kPlaces)];
    const QString ip = QStringLiteral("198.51.%1.%2").arg(100 + i / 240).arg(10 + i % 240);
    // The serial and the server address go out encrypted, the rest in plain text. Expiry lies 6 *
    // 3600 = 21600 seconds after the call. For the continent, std::string makes the comparison one
    // of text rather than of pointers; a country other than JP and US counts as EU, so a new place
    // elsewhere needs its own case.
    return {{"ip", str(ip)},
            {"code", p.isp},
            {"country", p.country},
            {"city", p.city},
            {"isp", p.isp},
            {"sn", str(CryptoUtils::tavrinEncrypto(QStringLiteral("sn-%1").arg(i)))},
            {"server", str(CryptoUtils::tavrinEncrypto(exit))},
            {"postal", p.postal},
            {"state", p.state},
            {"forward", ""},
            {"expireTime", QDateTime::currentSecsSinceEpoch() + 6 * 3600},
            {"continent", p.country == std::string("JP") ? "AS" : p.country == std::string("US") ? "NA" : "EU"},
            {"server_region", "us-east"}};
}

// A line passes when all five filters agree, and an absent or empty filter agrees with everything.
// With country=US and state=CA, and the rest empty, indexes 2, 3, 12, 13 and so on pass.
bool matches(const Json &l, const ReceivedRequest &r)
{
    auto same = [&](const char *field, const char *key) {
        const QString wanted = r.field(QString::fromLatin1(field));
        return wanted.isEmpty() || wanted.toStdString() == l.value(key, std::string());
    };
    return same("country", "country") && same("state", "state") && same("city", "city") && same("isp", "isp")
           && same("postal", "postal");
}

// Makes a today or favourite entry out of a line, taking server and sn over in the form the line
// has them. The time is in seconds since the epoch but is sent as a string, unlike expireTime in
// line().
Json todayEntry(const Json &l, const char *status, qint64 boundAt)
{
    return {{"bind_time", std::to_string(boundAt)},
            {"server", l["server"]},
            {"sn", l["sn"]},
            {"ip", l["ip"]},
            {"country", l["country"]},
            {"state", l["state"]},
            {"city", l["city"]},
            {"postal", l["postal"]},
            {"isp", l["isp"]},
            {"status", status},
            {"type", 0}};
}

} // namespace

// Handlers read these members when they are called, so the change applies from the next request
// on. The session id changes with the name, since it is derived from it.
void FakeService::setAccount(const QString &username, const QString &password)
{
    m_username = username;
    m_password = password;
}

// Uses the same encrypted password form and the same session id as the answer of /api/login, so a
// login stored from this agrees with one made over HTTP.
LoginModel FakeService::accountLogin() const
{
    LoginInfoModel info;
    info.email = m_username;
    info.username = m_username;
    info.pwd = CryptoUtils::tavrinEncrypto(m_password);
    LoginModel login;
    login.info = info;
    login.session_id = sessionIdFor(m_username);
    return login;
}

// Depends on the name only, so a test can work out the expected id without logging in: 40
// hexadecimal characters, the same for each login of that account.
QString FakeService::sessionIdFor(const QString &username)
{
    return QString::fromLatin1(QCryptographicHash::hash(username.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Shown by the balance paths and in the login answer. Traffic of 0 or less turns the answer of
// /api/get_flow_balance into code -1 instead of a number.
void FakeService::setBalances(qint64 ips, qint64 traffic)
{
    m_ipBalance = ips;
    m_trafficBalance = traffic;
}

QByteArray FakeService::captchaPicture(const QString &code)
{
    // Seven-segment digits, drawn without fonts so that the fake needs no
    // windowing system.  Segments: top, upper right, lower right, bottom,
    // lower left, upper left, middle.
    static const char *const kSegments[10] = {"1111110", "0110000", "1101101", "1111001", "0110011",
                                              "1011011", "1011111", "1110000", "1111111", "1111011"};
    QImage image(101, 35, QImage::Format_RGB32);
    image.fill(QColor(0xee, 0xf2, 0xfb));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xb8, 0xc6, 0xe8), 1));
    // Slanting background lines, each rising 35 pixels over 35. They start left of the picture so
    // that its left edge is covered as well, and come before the digits so that these lie on top.
    for (int x = -35; x < 101; x += 9)
        painter.drawLine(x, 35, x + 35, 0);
    const QColor ink(0x2b, 0x4c, 0xc9);
    const int w = 12, h = 22, t = 3;
    for (int i = 0; i < code.size(); ++i) {
        // A character that is no digit gives -1 and is skipped, which also keeps the index into
        // kSegments in range. Its place stays blank, because the position follows from i.
        const int digit = code.at(i).digitValue();
        if (digit < 0)
            continue;
        // Digits stand 20 pixels apart and every second one sits 2 lower. The fourth starts at 14
        // + 3 * 20 = 74 and ends at 86, inside the width of 101; a fifth would run over the edge.
        const int x = 14 + i * 20, y = 6 + (i % 2) * 2;
        // The order must be that of the columns in kSegments. Digit 1 is "0110000", so it fills
        // entries 1 and 2, the two right-hand bars; as the first digit its upper bar starts at x =
        // 14 + 12 - 3 = 23.
        const QRect segments[7] = {{x, y, w, t},          {x + w - t, y, t, h / 2},      {x + w - t, y + h / 2, t, h / 2},
                                   {x, y + h - t, w, t},  {x, y + h / 2, t, h / 2},      {x, y, t, h / 2},
                                   {x, y + h / 2 - 1, w, t}};
        for (int s = 0; s < 7; ++s)
            if (kSegments[digit][s] == '1')
                painter.fillRect(segments[s], ink);
    }
    // The painter has to let go of the image before it is read for encoding.
    painter.end();
    return pngBytes(image);
}

QByteArray FakeService::picture(int width, int height, const QString &caption, const QString &colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Clearing them, in a format with alpha, leaves the corners
    // outside the rounded card transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, QColor(colour).lighter(135));
    fill.setColorAt(1, QColor(colour));
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, width, height), 12, 12);
    painter.fillPath(card, fill);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // Two sizes serve the pictures drawn here: 34 pixels for the advert of height 400, 14 for the
    // price banners of height 45.
    font.setPixelSize(height > 100 ? 34 : 14);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, caption);
    painter.end();
    return pngBytes(image);
}

// Runs in the constructor, before there is a port, and again on each reset. The handlers therefore
// capture this and read address, account, balances and exit when called; a value copied out while
// the table is built would go stale.
QHash<QString, FakeService::Handler> FakeService::builtInReplies()
{
    QHash<QString, Handler> r;
    const QString noMsg;
    auto ok = [](const Json &payload) { return FakeReply::ok(payload); };
    auto loginPayload = [this] {
        return Json{{"info",
                     {{"areas", "US"},
                      {"email", str(m_username)},
                      {"ip_nums", m_ipBalance},
                      {"level", 1},
                      {"username", str(m_username)},
                      {"pwd", str(CryptoUtils::tavrinEncrypto(m_password))},
                      {"total_money", 25.5}}},
                    {"inviter_url", str(baseUrl() + QStringLiteral("/invite"))},
                    {"ip", "203.0.113.7"},
                    {"pay_desk_url", str(baseUrl() + QStringLiteral("/pay"))},
                    {"session_id", str(sessionIdFor(m_username))},
                    {"referral_url", str(baseUrl() + QStringLiteral("/center.html?type=Referral"))},
                    {"balance", m_trafficBalance}};
    };

    // Account.
    r[QStringLiteral("/api/login")] = [=, this](const ReceivedRequest &q) {
        // Both must match exactly. The refusal is in the envelope's code, as the HTTP status stays
        // 200.
        if (q.field(QStringLiteral("username")) != m_username || q.field(QStringLiteral("password")) != m_password)
            return FakeReply::envelope(1, QStringLiteral("Incorrect account or password"));
        return ok(loginPayload());
    };
    r[QStringLiteral("/api/register")] = [=, this](const ReceivedRequest &q) {
        const QString id = q.field(QStringLiteral("captchaId"));
        // take() removes the id whether or not the code turns out right, so a second try needs a
        // new captcha.
        const QString code = m_captchas.take(id);
        // An unknown or used id gives an empty code. Without the first test, a request that leaves
        // out captcha_verify would equal it and register.
        if (code.isEmpty() || q.field(QStringLiteral("captcha_verify")) != code)
            return FakeReply::envelope(1, QStringLiteral("Verification code error"));
        // Has to come before loginPayload(), which reads the account members and so answers with
        // the new name and its session id.
        setAccount(q.field(QStringLiteral("email")), q.field(QStringLiteral("password")));
        return ok(loginPayload());
    };
    r[QStringLiteral("/api/getCaptcha")] = [=, this](const ReceivedRequest &) {
        // Counting up before use makes the first id captcha-1. Its code is 1000 + (7919 + 2357) %
        // 9000 = 2276 and the next one's is 1195; the remainder keeps codes within 1000 to 9999,
        // so there is no leading zero.
        ++m_captchaSerial;
        const QString id = QStringLiteral("captcha-%1").arg(m_captchaSerial);
        // Four digits that change from one captcha to the next.
        const QString code = QString::number(1000 + (m_captchaSerial * 7919 + 2357) % 9000);
        m_captchas.insert(id, code);
        m_lastCaptchaId = id;
        // The picture travels inside the answer as a data URI, so no second request is needed to
        // show it.
        const QByteArray png = captchaPicture(code).toBase64();
        return ok({{"img", "data:image/png;base64," + png.toStdString()}, {"captchaId", str(id)}});
    };
    r[QStringLiteral("/api/google_login_status")] = [=, this](const ReceivedRequest &q) {
        const bool done = m_browserLoginDone || m_browserDevicesDone.contains(q.field(QStringLiteral("device")));
        // Here code 1 with a payload means signed in, and -1 means still pending, whereas the
        // login path reports success with 0.
        return done ? FakeReply::envelope(1, noMsg, loginPayload()) : FakeReply::envelope(-1, QStringLiteral("waiting"));
    };
    // The web site's login page: opening it completes the browser login of
    // its device.
    r[QStringLiteral("/web/googlelogin")] = [=, this](const ReceivedRequest &q) {
        // A browser opens this page by its address, so the device comes from the query; the status
        // path above reads it from the form. The two values must be equal for the login to
        // complete.
        const QString device = q.queryItem(QStringLiteral("device"));
        if (device.isEmpty())
            return FakeReply::raw("<html><body><p>No device given.</p></body></html>", 400, "text/html");
        m_browserDevicesDone.insert(device);
        return FakeReply::raw("<html><body><p>Signed in to the fake service. You can go back to the client.</p>"
                              "</body></html>",
                              200, "text/html");
    };
    // A null payload leaves ret_data out of the answer. Nothing in the fake changes, so a session
    // id stays the same after logout.
    r[QStringLiteral("/api/logout")] = [=](const ReceivedRequest &) { return ok(nullptr); };
    r[QStringLiteral("/user/exchange_ent_cdk_to_ip")] = [=, this](const ReceivedRequest &q) {
        const QString cdk = q.field(QStringLiteral("cdk"));
        if (cdk.trimmed().isEmpty())
            return FakeReply::envelope(2, QStringLiteral("Invalid code"));
        // Checked before the balance is touched, so a repeated code adds nothing. Starting from
        // 100 IPs, the first use gives 110 and the second leaves 110. resetReplies() forgets the
        // used codes but keeps the balance.
        if (m_usedGiftCodes.contains(cdk))
            return FakeReply::envelope(2, QStringLiteral("This code has already been used"));
        m_usedGiftCodes.insert(cdk);
        m_ipBalance += kGiftCodeIps;
        // The service answers this path with code 1.
        return FakeReply::envelope(1, QStringLiteral("success"));
    };
    r[QStringLiteral("/api/get_ip_balance")] = [=, this](const ReceivedRequest &) {
        return ok({{"ip_num", m_ipBalance}});
    };
    r[QStringLiteral("/api/get_flow_balance")] = [=, this](const ReceivedRequest &) {
        return m_trafficBalance > 0 ? ok({{"balance", m_trafficBalance}})
                                    : FakeReply::envelope(-1, QStringLiteral("no traffic"));
    };

    // Service content.
    r[QStringLiteral("/api/config")] = [=](const ReceivedRequest &) {
        return ok({{"api_check_type", true}, {"api_show", true},       {"email", "support@qev.example"},
                   {"flush_country", 3600},  {"flush_today", 600},     {"s5_help_url", "https://docs.qev.example"},
                   {"telegram", "qev_support"}, {"time", QDateTime::currentSecsSinceEpoch()},
                   {"today_list", true},     {"verify_domian", "check.qev.example"},
                   {"website", "https://www.qev.example"}, {"effective_time", "21600"},
                   {"return_ip_time", "1800"}, {"ip_price_image_url", ""}, {"flow_price_image_url", ""}});
    };
    r[QStringLiteral("/api/check_update")] = [=](const ReceivedRequest &) {
        return FakeReply::envelope(2, QStringLiteral("No need to update"));
    };
    r[QStringLiteral("/api/advert")] = [=, this](const ReceivedRequest &) {
        // The picture's address leads back to this same fake, where kAdvertPath is answered below.
        return ok({{"id", 1},
                   {"img", str(baseUrl() + QLatin1String(kAdvertPath))},
                   {"name", "Winter offer"},
                   {"jump_url", "https://www.qev.example/offer"}});
    };
    // The pictures are drawn when asked for: a fake in a test without a
    // QGuiApplication never is.
    const auto pictureReply = [](int width, int height, const char *caption, const char *colour) {
        // The copy captures the two character pointers, not their text. That holds for the string
        // literals passed below, which live as long as the program; a pointer into a temporary
        // string would dangle by the time of the request.
        return [=](const ReceivedRequest &) {
            return FakeReply::raw(FakeService::picture(width, height, QString::fromUtf8(caption),
                                                       QString::fromLatin1(colour)),
                                  200, "image/png");
        };
    };
    r[QLatin1String(kAdvertPath)] = pictureReply(420, 400, "Winter offer", "#3a7bff");
    r[QStringLiteral("/static/price/ip_billing.png")] = pictureReply(180, 45, "IP billing  $0.50 / IP", "#ff8a3d");
    r[QStringLiteral("/static/price/traffic_billing.png")] = pictureReply(180, 45, "Traffic  $1.20 / G", "#2fb67c");
    r[QStringLiteral("/api/bulletin")] = [=](const ReceivedRequest &) {
        return ok(Json::array({{{"been_read", 0}, {"describe", "<p>New exits in <b>Tokyo</b>.</p>"}, {"id", 1},
                                {"subtitle", "Tokyo"}, {"title", "New locations"}, {"top", 1}},
                               {{"been_read", 1}, {"describe", "<p>Maintenance finished.</p>"}, {"id", 2},
                                {"subtitle", "Done"}, {"title", "Maintenance"}, {"top", 0}}}));
    };
    r[QStringLiteral("/api/get_partner_info")] = [=](const ReceivedRequest &) {
        return ok(Json::array({{{"id", 1}, {"name", "Browser Lab"}, {"img", ""}, {"jump_url", "https://lab.example"}},
                               {{"id", 2}, {"name", "Scrape Kit"}, {"img", ""}, {"jump_url", "https://kit.example"}}}));
    };
    r[QStringLiteral("/api/feedback")] = [=](const ReceivedRequest &) { return ok(nullptr); };
    r[QStringLiteral("/api/check_ip")] = [=](const ReceivedRequest &) { return ok({{"ip", "203.0.113.7"}}); };

    // Lines.
    r[QStringLiteral("/i/get_line_list")] = [=, this](const ReceivedRequest &q) {
        // The user field arrives encrypted, unlike the filters. A name other than the current
        // account's is turned away with code 1.
        if (CryptoUtils::tavrinDecrypto(q.field(QStringLiteral("user"))) != m_username)
            return FakeReply::envelope(1, QStringLiteral("Please log in"));
        // With no count set, 40 lines are on offer and num limits the answer; a missing num reads
        // as 0 and gives an empty list. With a count of 1000 both values are 1000, so country=JP
        // gets its 100 matches whatever num says.
        const int offered = m_lineCount.value_or(40);
        const int wanted = m_lineCount ? offered : q.field(QStringLiteral("num")).toInt();
        Json lines = Json::array();
        // The limit counts lines that passed the filter, not indexes tried. By default each place
        // has 4 of the 40 lines, so asking for 10 in Tokyo gives 4.
        for (int i = 0; i < offered && int(lines.size()) < wanted; ++i) {
            const Json l = line(i, m_exit);
            if (matches(l, q))
                lines.push_back(l);
        }
        return ok(lines);
    };
    r[QStringLiteral("/i/get_asn_list")] = [=](const ReceivedRequest &) { return ok(ispMap()); };
    r[QStringLiteral("/i/get_area_list")] = [=](const ReceivedRequest &) { return ok(areaList()); };
    r[QStringLiteral("/api/get_today_info")] = [=, this](const ReceivedRequest &) {
        // Works on a copy, so that the fixed offline entry does not pile up in m_today with each
        // request. It goes last, being meant as older than the entries added at the front.
        Json today = m_today;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        today.push_back(todayEntry(line(20, m_exit), "Offline", now - 3600));
        return ok(today);
    };
    r[QStringLiteral("/api/add_today_list")] = [=, this](const ReceivedRequest &q) {
        Json l = line(0, m_exit);
        for (const char *key : {"ip", "server", "country", "state", "city"})
            l[key] = str(q.field(QString::fromLatin1(key)));
        // The serial is encrypted here to give it the form it has in line(), while the server
        // field above is stored just as it was posted.
        l["sn"] = str(CryptoUtils::tavrinEncrypto(q.field(QStringLiteral("sn"))));
        m_today.insert(m_today.begin(), todayEntry(l, "Online", QDateTime::currentSecsSinceEpoch()));
        return ok(nullptr);
    };
    // A fixed answer: neither the IP balance nor today's list changes.
    r[QStringLiteral("/api/return_ip")] = [=](const ReceivedRequest &) {
        return ok({{"ipNum", 1}, {"status", 1}});
    };
    r[QStringLiteral("/api/get_static_line")] = [=, this](const ReceivedRequest &) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString exitHost = m_exit.section(u':', 0, 0);
        return ok(Json::array({{{"id", 1}, {"isp", "AS7922"}, {"ip", str(exitHost)}, {"region", "US"},
                                {"charge_type", "month"}, {"quantity", 1}, {"expire_time", now + 20 * 86400}},
                               {{"id", 2}, {"isp", "AS2856"}, {"ip", "203.0.113.40"}, {"region", "GB"},
                                {"charge_type", "month"}, {"quantity", 1}, {"expire_time", now - 86400}}}));
    };

    // Favourites.
    r[QStringLiteral("/api/fetch_collect_ips")] = [=, this](const ReceivedRequest &) { return ok(m_favorites); };
    r[QStringLiteral("/api/add_collect_ip")] = [=, this](const ReceivedRequest &q) {
        // Finds the line by rebuilding the default 40 and comparing addresses. An address outside
        // them adds nothing, yet the answer is still a success. Adding the same address twice
        // stores two entries.
        for (int i = 0; i < 40; ++i) {
            Json l = line(i, m_exit);
            if (l["ip"] != str(q.field(QStringLiteral("ip"))))
                continue;
            Json fav = todayEntry(l, "Online", QDateTime::currentSecsSinceEpoch());
            fav["remark"] = "";
            m_favorites.push_back(fav);
        }
        return ok(nullptr);
    };
    r[QStringLiteral("/api/del_collect_ip")] = [=, this](const ReceivedRequest &q) {
        // Collects the entries to keep, instead of erasing from the array while walking it. All
        // entries with the address go, and an unknown address leaves the list as it was.
        Json kept = Json::array();
        for (const Json &f : m_favorites)
            if (f["ip"] != str(q.field(QStringLiteral("ip"))))
                kept.push_back(f);
        m_favorites = kept;
        return ok(nullptr);
    };
    r[QStringLiteral("/api/update_collect_ip")] = [=, this](const ReceivedRequest &q) {
        // The reference matters: a copy would lose the new remark. Each entry with the address
        // gets it, and a request without a remark clears the old one.
        for (Json &f : m_favorites)
            if (f["ip"] == str(q.field(QStringLiteral("ip"))))
                f["remark"] = str(q.field(QStringLiteral("remark")));
        return ok(nullptr);
    };
    return r;
}

} // namespace qev::test
