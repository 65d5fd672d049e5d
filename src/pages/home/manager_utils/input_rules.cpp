/*
 * Rewrites field texts by two means: dropping characters through keepOnly, and comparing the
 * number read by wholeNumber with a limit. The number only decides; unless a limit is passed, the
 * text goes back as typed, so leading zeros and an empty field survive.
 */
#include "pages/home/manager_utils/input_rules.h"

#include "utils/public_methods.h"

#include <limits>

namespace {

template <typename Keep>
QString keepOnly(const QString &text, Keep keep)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (keep(c))
            kept.append(c);
    return kept;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QString InputRules::refuseCjk(const QString &text)
{
    return keepOnly(text, [](QChar c) { return c.unicode() < 0x4E00 || c.unicode() > 0x9FA5; });
}

QString InputRules::digitsOnly(const QString &text) { return keepOnly(text, isAsciiDigit); }

QString InputRules::ipField(const QString &text)
{
    return public_methods::correctInputIp(keepOnly(text, [](QChar c) { return isAsciiDigit(c) || c == u'.'; }));
}

QString InputRules::beginPort(const QString &text)
{
    // The length is tested first, so at most five digits reach the number: "80a" and "123456" give
    // "65535", "70000" gives "0", and an empty text stays empty.
    if (text.size() > 5 || digitsOnly(text) != text)
        return QStringLiteral("65535");
    const std::optional<qint64> port = wholeNumber(text);
    return port && *port > kLastPort ? QStringLiteral("0") : text;
}

QString InputRules::extractCount(const QString &text)
{
    const QString digits = digitsOnly(text);
    const std::optional<qint64> count = wholeNumber(digits);
    return count && *count > kMaxExtractCount ? QStringLiteral("1") : digits;
}

QString InputRules::portCount(const QString &text, const QString &beginPortText)
{
    const QString digits = digitsOnly(text);
    const std::optional<qint64> count = wholeNumber(digits);
    const std::optional<qint64> begin = wholeNumber(beginPortText);
    // Subtracting instead of adding keeps a saturated count from overflowing. With begin port
    // 65500, a count of 35 stays and 50 becomes "35".
    if (!count || !begin || *count <= kLastPort - *begin)
        return digits;
    // A begin port above 65535 would make the difference negative, hence the floor of 0.
    return QString::number(std::max<qint64>(0, kLastPort - *begin));
}

std::optional<qint64> InputRules::wholeNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined; once at kMax the value
        // stays there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}
