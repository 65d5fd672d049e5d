/*
 * Decides whether a peer is this machine by bringing both sides to one form, IPv4 where possible
 * and without a scope id, before comparing them.
 */
#include "address_guard.h"

#include <QNetworkInterface>

namespace {
QHostAddress plain(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    QHostAddress out = isV4 ? QHostAddress(v4) : address;
    // The interface a link-local address was seen on plays no part in the comparison.
    out.setScopeId({});
    return out;
}
} // namespace

namespace AddressGuard {

bool isAnyAddress(const QHostAddress &address)
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)
           || address == QHostAddress(QHostAddress::Any);
}

bool alsoOnLocalHost(const QHostAddress &served)
{
    return served != QHostAddress(QHostAddress::LocalHost) && !isAnyAddress(served);
}

QList<QHostAddress> ownAddresses() { return QNetworkInterface::allAddresses(); }

bool isOwnMachine(const QHostAddress &peer, const QList<QHostAddress> &own)
{
    if (peer.isNull())
        return false;
    const QHostAddress p = plain(peer);
    if (p.isLoopback())
        return true;
    // These are turned away before the search, so an entry in `own` cannot let them through.
    if (isAnyAddress(p) || p.isBroadcast() || p.isMulticast())
        return false;
    for (const QHostAddress &address : own)
        if (plain(address) == p)
            return true;
    return false;
}

} // namespace AddressGuard
