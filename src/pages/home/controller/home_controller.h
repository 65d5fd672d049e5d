#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "controller_inject.h"
#include "http/request_repository.h"
#include "pages/home/controller/balances/balances.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "pages/home/controller/hover_holder.h"
#include "pages/home/controller/lists/list_loads.h"
#include "pages/home/controller/page/page_state.h"
#include "pages/home/controller/popups/popup_state.h"
#include "pages/home/controller/session/account_session.h"
#include "pages/home/controller/shared/room_requests.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/update_model.h"
#include "pages/home/viewModel/apiProxy_filter_viewModel.h"
#include "pages/home/viewModel/apiProxy_top_navigation_viewModel.h"
#include "pages/home/viewModel/favoriteList_sort_viewModel.h"
#include "pages/home/viewModel/home_feedback_viewModel.h"
#include "pages/home/viewModel/home_login_viewModel.h"
#include "pages/home/viewModel/home_search_viewModel.h"
#include "pages/home/viewModel/home_setting_viewModel.h"
#include "pages/home/viewModel/ispProxy_autoproxy_viewModel.h"
#include "pages/home/viewModel/ispProxy_bottom_viewModel.h"
#include "pages/home/viewModel/ispProxy_filter_viewModel.h"
#include "pages/home/viewModel/ispProxy_top_navigation_viewModel.h"
#include "pages/home/viewModel/left_navigation_viewModel.h"
#include "pages/home/viewModel/proxyList_sort_viewModel.h"
#include "pages/home/viewModel/staticIPs_top_navigation_viewModel.h"
#include "pages/home/viewModel/todayList_sort_viewModel.h"
#include "pages/login/model/login_model.h"
#include "utils/retry_pacer.h"
#include "utils/window_utils.h"

#include <QCoroTask>
#include <QPointF>
#include <QTimer>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;
struct ApiHistoryListEvent;

// The application's one state hub, reached from QML as the singleton
// HomePageController (home_controller_qml.h): the window's view models, the
// state more than one view shows, the start-up and every call to the core.
// Each concern lives in a room the hub composes; the hub shows the rooms'
// holders as its own properties and forwards its methods to them.
class HomePageController : public BaseGetController
{
    Q_OBJECT

    // View models, owned by the controller.
    QEV_CONSTANT(LeftNavigationViewModel, leftNavigationViewModel)
    QEV_CONSTANT(HomeSearchViewModel, searchViewModel)
    QEV_CONSTANT(HomeSettingViewModel, settingViewModel)
    QEV_CONSTANT(FeedbackViewModel, feedbackViewModel)
    QEV_CONSTANT(LoginViewModel, loginViewModel)
    QEV_CONSTANT(IspProxyTopNavigationViewModel, ispTopNavigationViewModel)
    QEV_CONSTANT(ApiProxyTopNavigationViewModel, apiTopNavigationViewModel)
    QEV_CONSTANT(StaticIPsTopNavigationViewModel, staticTopNavigationViewModel)
    QEV_CONSTANT(ProxyListSortViewModel, proxyListSortViewModel)
    QEV_CONSTANT(TodayListSortViewModel, todayListSortViewModel)
    QEV_CONSTANT(FavoriteListSortViewModel, favoriteListSortViewModel)
    QEV_CONSTANT(IspProxyBottomViewModel, ispBottomViewModel)
    QEV_CONSTANT(IspProxyFilterViewModel, ispFilterViewModel)
    QEV_CONSTANT(ApiProxyFilterViewModel, apiFilterViewModel)
    QEV_CONSTANT(IspProxyAutoProxyViewModel, autoProxyViewModel)

