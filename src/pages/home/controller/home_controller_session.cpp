// The account session: password and browser login, the account's reload,
// the stored today lists, logout, gift codes, and with the session the local
// proxy core: its start with the re-binding of the saved ports, and its stop.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/macro.h"
#include "http/http_request.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/crypto_utils.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "utils/local_storage.h"
#include "utils/public_methods.h"
#include "utils/socket_udp_utils.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

void HomePageController::login(std::function<void()> success)
{
    m_account.loginWith(emailController(), passwordController(), std::move(success));
}

void HomePageController::loginFromDialog()
{
    // A second press while the first is under way sends nothing.
    if (!loginPending())
        login(AccountSession::closeLoginDialog);
}

void HomePageController::signInRegistered(const LoginModel &login, const std::function<void()> &success)
{
    onLoggedIn(login, success, false);
}

void HomePageController::onLoggedIn(const LoginModel &login, const std::function<void()> &success, bool browserLogin)
{
    config::saveLoginModel(login);
    setLoginModel(login);
    config::saveIsLogin(true);
    setIsLogin(true);
    m_account.endReLoginWait();
    // Whichever way the login came, the browser login's poll is over.
    m_account.stopBrowserLogin();
    if (browserLogin)
        AddLoclTodayList();

    const LoginModel stored = config::getLoginModel().value_or(login);
    setLoginModel(stored);
    fillAccountFields(stored);
    if (success)
        success();

    askUnansweredAgain();
    updateUserData();
    ChekBM();
    XGetHomeMeeage();
    if (!browserLogin)
        AddLoclTodayList();
    // Starts the core, or hands the running one this login's session.
    startProxy();
}

// --- The account's data ------------------------------------------------------

void HomePageController::updateUserData()
{
    refreshLocationData();
    MaingetLineListRequest(proxyListFilter(), true);
    getIpsNumber();
    getFlowNumber();
    MgetTodayListRequest(todayListMode());
    MiangetCollectListRequest();
    loadStaticProxyList();
}

// --- Logout ------------------------------------------------------------------

void HomePageController::logout()
{
    request->logout();
    m_account.endReLoginWait();
    // The account's own keys are taken while its login is still stored.
    const QString account = config::accountName();
    config::saveIsLogin(false);
    setIsLogin(false);
    m_balances.forget();
    // Removes the secrets from the credential store too.
    config::saveLoginModel(std::nullopt);
    setLoginModel(LoginModel());
    // The dialogs' fields keep nothing of the account that signed out.
    setEmailController(QString());
    setPasswordController(QString());
    setCdkController(QString());
    feedbackViewModel()->clearForm();
    proxyStarted = false;
    // Switching extracts for the account signed in only.
    autoProxyViewModel()->stop(this);
    m_account.stopBrowserLogin();
    m_bindings->endSession();
    freeAllPortTask(account);
    SocketUDPUtils::instance().onSocketDone();
    m_closeProxyTimer.start(kCloseDelayMs);
}

// --- The proxy core ----------------------------------------------------------

void HomePageController::startProxy() { startProxyTask(); }

namespace {
// The core's arguments for the login stored now.  The service's headers
// and `pwd` are the very ones the client's own requests carry, so that the
// core's line requests go with the same session.
S5ProxyPlugin::StartArgs coreArgs(const HomePageController &c)
{
    const std::optional<LoginModel> login = config::getLoginModel();
    const QString pwd = login && login->info ? login->info->pwd : QString();
    S5ProxyPlugin::StartArgs args;
    args.username = login ? login->userName() : QString();
    args.password = CryptoUtils::tavrinDecrypto(pwd);
    args.uuid = public_methods::getUUID();
    args.startPort = config::getBeginPort().toInt();
    args.portNum = config::getPortNum().toInt();
    args.innerIp = c.localAddress();
    args.effectiveTime = c.configModel().effective_time.value_or(QString()).toLongLong();
    args.userBalanceIpT = c.ipBalance();
    args.serviceHeaders = HttpRequest::commonHeaders();
    args.servicePassword = pwd;
    args.keptPorts = CoreBindings::keptPorts(c.portForwardList()->items(), args.startPort, args.portNum);
    return args;
}
} // namespace

