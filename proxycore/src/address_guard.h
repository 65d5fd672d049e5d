#pragma once

#include <QHostAddress>
#include <QList>

// Which peers may use the control endpoints that only the client calls: this
// machine itself, over loopback or one of its own interface addresses.
namespace AddressGuard {

// The machine's own addresses, as the network interfaces list them now.
QList<QHostAddress> ownAddresses();
// True for a loopback peer or one whose address is in `own`.  IPv4 peers
// seen through an IPv6 socket (::ffff:a.b.c.d) count as their IPv4 address.
bool isOwnMachine(const QHostAddress &peer, const QList<QHostAddress> &own);
// 0.0.0.0, :: or the dual-stack "any" address.
bool isAnyAddress(const QHostAddress &address);
// Whether a listener on `served` (the core's address) needs one on
// 127.0.0.1 beside it, where the core's own port check and this machine's
// programs look: every address but 127.0.0.1 itself and "any".
bool alsoOnLocalHost(const QHostAddress &served);

} // namespace AddressGuard
