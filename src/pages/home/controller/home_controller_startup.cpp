// The controller's start-up: the initialisation, the network start, the
// configuration with its refresh timers, the location refresh, the event
// listener and the small start-up requests.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "lang/translation_mgr.h"
#include "utils/crypto_utils.h"
#include "utils/event_bus.h"
#include "utils/feedback_overlay.h"
#include "utils/launch_at_login.h"
#include "utils/local_storage.h"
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
    settingViewModel()->initializeSettings();
    if (std::optional<QList<PortForwardModel>> table = settingViewModel()->portUpdateUsed(false))
        portForwardList()->reset(*table);

    const std::optional<SettingLanguageModel> language = config::getLanguageModel();
    setLanguageCode(language ? language->languageCode : QStringLiteral("en"));
    config::saveEXNum(kStartExtractionCount);
    GetHomepatren();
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
    searchViewModel()->getLocalJsonFile();
    settingViewModel()->setLaunchEnabled(LaunchAtLogin::shared().isEnabled());

    portForwardList()->reset(local_storage::getPortForwardList());
    setAutoRefreshModel(config::getAutoRefreshModel().value_or(AutoRefreshModel(false, 5)));
    if (autoRefreshModel().isAutoRefresh)
        ispBottomViewModel()->startTimer(this);
    AddLoclTodayList();
    initEventBus();
    ChekBM();
}

void HomePageController::initWithNetwork()
{
    configRequest();
    checkIp();
    activePopupRequest();
    setAppVersion(public_methods::getPackageVersionNum());
    setAppBuildNumber(public_methods::getPackageBuildNum());
    checkUpdateRequest();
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
    m_configRetry.now();
    m_account.networkOnline();
}

void HomePageController::configRequest()
{
    QPointer<HomePageController> self(this);
    // The configuration is the service's, not an account's: it is asked for
    // until it comes, whoever signs in or out meanwhile.
    request->configRequest(Request::Untoasted{[self](int code, const QString &msg) {
                               if (self && AccountSession::askAgainAfter(code, msg))
                                   self->m_configRetry.failed();
                           }},
                           [self](const ConfigModel &config) {
                               if (self)
                                   self->onConfig(config);
                           });
}

Request::Fail HomePageController::markUnanswered(Unanswered request, bool quiet)
{
    QPointer<HomePageController> self(this);
    Request::Fail mark = [self, request](int code, const QString &) {
        if (self && NetCode::isNoAnswer(code))
            self->m_unanswered |= request;
    };
    return quiet ? m_account.quietWhileConnecting(std::move(mark)) : mark;
}

void HomePageController::askUnansweredAgain()
{
    const unsigned unanswered = std::exchange(m_unanswered, 0u);
    if (unanswered & PartnersUnanswered)
        GetHomepatren();
    if (unanswered & UpdateUnanswered)
        checkUpdateRequest();
    if (unanswered & AdvertUnanswered)
        activePopupRequest();
    if (unanswered & PublicIpUnanswered)
        checkIp();
}

void HomePageController::onConfig(const ConfigModel &config)
{
    askUnansweredAgain();
    m_configRetry.stop();
    setConfigModel(config);
    m_hasConfig = true;
    _startTimer();
}

void HomePageController::_startTimer()
{
    if (m_hasConfig && isLogin())
        m_loads.startRefreshes(configModel());
}

void HomePageController::refreshLocationData()
{
    QPointer<HomePageController> self(this);
    request->getCountryListRequest([self] {
        if (self)
            self->searchViewModel()->getLocalJsonFile();
    });
    request->getIspListRequest([self](const IspListReply &reply) {
        if (self)
            self->storeMatchedIsps(reply);
    });
}

QCoro::Task<> HomePageController::storeMatchedIsps(IspListReply reply)
{
    QPointer<HomePageController> self(this);
    const nlohmann::ordered_json matched = co_await public_methods::getDataByIsolate(reply.ispMap, reply.ansList);
    local_storage::saveIspJson(matched);
    if (self)
        self->searchViewModel()->getLocalJsonFile();
}

void HomePageController::initEventBus()
{
    eventBus().on<ApiHistoryListEvent>(this, [this](const ApiHistoryListEvent &event) { onApiHistoryEvent(event); });
}

void HomePageController::onApiHistoryEvent(const ApiHistoryListEvent &event)
{
    // The report's entries join the list as new rows; the rest stays.
    apiHistoryList()->insertAll(0, event.added);
    apiHistoryList()->truncate(local_storage::kApiHistoryLimit);
    // Reports arriving close together fetch the balances once.
    m_balances.refreshAfterReports();
}

void HomePageController::GetHomepatren()
{
    QPointer<HomePageController> self(this);
    request->getPatren(
        markUnanswered(PartnersUnanswered),
        [self](const QList<HomePartnerModel> &partners) {
            if (self)
                self->partnerList()->reset(partners);
        },
        kTimeoutRepeats);
}

void HomePageController::checkUpdateRequest()
{
    QPointer<HomePageController> self(this);
    request->checkUpdateRequest(
        markUnanswered(UpdateUnanswered),
        [self](const std::optional<UpdateModel> &update) {
            if (!self)
                return;
            if (update)
                self->setUpdateModel(*update);
            self->setShowUpdate(update.has_value());
        },
        appBuildNumber(), kTimeoutRepeats);
}

void HomePageController::activePopupRequest()
{
    QPointer<HomePageController> self(this);
    request->popupRequest(
        markUnanswered(AdvertUnanswered),
        [self](const std::optional<PopupModel> &advert) {
            if (!self)
                return;
            if (advert)
                self->setPopupModel(*advert);
            self->setShowActivePopup(advert.has_value());
        },
        kTimeoutRepeats);
}

void HomePageController::checkIp(bool isLoading)
{
    QPointer<HomePageController> self(this);
    request->checkIpRequest(
        markUnanswered(PublicIpUnanswered, !isLoading), isLoading,
        [self, isLoading](const QString &ip) {
            if (!self)
                return;
            if (isLoading)
                FeedbackOverlay::instance().showSuccess(
                    TranslationMgr::instance().text("The local IP address is refreshed successfully"));
            self->setPublicIp(ip);
        },
        kTimeoutRepeats);
}
