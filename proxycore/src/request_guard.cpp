/*
 * Turns an HTTP request away or lets it through by its headers and method. refusal() runs its
 * checks in a fixed order, and the first one that fails gives the answer. Host, Origin and Referer
 * values are taken apart as URLs, and the host and port found there end in isOwnAddress(), which
 * reads the configuration at each call. Nothing is kept between requests.
 */
#include "request_guard.h"

#include "address_guard.h"
#include "http_reply.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QUrl>

namespace {
const QString kFromPage = QStringLiteral("requests from web pages are refused");

// The value of a request header, none when the request does not carry it.
std::optional<QByteArray> header(const QHttpServerRequest &request, const QByteArray &name)
{
    // A header sent twice gives its first value; one sent empty still counts as present, so it
    // goes through the check.
    for (const auto &[key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.trimmed();
    return std::nullopt;
}
} // namespace

bool RequestGuard::isOwnAddress(const QString &host, int port) const
{
    if (port != m_config.apiPort || host.isEmpty())
        return false;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // Takes IP literals and looks up no name, so a name other than localhost is refused even when
    // it resolves to this machine.
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    if (address.isLoopback())
        return true;
    const QHostAddress serve(m_config.serveAddress());
    if (address.isEqual(serve, QHostAddress::ConvertV4MappedToIPv4))
        return true;
    // Serving on every address: any of this machine's own.
    return AddressGuard::isAnyAddress(serve) && !AddressGuard::isAnyAddress(address)
           && AddressGuard::isOwnMachine(address, AddressGuard::ownAddresses());
}

bool RequestGuard::isOwnHost(const QByteArray &host) const
{
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(host) + u'/', QUrl::StrictMode);
    return url.isValid() && url.userInfo().isEmpty() && url.path() == u"/" && !url.hasQuery() && !url.hasFragment()
           && isOwnAddress(url.host(), url.port(80));
}

bool RequestGuard::isOwnOrigin(const QByteArray &value) const
{
    const QUrl url(QString::fromLatin1(value), QUrl::StrictMode);
    // The "null" that browsers send as Origin for some pages has no scheme and fails here.
    return url.isValid() && url.scheme() == u"http" && url.userInfo().isEmpty() && isOwnAddress(url.host(), url.port(80));
}

std::optional<QHttpServerResponse> RequestGuard::refusal(const QHttpServerRequest &request, Methods methods) const
{
    if (const auto site = header(request, "Sec-Fetch-Site");
        site && (site->compare("cross-site", Qt::CaseInsensitive) == 0 || site->compare("same-site", Qt::CaseInsensitive) == 0))
        return HttpReply::forbidden(kFromPage);
    // Older browsers without fetch metadata still name the page.
    for (const QByteArray name : {QByteArrayLiteral("Origin"), QByteArrayLiteral("Referer")}) {
        if (const auto origin = header(request, name); origin && !isOwnOrigin(*origin))
            return HttpReply::forbidden(kFromPage);
    }
    // Every browser sends Host; a program speaking HTTP/1.0 may not.
    if (const auto host = header(request, "Host"); host && !isOwnHost(*host))
        return HttpReply::forbidden(QStringLiteral("the Host must name this core by one of its addresses and its port"));
    if (methods == Methods::PostOnly && request.method() != QHttpServerRequest::Method::Post)
        return HttpReply::postOnly();
    return std::nullopt;
}
