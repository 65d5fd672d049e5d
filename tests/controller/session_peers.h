#pragma once

// What the tests of a session with the proxy core share: a port range to
// bind, a line that leads to an exit, and the browser's stand-in
// (qev::test::UrlCatcher).
#include "controller_fixture.h"
#include "core_fixture.h"

#include "url_catcher.h"

namespace controller_test {

// A port range of this run, free to bind, stored as the client's range.
inline quint16 useFreeRange()
{
    const quint16 first = qev::test::freePorts(5);
    config::saveBeginPort(QString::number(first));
    config::savePortNum(QStringLiteral("5"));
    return first;
}

// A proxy-list line of the fake account whose exit is `exit`.
inline LineModel lineTo(const QString &exit, const QString &ip = QStringLiteral("198.51.100.10"))
{
    LineModel line;
    line.sn = CryptoUtils::tavrinEncrypto(QStringLiteral("sn-") + ip);
    line.server = CryptoUtils::tavrinEncrypto(exit);
    line.ip = ip;
    line.country = QStringLiteral("US");
    line.state = QStringLiteral("NY");
    line.city = QStringLiteral("New York");
    return line;
}

} // namespace controller_test
