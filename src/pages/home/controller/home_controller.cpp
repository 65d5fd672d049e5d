#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "utils/dialog_stack.h"
#include "utils/public_methods.h"

#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

HomePageController::HomePageController(QObject *parent) : BaseGetController(parent)
{
    // A re-login at start that met no answer is asked again with the next
    // refresh.
    auto reLoginIfPending = [this] {
        if (m_reLoginPending)
            reLogin();
    };
    connect(&m_countryRefreshTimer, &QTimer::timeout, this, [this, reLoginIfPending] {
        reLoginIfPending();
        refreshLocationData();
        MaingetLineListRequest(proxyListFilter());
    });
    connect(&m_todayRefreshTimer, &QTimer::timeout, this, [this, reLoginIfPending] {
        reLoginIfPending();
        MgetTodayListRequest(todayListMode());
    });
    // A selection styles the tabs and the navigation in the theme in force
    // only; a theme switch styles the current selection in the new theme, so
    // that the highlighted tab stays the one that is shown.
    connect(this, &HomePageController::isDarkChanged, this, [this] {
        const bool dark = isDark();
        IspProxyTopNavigationViewModel *tabs = ispTopNavigationViewModel();
        dark ? tabs->DarkispProxyTopNavigationClick(ispTab()) : tabs->ispProxyTopNavigationClick(ispTab());
        LeftNavigationViewModel *nav = leftNavigationViewModel();
        const int item = nav->settingSelected()  ? LeftNavigationViewModel::Setting
                         : nav->staticSelected() ? LeftNavigationViewModel::Static
                                                 : LeftNavigationViewModel::Rotating;
        dark ? nav->DarkleftNavigationClick(item) : nav->leftNavigationClick(item);
    });
    m_balanceRefreshTimer.setSingleShot(true);
    m_balanceRefreshTimer.setInterval(kBalanceRefreshDelayMs);
    connect(&m_balanceRefreshTimer, &QTimer::timeout, this, [this] {
        getIpsNumber();
        getFlowNumber();
    });
    m_rebindTimer.setSingleShot(true);
    connect(&m_rebindTimer, &QTimer::timeout, this, [this] { setLastPortsSession(); });
    m_closeProxyTimer.setSingleShot(true);
    connect(&m_closeProxyTimer, &QTimer::timeout, this, [this] { closeProxy(); });
    // The browser login polls once a second until it is given up: the login
    // dialog closed, or too long without an answer.
    connect(&m_browserLoginTimer, &QTimer::timeout, this, [this] {
        if (m_browserLoginAge.elapsed() >= browserLoginMaxMs) {
            stopBrowserLogin();
            return;
        }
        CheakGoogle(closeLoginDialog);
    });
    connect(&DialogStack::instance(), &DialogStack::topChanged, this, [this] {
        if (m_browserLoginTimer.isActive() && !DialogStack::instance().isOpen(QLatin1String(kLoginDialog)))
            stopBrowserLogin();
    });
    // The expiring count follows every change of the static list.
    GadgetListModel<StaticIPModel> *statics = staticIPList();
    connect(statics, &QAbstractItemModel::modelReset, this, &HomePageController::countExpiringStaticIPs);
    connect(statics, &QAbstractItemModel::rowsInserted, this, &HomePageController::countExpiringStaticIPs);
    connect(statics, &QAbstractItemModel::rowsRemoved, this, &HomePageController::countExpiringStaticIPs);
    connect(statics, &QAbstractItemModel::dataChanged, this, &HomePageController::countExpiringStaticIPs);
    // A login that completes after the configuration still starts the
    // refreshes.
    connect(this, &HomePageController::isLoginChanged, this, &HomePageController::_startTimer);
    connect(this, &HomePageController::isLoginChanged, this, &HomePageController::followAccount);
    connect(this, &HomePageController::loginModelChanged, this, &HomePageController::followAccount);
    // The links name the address by which the core is reached.
    connect(this, &HomePageController::localAddressChanged, this, &HomePageController::followCore);
}

HomePageController *HomePageController::create(QQmlEngine *, QJSEngine *)
{
    auto *controller = Inject::find<HomePageController>();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

std::optional<int> HomePageController::refreshIntervalMs(qint64 seconds)
{
    constexpr qint64 kDaySeconds = 24 * 3600;
    if (seconds < 1)
        return std::nullopt;
    return int(std::min(seconds, kDaySeconds) * 1000);
}

void HomePageController::fillAccountFields(const LoginModel &login)
{
    const QString email = login.info ? login.info->email : QString();
    setEmailController(email);
    // The password lives in the credential store only; the field is left
    // empty so that nothing can show it.
    setPasswordController(QString());
    feedbackViewModel()->setNameController(login.userName());
    feedbackViewModel()->setFeedbackEmailController(email);
}
