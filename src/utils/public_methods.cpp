#include "utils/public_methods.h"

#include "common/config.h"
#include "common/macro.h"
#include "utils/isolate_utils.h"
#include "utils/logger_utils.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>


namespace public_methods {

using Json = nlohmann::ordered_json;

QString breakWord(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            out += text.at(++i);
        out += QChar(0x200B);
    }
    return out;
}

QString GetCountryFlagWithStirng(const QString &code)
{
    QString out;
    for (QChar c : code.toUpper()) {
        if (c >= u'A' && c <= u'Z') {
            const char32_t indicator = 0x1F1E6 + (c.unicode() - u'A');
            out += QString::fromUcs4(&indicator, 1);
        } else {
            out += c;
        }
    }
    return out;
}

QString getUUID()
{
    if (const std::optional<QString> stored = config::getStorageUUID(); stored && !stored->isEmpty())
        return *stored;
    QString id = QString::fromLatin1(QSysInfo::machineUniqueId());
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    config::saveUUID(id);
    return id;
}

void removeMoreThan24(QList<TodayListModel> &list, std::optional<qint64> now)
{
    const qint64 at = now.value_or(QDateTime::currentSecsSinceEpoch());
    list.removeIf([at](const TodayListModel &entry) { return entry.isOlderThanDay(at); });
}

QString drawPing() { return QString::number(30 + QRandomGenerator::system()->bounded(69)); }

std::optional<QString> getDeviceIP()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() && !ip.isLinkLocal())
                return ip.toString();
        }
    }
    return std::nullopt;
}

QString correctInputIp(const QString &text)
{
    if (text.size() <= 3 || text.right(4).contains(u'.'))
        return text;
    return text.left(text.size() - 1) + u'.';
}

bool proxyIsExpired(std::optional<qint64> expiry)
{
    return expiry && *expiry < QDateTime::currentSecsSinceEpoch();
}

QString maskIp(const QString &ip)
{
    const QStringList parts = ip.split(u'.');
    if (parts.size() <= 2)
        return ip;
    return parts.at(0) + u'.' + parts.at(1) + QStringLiteral(".***.***");
}

QString expiryText(qint64 expiry)
{
    return QDateTime::fromSecsSinceEpoch(expiry).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString extractTimeText(const QString &bindTime)
{
    bool whole = false;
    const qint64 seconds = bindTime.toLongLong(&whole);
    return whole ? QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("MM-dd HH:mm:ss")) : QString();
}

qint64 daysRemaining(qint64 expiry, std::optional<qint64> nowMs)
{
    constexpr qint64 kDayMs = 86'400'000;
    const qint64 now = nowMs.value_or(QDateTime::currentMSecsSinceEpoch());
    // Integer division truncates toward zero, as the count is meant to.
    return (expiry * 1000 - now) / kDayMs;
}

AsnList loadAsn()
{
    QFile file(QStringLiteral(":/qt/qml/QevS5Proxy/assets/files/qev_asn.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::write(QStringLiteral("the ASN list is missing"), true);
        return {};
    }
    return parseAsn(QString::fromUtf8(file.readAll()));
}

namespace {
QCoro::Task<Json> awaitMatched(QFuture<Json> matching)
{
    Json matched = co_await matching;
    Logger::write(QStringLiteral("------------------------------getted ispMap--------------------------------"));
    co_return matched;
}
} // namespace

QCoro::Task<Json> getDataByIsolate(Json ispMap, AsnList asn)
{
    // Not a coroutine itself: the worker's function owns the ASN list.
    return awaitMatched(LiIsolate::run<Json>(
        std::move(ispMap), [asn = std::move(asn)](const Json &input) { return mateQevAnsTxt(input, asn); },
        [](const Json &input) { return input; }));
}

QString getPackageBuildNum() { return QString::fromUtf8(Macro::kBuildNumber); }
QString getPackageVersionNum() { return QString::fromUtf8(Macro::kAppVersion); }

bool expiresSoon(qint64 expiry, std::optional<qint64> nowSecs)
{
    const qint64 now = nowSecs.value_or(QDateTime::currentSecsSinceEpoch());
    return expiry >= now && expiry - now <= kExpiringSoonSeconds;
}

} // namespace public_methods
