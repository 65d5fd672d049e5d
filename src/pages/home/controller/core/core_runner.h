#pragma once

#include "plugin/s5_proxy_plugin.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

// The local proxy core's life in the account session: one start per
// session, the stored login and the port range handed to a running core,
// and its stop a little after a logout.  A start that ends after its
// session is over serves nobody and stops the core again.
class CoreRunner : public QObject
{
    Q_OBJECT

public:
    // What the core's life asks of the rest of the client.
    struct Reach
    {
        // Whether a login is stored, and the account session's number.
        std::function<bool()> signedIn;
        std::function<quint64()> session;
        // The balances, asked before a start (each in turn).
        std::function<QCoro::Task<>()> fetchIpBalance;
        std::function<QCoro::Task<>()> fetchTrafficBalance;
        // The core's arguments for the login stored now.
        std::function<S5ProxyPlugin::StartArgs()> args;
        // The local address chosen in the window (empty for loopback).
        std::function<QString()> localAddress;
    };

    explicit CoreRunner(Reach reach);

    // How long after a logout the core stops.
    static constexpr int kCloseDelayMs = 1000;

    // Starts the core once per session; a running core takes the login.
    // Without a stored login it asks for a sign-in (signInWanted).
    QCoro::Task<> start();
    // Hands the running core the stored login and the port range; false
    // when no core runs for this login.
    QCoro::Task<bool> update();
    // The same for a setting; a core still starting takes it once it runs.
    QCoro::Task<> updateWhenRunning();
    // Stops the core.
    QCoro::Task<> close();
    // A logout: the core no longer serves the session, and stops in a
    // moment unless a new start replaces it.
    void closeSoon();

    // Set once the core was started for the current login.
    bool started() const { return m_started; }
    // The base address of the core's control API, on host().
    QString apiBase() const;
    // The address by which the client and its links reach the core.
    QString host() const;

signals:
    // A start was asked for while no login is stored.
    void signInWanted();
    // The core runs for the session signed in now.
    void running();

private:
    Reach m_reach;
    bool m_started = false;
    QTimer m_closeTimer;
    // The session whose start of the core is under way.
    std::optional<quint64> m_startingSession;
    // The address the running core serves on (with loopback).
    QString m_address;
    // The login or a core setting changed while the core started: handed
    // over once it runs.
    bool m_updateWanted = false;
};