    // Models, filters and settings.
    QEV_READONLY_HOLDER(ConfigModel, configModel, setConfigModel, )
    QEV_READONLY_HOLDER(UpdateModel, updateModel, setUpdateModel, )
    QEV_READONLY_HOLDER(PopupModel, popupModel, setPopupModel, )
    QEV_READONLY_HOLDER(LoginModel, loginModel, setLoginModel, )
    QEV_HOLDER(FilterModel, proxyListFilter, setProxyListFilter, )
    QEV_HOLDER(FilterModel, todayListFilter, setTodayListFilter, )
    QEV_HOLDER(FilterModel, favoriteListFilter, setFavoriteListFilter, )
    QEV_HOLDER(FilterModel, apiFilter, setApiFilter, )
    QEV_HOLDER(FilterModel, autoProxyFilter, setAutoProxyFilter, )
    QEV_READONLY_HOLDER(AutoRefreshModel, autoRefreshModel, setAutoRefreshModel, false, 5)
    Q_PROPERTY(WindowUtil *windowUtil READ windowUtil CONSTANT)
    QEV_CONSTANT(GadgetListModel<HomeMessageModel>, messageList)
    QEV_CONSTANT(GadgetListModel<HomePartnerModel>, partnerList)

    // The rooms' holders, shown as the hub's.
    QEV_PAGE_STATE_FACE(m_page)
    QEV_SHARED_LISTS_FACE(m_lists)
    QEV_ACCOUNT_SESSION_FACE(m_account)
    QEV_BALANCES_FACE(m_balances)
    QEV_LIST_LOADS_FACE(m_loads)
    QEV_POPUP_STATE_FACE(m_popups)

public:
    explicit HomePageController(QObject *parent = nullptr);
    static HomePageController *create(QQmlEngine *, QJSEngine *);
    void onInit() override;
    WindowUtil *windowUtil() { return &m_windowUtil; }

    // --- Start-up and configuration (home_controller.cpp, home_controller_startup.cpp,
    // home_controller_messages.cpp).

    // Configuration, public IP, advert, version, update check, local address, then the stored login's re-login.
    void initWithNetwork();
    // The service configuration, asked again after no answer until one comes.
    void configRequest();
    // Starts the periodic refreshes once a configuration is in and a user is signed in.
    void _startTimer();
    // The machine came online: what the start-up still waits for is asked at once.
    void networkOnline();
    // Reloads the country tree and the ISP list into the dropdowns.
    void refreshLocationData();
    // Follows ApiHistoryListEvent into the API history and a balance refresh.
    void initEventBus();
    // The partners, the update check and the advert; each asked again once after no answer.
    void GetHomepatren();
    void checkUpdateRequest();
    void activePopupRequest();
    // The public IP; with the indicator, a success toast too.
    Q_INVOKABLE void checkIp(bool isLoading = false);
    // Messages with the notice banner (after a login), and the reload that keeps the read flags.
    void XGetHomeMeeage();
    Q_INVOKABLE void GetHomeMeeage();
    // The period of a periodic refresh given in seconds: none below a second, at most a day.
    static std::optional<int> refreshIntervalMs(qint64 seconds) { return ListLoads::refreshIntervalMs(seconds); }
    // The periodic refreshes of the lines and of the today list.
    const QTimer &countryRefreshTimer() const { return m_loads.countryRefreshTimer(); }
    const QTimer &todayRefreshTimer() const { return m_loads.todayRefreshTimer(); }

    // --- The account session (AccountSession, home_controller_session.cpp).

