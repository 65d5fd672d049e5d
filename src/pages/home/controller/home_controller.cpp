#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "http/http_request.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "utils/crypto_utils.h"
#include "utils/public_methods.h"
#include "utils/socket_udp_utils.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace {
// The system's reports of the network, from the first back-end that loads;
// none when no back-end is there.
QNetworkInformation *networkReports()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return QNetworkInformation::instance();
}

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

HomePageController::HomePageController(QObject *parent)
    : BaseGetController(parent),
      m_account({.requests = [this] { return request; },
                 .loggedIn = [this](const LoginModel &login, const std::function<void()> &success,
                                    bool browserLogin) { onLoggedIn(login, success, browserLogin); },
                 .openLink = [this](const QString &url) { jumpBrowser(url); }}),
      m_balances(serviceReach()),
      m_startup(m_page, serviceReach()),
      m_loads(m_lists, {.requests = [this] { return request; },
                        .signedIn = [this] { return isLogin(); },
                        .ipBilling = [this] { return isIpBilling(); },
                        .lineFilter = [this] { return proxyListFilter(); }}),
      m_popups(m_lists, *searchViewModel(), *settingViewModel(),
               {.forcedUpdate = [this] { return isForcedUpdate(); }, .dark = [this] { return isDark(); }}),
      m_core({.signedIn = [] { return config::getIsLogin(); },
              .session = [this] { return m_account.number(); },
              .fetchIpBalance = [this]() -> QCoro::Task<> { co_await m_balances.FistergetIpsNumber(); },
              .fetchTrafficBalance = [this]() -> QCoro::Task<> { co_await m_balances.getFlowNumber(); },
              .args = [this] { return coreArgs(*this); },
              .localAddress = [this] { return localAddress(); }}),
      m_bindings(new CoreBindings(m_lists, {.coreApiBase = [this] { return m_core.apiBase(); },
                                            .ipBilling = [this] { return isIpBilling(); },
                                            .signedIn = [this] { return isLogin(); },
                                            .session = [this] { return m_account.number(); }}))
{
    forwardRoomChanges(m_page, *this);
    forwardRoomChanges(m_lists, *this);
    forwardRoomChanges(m_account, *this);
    forwardRoomChanges(m_balances, *this);
    forwardRoomChanges(m_loads, *this);
    forwardRoomChanges(m_popups, *this);
    forwardRoomChanges(m_startup, *this);
    connect(&m_loads, &ListLoads::locationRefreshDue, &m_startup, &StartupRequests::refreshLocationData);
    connect(&m_startup, &StartupRequests::locationDataStored, this, [this] { searchViewModel()->getLocalJsonFile(); });
    connect(&m_startup, &StartupRequests::updateAnswered, this, &HomePageController::setShowUpdate);
    connect(&m_startup, &StartupRequests::advertAnswered, this, &HomePageController::setShowActivePopup);
    connect(&m_core, &CoreRunner::signInWanted, this, &HomePageController::showLoginPage);
    connect(&m_core, &CoreRunner::running, this, [this] {
        m_bindings->scheduleRebinding();
        SocketUDPUtils::instance().waitUDPMsg();
        followCore();
    });
    connect(&m_loads, &ListLoads::lineSortStale, this, [this] { proxyListSortViewModel()->clearSort(); });
    connect(&m_loads, &ListLoads::todaySortStale, this, [this] { todayListSortViewModel()->clearSort(); });
    connect(&m_loads, &ListLoads::favoriteSortStale, this, [this] { favoriteListSortViewModel()->clearSort(); });
    connect(&m_balances, &Balances::signInWanted, this, &HomePageController::showLoginPage);
    connect(&m_balances, &Balances::billingModeApplied, this, [this](bool ipBilling) {
        searchViewModel()->updateAutoApiURL(autoProxyFilter(), ipBilling);
        searchViewModel()->updateApiURL(apiFilter(), ipBilling);
    });
    m_bindings->setParent(this);
    connect(m_bindings, &CoreBindings::lineListStale, this,
            [this] { m_loads.MaingetLineListRequest(proxyListFilter()); });
    connect(m_bindings, &CoreBindings::todayListStale, this,
            [this] { m_loads.MgetTodayListRequest(m_balances.todayListMode()); });
    connect(m_bindings, &CoreBindings::staticListStale, this, [this] { loadStaticProxyList(); });
    connect(m_bindings, &CoreBindings::lineBound, &m_loads, &ListLoads::addBoundTodayEntry);
    connect(m_bindings, &CoreBindings::balancesStale, &m_balances, &Balances::refreshSoon);
    connect(m_bindings, &CoreBindings::balanceSpent, &m_balances, &Balances::spendOne);
    // The machine coming online asks at once what the start-up waits for;
    // without a back-end to report it, the pauses alone ask again.
    if (QNetworkInformation *network = networkReports())
        connect(network, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online)
                        networkOnline();
                });
    // Nothing is asked again while the program quits.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_startup.stop();
            m_account.endReLoginWait();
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
    // The periodic refreshes start once a configuration is in and a user is
    // signed in, in either order.
    const auto startRefreshes = [this] {
        if (m_startup.hasConfig() && isLogin())
            m_loads.startRefreshes(configModel());
    };
    connect(&m_startup, &StartupRequests::configured, this, startRefreshes);
    connect(this, &HomePageController::isLoginChanged, this, startRefreshes);
    // A sign-out or another account begins a new session.
    const auto followAccount = [this] {
        m_account.follow(isLogin() ? std::optional(loginModel().userName()) : std::nullopt);
    };
    connect(this, &HomePageController::isLoginChanged, this, followAccount);
    connect(this, &HomePageController::loginModelChanged, this, followAccount);
    // The links name the address by which the core is reached.
    connect(this, &HomePageController::localAddressChanged, this, &HomePageController::followCore);
}

rooms::ServiceReach HomePageController::serviceReach()
{
    return {.requests = [this] { return request; },
            .quietWhileConnecting = [this](Request::Fail fail) {
                return m_account.quietWhileConnecting(std::move(fail));
            }};
}

HomePageController *HomePageController::create(QQmlEngine *, QJSEngine *)
{
    auto *controller = Inject::find<HomePageController>();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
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
