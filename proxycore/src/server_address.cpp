/*
 * Reads a server entry in stages: it peels off the scrambling, splits host from port by the shape
 * of the text, then checks both. A leading bracket or the number of colons chooses the split, and
 * a part that does not fit gives an empty result.
 */
#include "server_address.h"

#include "utils/crypto_utils.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {
// A scrambled message wrapped in more layers than this is not a server entry.
constexpr int kMaxLayers = 8;

bool isHostName(const QString &host)
{
    // The lookahead caps the whole name at 253 characters; a label has 1 to 63, and one trailing
    // dot may follow.
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9_]([A-Za-z0-9_-]{0,62})(\\.[A-Za-z0-9_]([A-Za-z0-9_-]{0,62}))*\\.?$"));
    return name.match(host).hasMatch();
}
} // namespace

std::optional<ServerAddress> ServerAddress::parse(QString text, quint16 defaultPort)
{
    text = text.trimmed();
    for (int layer = 0; layer < kMaxLayers && CryptoUtils::isScrambled(text); ++layer)
        text = CryptoUtils::tavrinDecrypto(text).trimmed();
    if (text.isEmpty())
        return std::nullopt;

    QString host;
    QString portText;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // In "[::1]:443" the bracket closes at 4: the host is the 3 characters "::1", the rest
        // ":443".
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
        }
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else if (text.count(u':') == 1) {
        host = text.section(u':', 0, 0);
        portText = text.section(u':', 1);
    } else if (!text.contains(u':')) {
        host = text;
    } else {
        // Several colons without brackets, as in "fe80::1:80", could end in a port or in the
        // address.
        return std::nullopt;
    }

    quint16 port = defaultPort;
    if (!portText.isNull()) {
        bool ok = false;
        const uint n = portText.toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            return std::nullopt;
        port = quint16(n);
    }
    if (port == 0)
        return std::nullopt;
    // A host left empty, as in ":80", fails both tests.
    if (QHostAddress(host).isNull() && !isHostName(host))
        return std::nullopt;
    return ServerAddress{host, port};
}