    // The automatic re-login with the stored login.
    void reLogin(bool isLoading = false) { m_account.reLogin(isLoading); }
    // Whether the stored login waits to be signed in again.
    bool stillConnecting() const { return m_account.stillConnecting(); }
    // While the client is still connecting, tells the user so and gives true.
    bool refuseWhileConnecting() const { return m_account.refuseWhileConnecting(); }
    // Signs in with emailController and passwordController; `success` runs once the login is stored.
    void login(std::function<void()> success = {});
    // The login dialog's "Log In": nothing is sent while a login is under way.
    Q_INVOKABLE void loginFromDialog();
    // A registration's new account, signed in as a password login is.
    void signInRegistered(const LoginModel &login, const std::function<void()> &success);
    // The login dialog's "Google Login": the browser page, then a status poll a second.
    Q_INVOKABLE void startBrowserLogin() { m_account.startBrowserLogin(); }
    // One poll of the browser login started last.
    void CheakGoogle(std::function<void()> success = {}) { m_account.CheakGoogle(std::move(success)); }
    // Whether the browser login still polls.
    bool browserLoginPolling() const { return m_account.browserLoginPolling(); }
    // Reloads everything that belongs to the account.
    Q_INVOKABLE void updateUserData();
    // Signs out: the session ends, its ports are released and the core stops.
    Q_INVOKABLE void logout();
    // Redeems the gift code of cdkController; nothing is sent while an exchange is under way.
    Q_INVOKABLE void exchangeCdk();
    // The number of the account session: work begun in one session ends without effect in another.
    quint64 accountSession() const { return m_account.number(); }

    // --- The proxy core (home_controller_session.cpp).

    // Starts the core once per session, then binds the saved ports again; a running core takes the login.
    Q_INVOKABLE void startProxy();
    QCoro::Task<> startProxyTask();
    // Hands the running core the stored login and the port range; false when no core runs for this login.
    QCoro::Task<bool> updateCore();
    // The same for a setting; a core still starting takes it once it runs.
    QCoro::Task<> updateCoreWhenRunning();
    // Binds the saved ports of portForwardList again.
    QCoro::Task<> setLastPortsSession();
    // Stops the core.
    QCoro::Task<> closeProxy();
    // The base address of the core's control API, on coreHost.
    QString coreApiBase() const;
    // The address by which the client and its links reach the core.
    QString coreHost() const;
    // Points both extraction links at coreHost and into the port range in force.
    void followCore();
    // The bindings in the local proxy core.
    CoreBindings *coreBindings() const { return m_bindings; }

    // --- Balances and billing mode (Balances).

    // The IP balance; a failed fetch gives the balance held before.
    QCoro::Task<qint64> getIpsNumber(bool isLoading = false, bool isShowSuccessLoading = true)
    {
        return m_balances.getIpsNumber(isLoading, isShowSuccessLoading);
    }
    // The traffic balance.
    QCoro::Task<qint64> getFlowNumber() { return m_balances.getFlowNumber(); }
    // The IP balance without changing shownBalance.
    QCoro::Task<qint64> FistergetIpsNumber() { return m_balances.FistergetIpsNumber(); }
    // The same fetches started from a view, which does not wait for them.
    Q_INVOKABLE void loadIpsNumber(bool isLoading = false, bool isShowSuccessLoading = true)
    {
        getIpsNumber(isLoading, isShowSuccessLoading);
    }
    Q_INVOKABLE void loadFlowNumber() { getFlowNumber(); }
    // Applies the stored default billing mode (DefualDM) and shows its balance.
    QCoro::Task<> ChekBM() { return m_balances.ChekBM(); }
    // Every holder of the billing mode in one step, and both extraction links.
    void applyBillingMode(bool ipBilling) { m_balances.applyBillingMode(ipBilling); }
    // The today-list request mode of the billing in use: 0 IP, 3 traffic.
    int todayListMode() const { return m_balances.todayListMode(); }

    // --- List loading (ListLoads): of two overlapping loads of a list only the newest reply shows.

