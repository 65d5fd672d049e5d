#pragma once

#include "common/holder.h"
#include "http/request.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/login/model/login_model.h"
#include "utils/retry_pacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class RequestRepository;

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_ACCOUNT_SESSION_HOLDERS(X, room)                                              \
    /* A login is under way: its button is disabled. */                                   \
    X(READONLY_HOLDER, room, bool, loginPending, setLoginPending, false)                  \
    /* The login signed in (or stored for the re-login). */                               \
    X(READONLY_HOLDER, room, LoginModel, loginModel, setLoginModel, )

// The account session: the number that changes with every sign-in and
// sign-out, the password login, the browser login with its poll, and the
// automatic re-login with the stored login while the service cannot be
// reached (stillConnecting).  What follows a login is the hub's (Reach).
class AccountSession : public QObject
{
    Q_OBJECT
    QEV_ACCOUNT_SESSION_HOLDERS(QEV_ROOM_OWN, )

public:
    // What follows a login: the login, what runs once it is stored, and
    // whether it came from the browser.
    using LoggedIn = std::function<void(const LoginModel &, const std::function<void()> &, bool browserLogin)>;

    // What the session asks of the rest of the client.
    struct Reach
    {
        // The request layer.
        std::function<RequestRepository *()> requests;
        // Runs what follows a login.
        LoggedIn loggedIn;
        // Opens an http or https link in the system browser.
        std::function<void(const QString &)> openLink;
    };

    explicit AccountSession(Reach reach);

    // --- The session number.

    // Changes at every sign-in and sign-out: work begun in one session ends
    // without effect in another.
    quint64 number() const { return m_session; }
    // The account signed in now (none while signed out): another account
    // or a sign-out begins a new session.
    void follow(const std::optional<QString> &account);

    // --- The re-login.

    // The stored login waits to be signed in again from now, in this
    // session; reLogin tries it.
    void beginReLoginWait();
    // One try of the re-login.  A try that met no answer is asked again
    // (RetryPacer), quietly; a refusal of the account is shown and ends
    // the waiting; a success runs a login's steps.
    void reLogin(bool isLoading = false);
    // Ends that waiting: no more tries, and no reply of an earlier one acts.
    void endReLoginWait();
    bool stillConnecting() const { return m_reLoginWaiting; }
    // While the client is still connecting, tells the user so and gives true.
    bool refuseWhileConnecting() const;
    // The machine came online: a waiting re-login tries at once.
    void networkOnline();
    // `fail` with the request layer's error toast, except for a failure
    // that met no answer while the stored login waits for the service.
    Request::Fail quietWhileConnecting(Request::Fail fail);
    // A failure of what the start-up needs from the service: true when it
    // met no answer and is to be asked again; otherwise the service's
    // refusal is shown (a cancel, the client's own, is not).
    static bool askAgainAfter(int code, const QString &msg);

    // --- The password login and the browser login.

    // Signs in with `username` and `password`; `success` runs once the
    // login is stored.
    void loginWith(const QString &username, const QString &password, std::function<void()> success);
    // The service's browser page with a fresh device value, then one status
    // poll a second until a login succeeds, a logout, or browserLoginMaxMs
    // have passed.
    void startBrowserLogin();
    void stopBrowserLogin();
    // One poll of the browser login started last.
    void CheakGoogle(std::function<void()> success = {});
    bool browserLoginPolling() const { return m_browserLoginTimer.isActive(); }
    // A status request of the browser login is on its way.
    bool browserLoginAsking() const { return m_browserPollOpen; }
    // Closes the login dialog when it is the topmost one.
    static void closeLoginDialog();

    // The browser login's poll period and how long it polls at most.
    static constexpr int kBrowserPollMs = 1000;
    static constexpr int kBrowserLoginMaxMs = 5 * 60 * 1000;
    int browserLoginMaxMs = kBrowserLoginMaxMs;

private:
    Reach m_reach;
    std::optional<QString> m_sessionAccount;
    quint64 m_session = 0;
    // The stored login waits to be signed in again, in the session it
    // began in; only its replies in that session count.
    bool m_reLoginWaiting = false;
    quint64 m_reLoginSession = 0;
    // The window said that the service cannot be reached, once a waiting.
    bool m_reLoginUnreachableShown = false;
    RetryPacer m_reLoginRetry{[this] { reLogin(); }};
    int m_openLogins = 0;
    QTimer m_browserLoginTimer;
    QElapsedTimer m_browserLoginAge;
    QString m_browserDevice;
    bool m_browserPollOpen = false;
    // A failure of this browser login's poll was shown.
    bool m_browserFailureShown = false;
};
