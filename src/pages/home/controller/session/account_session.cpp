#include "pages/home/controller/session/account_session.h"
#include "pages/home/controller/popups/dialog_views.h"

#include "common/config.h"
#include "common/macro.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/shared/room_requests.h"
#include "utils/crypto_utils.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <utility>

AccountSession::AccountSession(Reach reach) : m_reach(std::move(reach))
{
    // The browser login polls once a second until a login or a logout ends
    // it, or it is too long without an answer; closing the login dialog
    // leaves it running, so that a login finished later in the browser
    // still signs the user in.
    connect(&m_browserLoginTimer, &QTimer::timeout, this, [this] {
        if (m_browserLoginAge.elapsed() >= browserLoginMaxMs) {
            stopBrowserLogin();
            return;
        }
        CheakGoogle(closeLoginDialog);
    });
}

void AccountSession::follow(const std::optional<QString> &account)
{
    if (account == m_sessionAccount)
        return;
    m_sessionAccount = account;
    ++m_session;
}

// --- The re-login ------------------------------------------------------------

void AccountSession::beginReLoginWait()
{
    m_reLoginWaiting = true;
    m_reLoginSession = m_session;
    m_reLoginUnreachableShown = false;
}

void AccountSession::reLogin(bool isLoading)
{
    const std::optional<LoginModel> stored = config::getLoginModel();
    if (!m_reLoginWaiting || !stored) {
        endReLoginWait();
        return;
    }
    const QString email = stored->info ? stored->info->email : QString();
    const QString password = CryptoUtils::tavrinDecrypto(stored->info ? stored->info->pwd : QString());
    QPointer<AccountSession> self(this);
    // A reply counts only while the waiting it was sent for lasts.
    const quint64 session = m_reLoginSession;
    const auto current = [self, session] {
        return self && self->m_reLoginWaiting && self->m_session == session;
    };
    m_reach.requests()->login(
        email, password,
        Request::Untoasted{[self, current](int code, const QString &msg) {
            if (!current())
                return;
            // No answer says nothing of the account: asked again, and the
            // window says once that the client keeps trying.  A refusal of
            // the stored login stands.
            if (askAgainAfter(code, msg)) {
                if (!std::exchange(self->m_reLoginUnreachableShown, true))
                    FeedbackOverlay::instance().showInfo(TranslationMgr::instance().text(
                        "The service cannot be reached; the client keeps trying"));
                self->m_reLoginRetry.failed();
            } else {
                self->endReLoginWait();
            }
        }},
        [self, current](const LoginModel &login) {
            if (current())
                self->m_reach.loggedIn(login, {}, false);
        },
        0, Request::Repeat::TimeOuts, isLoading);
}

bool AccountSession::askAgainAfter(int code, const QString &msg)
{
    if (NetCode::isNoAnswer(code))
        return true;
    // A cancel is the client's own and says nothing.
    if (code != NetCode::kCancelled)
        FeedbackOverlay::instance().showError(msg);
    return false;
}

void AccountSession::endReLoginWait()
{
    m_reLoginWaiting = false;
    m_reLoginRetry.stop();
}

bool AccountSession::refuseWhileConnecting() const
{
    if (!m_reLoginWaiting)
        return false;
    FeedbackOverlay::instance().showInfo(
        TranslationMgr::instance().text("The client is still connecting to the service, please try again shortly"));
    return true;
}

void AccountSession::networkOnline()
{
    if (m_reLoginWaiting)
        m_reLoginRetry.now();
}

Request::Fail AccountSession::quietWhileConnecting(Request::Fail fail)
{
    QPointer<AccountSession> self(this);
    return Request::Untoasted{[self, fail = std::move(fail)](int code, const QString &msg) {
        const bool quiet = self && self->m_reLoginWaiting && NetCode::isNoAnswer(code);
        if (fail)
            fail(code, msg);
        if (!quiet)
            FeedbackOverlay::instance().showError(msg);
    }};
}

// --- Password login ----------------------------------------------------------

void AccountSession::loginWith(const QString &username, const QString &password, std::function<void()> success)
{
    // The user's own login takes over from a waiting re-login.
    endReLoginWait();
    ++m_openLogins;
    setLoginPending(true);
    QPointer<AccountSession> self(this);
    m_reach.requests()
        ->login(
            username, password, rooms::toastOnly,
            [self, success = std::move(success)](const LoginModel &login) {
                if (self)
                    self->m_reach.loggedIn(login, success, false);
            },
            rooms::kTimeoutRepeats)
        .then([self] {
            if (self && --self->m_openLogins == 0)
                self->setLoginPending(false);
        });
}

void AccountSession::closeLoginDialog() { DialogStack::instance().closeNamed(QLatin1String(dialogs::kLogin)); }

// --- Browser login -----------------------------------------------------------

void AccountSession::startBrowserLogin()
{
    // A value of this attempt alone: whoever learns it can finish this
    // login only, and no earlier or later one.
    m_browserDevice = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QUrl page(Macro::webSiteBase() + QStringLiteral("/web/googlelogin"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("device"), m_browserDevice);
    page.setQuery(query);
    m_reach.openLink(page.toString(QUrl::FullyEncoded));
    m_browserPollOpen = false;
    m_browserFailureShown = false;
    m_browserLoginAge.start();
    m_browserLoginTimer.start(kBrowserPollMs);
}

void AccountSession::stopBrowserLogin()
{
    m_browserLoginTimer.stop();
    m_browserDevice.clear();
}

void AccountSession::CheakGoogle(std::function<void()> success)
{
    // One status request at a time; the next tick asks again.
    if (m_browserPollOpen || m_browserDevice.isEmpty())
        return;
    m_browserPollOpen = true;
    const QString device = m_browserDevice;
    QPointer<AccountSession> self(this);
    // A failure is told once an attempt, and only while the login dialog
    // shows: the poll outlives the dialog and asks every second.
    const Request::Untoasted failed{[self, device](int, const QString &msg) {
        if (!self || device != self->m_browserDevice || self->m_browserFailureShown
            || !DialogStack::instance().isOpen(QLatin1String(dialogs::kLogin)))
            return;
        self->m_browserFailureShown = true;
        FeedbackOverlay::instance().showError(msg);
    }};
    m_reach.requests()
        ->cheakGoogleLogingRequest(device, failed,
                                   [self, device, success = std::move(success)](const LoginModel &login) {
                                       // A reply for an attempt given up since changes nothing.
                                       if (self && device == self->m_browserDevice)
                                           self->m_reach.loggedIn(login, success, true);
                                   })
        .then([self, device] {
            if (self && device == self->m_browserDevice)
                self->m_browserPollOpen = false;
        });
}