    // The service's lines for `filter` into proxyLineList.
    void MaingetLineListRequest(const FilterModel &filter, bool isLoading = false,
                                std::function<void(const QList<LineModel> &)> successBlock = {},
                                Request::Fail fail = {})
    {
        m_loads.MaingetLineListRequest(filter, isLoading, std::move(successBlock), std::move(fail));
    }
    // The lines of proxyListFilter.
    Q_INVOKABLE void loadLineList(bool isLoading = false) { MaingetLineListRequest(proxyListFilter(), isLoading); }
    // A reply's lines shown as the proxy list, with fresh pings.
    void showLineList(QList<LineModel> &lines) { m_loads.showLineList(lines); }
    // The account's today list of `type` (0 IP billing, 3 traffic billing).
    void MgetTodayListRequest(int type, bool isLoading = false,
                              std::function<void(const QList<TodayListModel> &)> success = {},
                              Request::Fail fail = {})
    {
        m_loads.MgetTodayListRequest(type, isLoading, std::move(success), std::move(fail));
    }
    // The today list of the billing in use.
    Q_INVOKABLE void loadTodayList(bool isLoading = false) { MgetTodayListRequest(todayListMode(), isLoading); }
    // The stored today list, with the stored API today list in front.
    void AddLoclTodayList() { m_loads.AddLoclTodayList(); }
    // The invalid list rebuilt from todayIpList.
    void rebuildInvalidList() { m_lists.rebuildInvalidList(); }
    // The favourites.
    void MiangetCollectListRequest(bool isLoading = false,
                                   std::function<void(const QList<FavoriteListModel> &)> successBlock = {})
    {
        m_loads.MiangetCollectListRequest(isLoading, std::move(successBlock));
    }
    Q_INVOKABLE void loadFavorites(bool isLoading = false) { MiangetCollectListRequest(isLoading); }
    // A line into the favourites, and out of them.
    Q_INVOKABLE void NewFavoerite(const QString &ip, const QString &sn) { m_loads.NewFavoerite(ip, sn); }
    Q_INVOKABLE void NewCancelFavorite(const QString &ip, const QString &sn) { m_loads.NewCancelFavorite(ip, sn); }
    // "Unfavorite All Offline IP": every favourite that is not online.
    Q_INVOKABLE void unfavoriteAllOffline() { unfavoriteAllOfflineTask(); }
    QCoro::Task<> unfavoriteAllOfflineTask() { return m_loads.unfavoriteAllOfflineTask(); }
    // The pencil of a favourites row (a FavoriteListModel): the remark editor opens with it.
    Q_INVOKABLE void editFavoriteRemark(const QVariant &favorite);
    // Saves a favourite's remark; the other fields describe the line shown.
    Q_INVOKABLE void MianaddCollectRemarkRequest(const QString &ip, const QString &remark, const QString &sn,
                                                 const QString &, const QString &, const QString &, const QString &,
                                                 const QString &, const QString &)
    {
        m_loads.saveFavoriteRemark(ip, remark, sn);
    }
    // The static IPs, each with the local port it is bound to.
    Q_INVOKABLE void loadStaticProxyList(bool isLoading = false) { m_loads.loadStaticProxyList(isLoading); }

    // --- The port context menu and the bindings (home_controller_ports.cpp).

