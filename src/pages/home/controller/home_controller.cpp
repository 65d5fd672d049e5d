#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "utils/public_methods.h"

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
} // namespace

HomePageController::HomePageController(QObject *parent)
    : BaseGetController(parent),
      m_account({.requests = [this] { return request; },
                 .loggedIn = [this](const LoginModel &login, const std::function<void()> &success,
                                    bool browserLogin) { onLoggedIn(login, success, browserLogin); },
                 .openLink = [this](const QString &url) { jumpBrowser(url); }}),
      m_balances({.requests = [this] { return request; },
                  .quietWhileConnecting = [this](Request::Fail fail) {
                      return m_account.quietWhileConnecting(std::move(fail));
                  }}),
      m_loads(m_lists, {.requests = [this] { return request; },
                        .signedIn = [this] { return isLogin(); },
                        .ipBilling = [this] { return isIpBilling(); },
                        .lineFilter = [this] { return proxyListFilter(); }}),
      m_popups(m_lists, *searchViewModel(), *settingViewModel(),
               {.forcedUpdate = [this] { return isForcedUpdate(); }, .dark = [this] { return isDark(); }}),
      m_bindings(new CoreBindings(m_lists, {.coreApiBase = [this] { return coreApiBase(); },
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
    connect(&m_loads, &ListLoads::locationRefreshDue, this, &HomePageController::refreshLocationData);
    connect(&m_loads, &ListLoads::lineSortStale, this, [this] { proxyListSortViewModel()->clearSort(); });
    connect(&m_loads, &ListLoads::todaySortStale, this, [this] { todayListSortViewModel()->clearSort(); });
    connect(&m_loads, &ListLoads::favoriteSortStale, this, [this] { favoriteListSortViewModel()->clearSort(); });
    connect(&m_balances, &Balances::signInWanted, this, &HomePageController::showLoginPage);
    connect(&m_balances, &Balances::billingModeApplied, this, [this](bool ipBilling) {
        searchViewModel()->updateAutoApiURL(autoProxyFilter(), ipBilling);
        searchViewModel()->updateApiURL(apiFilter(), ipBilling);
    });
    m_bindings->setParent(this);
    connect(m_bindings, &CoreBindings::lineListStale, this, [this] { MaingetLineListRequest(proxyListFilter()); });
    connect(m_bindings, &CoreBindings::todayListStale, this, [this] { MgetTodayListRequest(todayListMode()); });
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
            m_configRetry.stop();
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
    m_closeProxyTimer.setSingleShot(true);
    connect(&m_closeProxyTimer, &QTimer::timeout, this, [this] { closeProxy(); });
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
