// The account session: password and browser login, the account's reload,
// the stored today lists, logout (which stops the local proxy core), and
// gift codes.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "utils/socket_udp_utils.h"

#include <QPointer>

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
        m_loads.AddLoclTodayList();

    const LoginModel stored = config::getLoginModel().value_or(login);
    setLoginModel(stored);
    fillAccountFields(stored);
    if (success)
        success();

    m_startup.askUnansweredAgain();
    updateUserData();
    m_balances.ChekBM();
    m_startup.XGetHomeMeeage();
    if (!browserLogin)
        m_loads.AddLoclTodayList();
    // Starts the core, or hands the running one this login's session.
    startProxy();
}

// --- The account's data ------------------------------------------------------

void HomePageController::updateUserData()
{
    m_startup.refreshLocationData();
    m_loads.MaingetLineListRequest(proxyListFilter(), true);
    m_balances.getIpsNumber();
    m_balances.getFlowNumber();
    m_loads.MgetTodayListRequest(m_balances.todayListMode());
    m_loads.MiangetCollectListRequest();
    m_loads.loadStaticProxyList();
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
    // The core stops in a moment, unless a new login starts it again.
    m_core.closeSoon();
    // Switching extracts for the account signed in only.
    autoProxyViewModel()->stop(this);
    m_account.stopBrowserLogin();
    m_bindings->endSession();
    m_bindings->releaseAll(account);
    SocketUDPUtils::instance().onSocketDone();
}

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
                                 DialogStack::instance().closeNamed(QLatin1String(dialogs::kCdk));
                                 FeedbackOverlay::instance().showSuccess(
                                     TranslationMgr::instance().text("Exchange successfully"));
                                 if (self)
                                     self->m_balances.getIpsNumber();
                             })
        .then([self] {
            if (self)
                self->setCdkPending(false);
        });
}