    // Opens the port context menu for a row on a secondary mouse click; `rowKind` 2 for static IPs.
    void showIpMenu(Qt::MouseButtons buttons, bool fromMouse, QPointF at, int rowKind, const IpMenuSource &source)
    {
        m_popups.showIpMenu(buttons, fromMouse, at, rowKind, source);
    }
    // The same from a view: `model` holds the row's model.
    Q_INVOKABLE void showIpMenuFor(int buttons, bool fromMouse, qreal x, qreal y, int rowKind, const QVariant &model);
    // One item per port-table entry: "40003(free)" or "40003(used)".
    QList<PortMenuItem> getPopupMenuItems() const { return m_popups.getPopupMenuItems(); }
    // The context menu's entry, with the range row when wanted.
    PortMenuEntry buildPortPopupMenuItem(bool wantRange, bool isStatic = false) const
    {
        return m_popups.buildPortPopupMenuItem(wantRange, isStatic);
    }
    // A port chosen in the port menu: the row is bound to it.
    Q_INVOKABLE void choosePort(const QString &port);
    QCoro::Task<> choosePortTask(QString port);
    // The "Forwarding" range row: the batch-forward confirmation.
    Q_INVOKABLE void forwardRange() { m_popups.forwardRange(); }
    // Closes the port context menu.
    Q_INVOKABLE void closeIpMenu() { m_popups.closeIpMenu(); }
    // The range the batch-forward confirmation binds.
    int batchBeginPort() const { return m_popups.batchBeginPort(); }
    int batchPortCount() const { return m_popups.batchPortCount(); }
    // Binds one line to a local port; true when the core accepted it.
    QCoro::Task<bool> MiansetPortSession(QString port, SetPortType type, std::optional<FavoriteListModel> favorite,
                                         std::optional<LineModel> line, std::optional<TodayListModel> today,
                                         bool isLoading = false);
    // Binds a static IP to a local port; none when the model or its IP is missing.
    QCoro::Task<std::optional<bool>> setStaticPortSession(QString port, std::optional<StaticIPModel> staticIp,
                                                          bool isLoading = false);
    // Binds fresh lines of proxyListFilter to the ports from `startPort`.
    Q_INVOKABLE void BatchStarBind(int startPort, int count);
    // `count` fresh lines of `filter`, for a batch binding.
    void BatchGetLinelistRequest(const FilterModel &filter, int count, bool isLoading = false,
                                 std::function<void(const QList<LineModel> &)> successBlock = {});
    // Releases one port in the core and the port table; an empty port sends nothing.
    Q_INVOKABLE void freePort(const QString &port);
    QCoro::Task<bool> freePortTask(QString port);
    // Releases every port; `account` names the account whose API today list is unbound.
    Q_INVOKABLE void freeAllPort();
    QCoro::Task<bool> freeAllPortTask(QString account);
    // The bound local addresses, one a line, to the clipboard.
    Q_INVOKABLE void copyAll();
    // The port-forward list's "free" and "Free All": the release, then the today list reloaded.
    Q_INVOKABLE void freePortFromList(const QString &port) { freePortFromListTask(port); }
    QCoro::Task<bool> freePortFromListTask(QString port);
    Q_INVOKABLE void freeAllPortFromList() { freeAllPortFromListTask(); }
    QCoro::Task<bool> freeAllPortFromListTask();
    // Tests a forwarded port through the core.
    QCoro::Task<> cheakIPisWork(QString port, Request::Fail fail, Request::Success success);
    // The today list's "Check": portChecking until the test ends.
    Q_INVOKABLE void Homecheakipiswork(const QString &port);

    // --- Refunds (home_controller_refund.cpp).

    // Returns an extracted IP (a TodayListModel) for a refund; `checkOnline` refuses online entries.
    Q_INVOKABLE void returnIp(const QVariant &model, bool checkOnline);
    QCoro::Task<bool> returnIpTask(TodayListModel entry, bool checkOnline);
    // The refund result dialogs; only their "ok" closes them.
    Q_INVOKABLE void showReturnFailedDialog();
    Q_INVOKABLE void showReturnSuccessDialog(const QString &text);

    // --- Messages, the update notice, partners, the batch confirmation (home_controller_dialogs.cpp).

    // A message chosen: its body into selectedMessageText, and it is read from now on.
    Q_INVOKABLE void chooseMessage(int row);
    // "One-Click Read": every message is read.
    Q_INVOKABLE void readAllMessages();
    // Whether updateModel asks for the update before the client is used.
    Q_INVOKABLE bool isForcedUpdate() const;
    // "Remind me later": a forced update shows why the notice stays, any other closes it.
    Q_INVOKABLE void remindUpdateLater();
    // "Update and restart": the same, then the download page in the browser.
    Q_INVOKABLE void updateAndRestart();
    // The partner panel was built: with no partner held, they are fetched again.
    Q_INVOKABLE void partnerPanelShown();
    // The batch-forward confirmation's "Confirm": binds the range its menu row showed.
    Q_INVOKABLE void confirmBatchForward();