QCoro::Task<bool> HomePageController::updateCore()
{
    if (!proxyStarted || !config::getIsLogin())
        co_return false;
    co_return co_await S5ProxyPlugin::instance().updateProxy(coreArgs(*this));
}

QCoro::Task<> HomePageController::updateCoreWhenRunning()
{
    if (m_startingSession)
        m_coreUpdateWanted = true;
    co_await updateCore();
}

void HomePageController::followAccount()
{
    const std::optional<QString> account = isLogin() ? std::optional(loginModel().userName()) : std::nullopt;
    m_account.follow(account);
}

QCoro::Task<> HomePageController::startProxyTask()
{
    if (!config::getIsLogin()) {
        showLoginPage();
        co_return;
    }
    // One start per session: a start under way for it, or done, is not
    // repeated.
    const quint64 session = m_account.number();
    if (proxyStarted) {
        co_await updateCore();
        co_return;
    }
    if (m_startingSession == session) {
        m_coreUpdateWanted = true;
        co_return;
    }
    m_coreUpdateWanted = false;
    m_startingSession = session;
    QPointer<HomePageController> self(this);
    // Whether the account this start is for is still the one signed in;
    // when it is not, the start is over.
    const auto current = [self, session] {
        if (!self)
            return false;
        if (self->m_account.number() == session)
            return true;
        if (self->m_startingSession == session)
            self->m_startingSession.reset();
        return false;
    };

    co_await FistergetIpsNumber();
    if (!current())
        co_return;
    co_await getFlowNumber();
    if (!current())
        co_return;

    const S5ProxyPlugin::StartArgs args = coreArgs(*this);

    // This start replaces the core a logout left to be stopped (starts and
    // stops reach the core in the order they are asked for).
    m_closeProxyTimer.stop();
    const bool started = co_await S5ProxyPlugin::instance().startProxy(args);
    if (!current()) {
        // Signed out or another account signed in while the core started:
        // it serves nobody.  A start under way for the account signed in
        // now replaces it; otherwise it stops at once.
        if (self && !self->proxyStarted && !self->m_startingSession)
            self->closeProxy();
        co_return;
    }
    m_startingSession.reset();
    if (!started) {
        FeedbackOverlay::instance().showError(TranslationMgr::instance().text("Unknown exception"));
        co_return;
    }
    m_bindings->scheduleRebinding();
    SocketUDPUtils::instance().waitUDPMsg();
    proxyStarted = true;
    m_coreAddress = args.innerIp;
    followCore();
    // A login that came while the core started, or a range or language
    // set meanwhile.
    if (std::exchange(m_coreUpdateWanted, false))
        co_await updateCore();
}

QCoro::Task<> HomePageController::setLastPortsSession() { return m_bindings->rebindSaved(); }

QCoro::Task<> HomePageController::closeProxy() { co_await S5ProxyPlugin::instance().closeProxy(); }

// --- Gift codes --------------------------------------------------------------

void HomePageController::exchangeCdk()
{
    // One exchange at a time: a double click sends the code once.
    if (cdkPending())
        return;
    const QString cdk = cdkController();
    if (cdk.isEmpty()) {
        FeedbackOverlay::instance().showInfo(TranslationMgr::instance().text("please enter the Cdkey redeem code"));
        return;
    }
    setCdkPending(true);
    QPointer<HomePageController> self(this);
    request
        ->exchangeCdkRequest(cdk,
                             [self] {
                                 DialogStack::instance().closeNamed(QLatin1String(kCdkDialog));
                                 FeedbackOverlay::instance().showSuccess(
                                     TranslationMgr::instance().text("Exchange successfully"));
                                 if (self)
                                     self->getIpsNumber();
                             })
        .then([self] {
            if (self)
                self->setCdkPending(false);
        });
}
