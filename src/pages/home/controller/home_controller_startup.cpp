// The controller's start-up: the initialisation, the network start with
// the stored login's re-login, and the event listener.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/macro.h"
#include "utils/event_bus.h"
#include "utils/launch_at_login.h"
#include "store/local_storage.h"
#include "utils/public_methods.h"

#include <QPointer>

#include <utility>

namespace {
// Lines asked for per proxy-list request at every start.
constexpr int kStartExtractionCount = 100;
} // namespace

void HomePageController::onInit()
{
    BaseGetController::onInit();

    // The stored port range first, so that a range chosen in an earlier run
    // survives a restart (defaults are stored only where nothing is); then
    // the port table is rebuilt for it, without announcing it.
    // The stored lists are read off the window's thread at start: what
    // needs them runs once they are, in this order.
    settingViewModel()->initializeSettings();
    local_storage::whenReady(this, [this] {
        if (std::optional<QList<PortForwardModel>> table = settingViewModel()->portUpdateUsed(false))
            portForwardList()->reset(*table);
    });

    const std::optional<SettingLanguageModel> language = config::getLanguageModel();
    setLanguageCode(language ? language->languageCode : QStringLiteral("en"));
    config::saveEXNum(kStartExtractionCount);
    m_startup.GetHomepatren();
    initWithNetwork();
    ispProxyTopNavigationClick(1, isDark());

    // The links start in the range in force.
    const QString firstPort = QString::number(config::getBeginPort().toInt());
    FilterModel api = apiFilter();
    api.port = firstPort;
    api.num = QStringLiteral("1");
    api.format = QStringLiteral("txt");
    setApiFilter(api);
    searchViewModel()->setApiPortController(QString::number(Macro::coreApiPort()));
    settingViewModel()->setAutoSwitchTimeController(QStringLiteral("30"));
    settingViewModel()->setAutoBeginPortController(firstPort);
    settingViewModel()->setAutoPortNumController(QStringLiteral("10"));
    FilterModel autoProxy = autoProxyFilter();
    autoProxy.num = QStringLiteral("10");
    autoProxy.port = firstPort;
    setAutoProxyFilter(autoProxy);
    followCore();
    local_storage::whenReady(this, [this] { searchViewModel()->getLocalJsonFile(); });
    settingViewModel()->setLaunchEnabled(LaunchAtLogin::shared().isEnabled());

    // The views show the stored lists with every change that waited for them.
    local_storage::whenReady(
        this, [this] { portForwardList()->reset(local_storage::getPortForwardList()); }, ListDatabase::Turn::AfterChanges);
    setAutoRefreshModel(config::getAutoRefreshModel().value_or(AutoRefreshModel(false, 5)));
    if (autoRefreshModel().isAutoRefresh)
        ispBottomViewModel()->startTimer(this);
    local_storage::whenReady(this, [this] { m_loads.AddLoclTodayList(); }, ListDatabase::Turn::AfterChanges);
    initEventBus();
    m_balances.ChekBM();
}

void HomePageController::initWithNetwork()
{
    m_startup.configRequest();
    m_startup.checkIp();
    m_startup.activePopupRequest();
    setAppVersion(public_methods::getPackageVersionNum());
    setAppBuildNumber(public_methods::getPackageBuildNum());
    m_startup.checkUpdateRequest();
    setLocalAddress(public_methods::getDeviceIP().value_or(QString()));
    startupLocalAddress = localAddress();

    const std::optional<LoginModel> stored = config::getLoginModel();
    if (!stored)
        return;
    setLoginModel(*stored);
    fillAccountFields(*stored);
    setIsLogin(config::getIsLogin());
    // A stored login signs in again at every start, for as long as it takes
    // the service to answer.
    m_account.beginReLoginWait();
    m_account.reLogin(true);
}

void HomePageController::networkOnline()
{
    m_startup.networkOnline();
    m_account.networkOnline();
}

void HomePageController::initEventBus()
{
    eventBus().on<ApiHistoryListEvent>(this, [this](const ApiHistoryListEvent &event) {
        // The report's entries join the list as new rows; the rest stays
        // in the database until a view reads it.
        apiHistoryList()->prepend(event.added, event.seqs);
        // Reports arriving close together fetch the balances once.
        m_balances.refreshAfterReports();
    });
}