    // --- Popups, navigation, dialogs and links (PopupState, home_controller_popups.cpp).

    // Each opens its popup of the switch table and closes the others.
    Q_INVOKABLE void showCountrySearchView();
    Q_INVOKABLE void showStateSearchView();
    Q_INVOKABLE void showCitySearchView();
    Q_INVOKABLE void showIspSearchView();
    Q_INVOKABLE void showPostalSearchView();
    Q_INVOKABLE void showPersonalCenterView();
    Q_INVOKABLE void showChangIpView();
    Q_INVOKABLE void showChangNumSel();
    Q_INVOKABLE void showLocaLAN();
    Q_INVOKABLE void showAutoRef();
    // Closes every popup of the switch table; the panels stay.
    Q_INVOKABLE void closeAllPopupView();
    // A left-column item: 1 rotating residential IPs, 2 settings, 4 static residential IPs.
    Q_INVOKABLE void clickLeftButton(int item, bool isDark);
    // A workspace list-type tab, 1 to 5.
    Q_INVOKABLE void ispProxyTopNavigationClick(int type, bool isDark);
    // The static page's tab: the extraction page's tabs back to the first.
    Q_INVOKABLE void apiProxyTopNavigationClick();
    // "Invalid S5" and "Port Forward List": the list while signed in, else the login dialog.
    Q_INVOKABLE void openInvalidList();
    Q_INVOKABLE void openPortForwardList();
    // Modal dialogs; the login dialog is open at most once at a time.
    Q_INVOKABLE void showLoginPage();
    Q_INVOKABLE void showRegisterPage();
    Q_INVOKABLE void showNewFeedbackviewAlert();
    Q_INVOKABLE void showCdkViewAlert();
    // The links between the two account dialogs: one closes, the other opens.
    Q_INVOKABLE void loginToRegister();
    Q_INVOKABLE void registerToLogin();
    // The views of the dialogs above, by name.
    static QStringList dialogViewNames();
    // Opens an http or https link in the system browser; anything else opens nothing.
    Q_INVOKABLE void jumpBrowser(const QString &url);
    // The service's pages the window links to, and the web site's host name.
    Q_INVOKABLE QString webSiteLink() const;
    Q_INVOKABLE QString referralLink() const;
    Q_INVOKABLE QString privacyPolicyLink() const;
    Q_INVOKABLE QString countryCodeLink() const;
    Q_INVOKABLE QString documentationLink() const;
    Q_INVOKABLE QString videoTutorialLink() const;
    Q_INVOKABLE QString webSiteHost() const;
    // The selection menus' entries; the local-address menu offers the start-up address and loopback.
    Q_INVOKABLE QStringList localAddressChoices() const;
    Q_INVOKABLE void chooseLineCount(const QString &count);
    Q_INVOKABLE void chooseLocalAddress(const QString &address);
    Q_INVOKABLE void chooseAutoRefreshMinutes(const QString &minutes);
    Q_INVOKABLE void chooseDefaultBilling(int mode);
    // 0 English, 1 Traditional Chinese (the setting model's language list).
    Q_INVOKABLE void chooseLanguage(int index);
    // The balance-kind menu: IP billing or traffic billing for this run.
    Q_INVOKABLE void chooseBalanceKind(bool ipBilling);
    // The personal centre's copy icon: the account's e-mail to the clipboard.
    Q_INVOKABLE void copyAccountEmail();
    // Writes the hover holder `holder` (a Hover::Holder); Hover::None writes nothing.
    Q_INVOKABLE void setHover(int holder, bool hovered) { m_popups.setHover(holder, hovered); }
    // Escape: closes the topmost dialog, else the topmost layer of the page; false when none was open.
    Q_INVOKABLE bool closeTopLayer();
    // A traffic amount in thousands, as the shortest decimal text ("2.5", "3.0").
    Q_INVOKABLE QString thousandthsText(qint64 amount) const;

    // --- The settings page (home_controller_settings.cpp).

    // "Used": applies the port range; the running core and the links take it.
    Q_INVOKABLE void applyPortRange() { applyPortRangeTask(); }
    QCoro::Task<> applyPortRangeTask();
    // The country limit's "Save", checked against the location table.
    Q_INVOKABLE void saveLimitCountry();
    // The freeze time's "Save", as typed.
    Q_INVOKABLE void saveFreezeTime();
    // The billing button: opens or closes the default-billing menu.
    Q_INVOKABLE void switchDefaultBillingMenu();
    // The billing "Save": defaultBillingMode for the next start.
    Q_INVOKABLE void saveDefaultBillingMode();
    // The launch toggle, as the system reports launch at login.
    Q_INVOKABLE void switchLaunchAtLogin();

    // Set once the local proxy core was started for the current login.
    bool proxyStarted = false;
    // The local address found at start-up; the local-address menu restores it.
    QString startupLocalAddress;
    // How long the browser login polls at most.
    int &browserLoginMaxMs = m_account.browserLoginMaxMs;

    static constexpr int kTimeoutRepeats = rooms::kTimeoutRepeats;
    static constexpr int kBalanceRefreshDelayMs = Balances::kRefreshAfterReportsMs;
    static constexpr int kRebindDelayMs = CoreBindings::kRebindDelayMs;
    static constexpr int kCloseDelayMs = 1000;
    static constexpr int kBrowserPollMs = AccountSession::kBrowserPollMs;
    static constexpr int kBrowserLoginMaxMs = AccountSession::kBrowserLoginMaxMs;
    static constexpr auto kLoginDialog = AccountSession::kLoginDialog;
    static constexpr auto kRegisterDialog = "RegisterPage";
    static constexpr auto kCdkDialog = "HomeCdkView";
    static constexpr auto kReturnSuccessDialog = "ReturnIPSuccessWidget";
    static constexpr auto kReturnFailedDialog = "ReturnIPFailedWidget";
    static constexpr int kReturnDialogWidth = 300;
    static constexpr int kReturnDialogHeight = 240;

private:
    // The login dialog's and feedback form's fields from a login.
    void fillAccountFields(const LoginModel &login);
    void onConfig(const ConfigModel &config);
    QCoro::Task<> storeMatchedIsps(IspListReply reply);
    void onApiHistoryEvent(const ApiHistoryListEvent &event);
    // A sign-out or another account begins a new session.
    void followAccount();
    // What follows a login, in the order of a password login or a browser login.
    void onLoggedIn(const LoginModel &login, const std::function<void()> &success, bool browserLogin);
    // The small start-up requests whose last try met no answer.
    enum Unanswered : unsigned { PartnersUnanswered = 1, UpdateUnanswered = 2, AdvertUnanswered = 4,
                                 PublicIpUnanswered = 8 };
    // A failure callback that marks `request` unanswered on no answer; quiet while connecting.
    Request::Fail markUnanswered(Unanswered request, bool quiet = true);
    void askUnansweredAgain();

    QTimer m_closeProxyTimer;
    // The session whose start of the core is under way.
    std::optional<quint64> m_startingSession;
    // The address the running core serves on (with loopback).
    QString m_coreAddress;
    // The login or a core setting changed while the core started: handed over once it runs.
    bool m_coreUpdateWanted = false;
    // Port tests of the today list: only the newest one's answer counts.
    quint64 m_portCheckGeneration = 0;
    bool m_hasConfig = false;
    RetryPacer m_configRetry{[this] { configRequest(); }};
    unsigned m_unanswered = 0;

    // The rooms.
    WindowUtil m_windowUtil;
    PageState m_page;
    SharedLists m_lists;
    AccountSession m_account;
    Balances m_balances;
    ListLoads m_loads;
    PopupState m_popups;
    CoreBindings *m_bindings;
};
