#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "controller_inject.h"
#include "http/request_repository.h"
#include "pages/home/controller/balances/balances.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "pages/home/controller/hover_holder.h"
#include "pages/home/controller/lists/list_loads.h"
#include "pages/home/controller/popups/popup_state.h"
#include "pages/home/controller/session/account_session.h"
#include "pages/home/controller/shared/room_requests.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/filter_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/port_menu_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/model/update_model.h"
#include "pages/home/viewModel/favoriteList_sort_viewModel.h"
#include "pages/home/viewModel/home_search_viewModel.h"
#include "pages/home/viewModel/home_setting_viewModel.h"
#include "pages/home/viewModel/apiProxy_filter_viewModel.h"
#include "pages/home/viewModel/apiProxy_top_navigation_viewModel.h"
#include "pages/home/viewModel/home_feedback_viewModel.h"
#include "pages/home/viewModel/home_login_viewModel.h"
#include "pages/home/viewModel/ispProxy_autoproxy_viewModel.h"
#include "pages/home/viewModel/ispProxy_bottom_viewModel.h"
#include "pages/home/viewModel/ispProxy_filter_viewModel.h"
#include "pages/home/viewModel/ispProxy_top_navigation_viewModel.h"
#include "pages/home/viewModel/left_navigation_viewModel.h"
#include "pages/home/viewModel/staticIPs_top_navigation_viewModel.h"
#include "pages/home/viewModel/proxyList_sort_viewModel.h"
#include "pages/home/viewModel/todayList_sort_viewModel.h"
#include "pages/login/model/login_model.h"
#include "utils/retry_pacer.h"
#include "utils/window_utils.h"

#include <QtQml/qqmlregistration.h>

#include <QCoroTask>
#include <QFuture>
#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;
struct ApiHistoryListEvent;

// The application's one state hub: every piece of state that more than one
// view shows, in reactive holders, the view models of the window, and the
// start-up sequence.  Views reach it as the QML singleton HomePageController;
// it is created by the first lookup and lives until the process ends.
class HomePageController : public BaseGetController
{
    Q_OBJECT
    // Reached from QML as the singleton of home_controller_qml.h.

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

    // The balances and the billing mode (Balances).
    QEV_BALANCES_FACE(m_balances)

    // Flags, texts and numbers.
    QEV_HOLDER(bool, showNoticeBanner, setShowNoticeBanner, false)
    QEV_READONLY_HOLDER(QString, noticeTitle, setNoticeTitle, )
    QEV_READONLY_HOLDER(QString, noticeSubtitle, setNoticeSubtitle, )
    QEV_HOLDER(bool, registerEmailFocused, setRegisterEmailFocused, false)
    QEV_HOLDER(bool, registerPasswordFocused, setRegisterPasswordFocused, false)
    QEV_HOLDER(bool, registerCodeFocused, setRegisterCodeFocused, false)
    QEV_HOLDER(bool, loginEmailFocused, setLoginEmailFocused, false)
    QEV_HOLDER(bool, loginPasswordFocused, setLoginPasswordFocused, false)
    QEV_HOLDER(bool, isDark, setIsDark, false)
    QEV_READONLY_HOLDER(bool, showIspBottomBar, setShowIspBottomBar, true)
    QEV_READONLY_HOLDER(bool, isFavoriteTab, setIsFavoriteTab, false)
    QEV_HOLDER(bool, showTopBarBalance, setShowTopBarBalance, true)
    QEV_HOLDER(bool, filterExpanded, setFilterExpanded, false)
    QEV_READONLY_HOLDER(QString, languageCode, setLanguageCode, )
    QEV_READONLY_HOLDER(QString, publicIp, setPublicIp, QStringLiteral("----"))
    QEV_READONLY_HOLDER(QString, localAddress, setLocalAddress, )
    QEV_READONLY_HOLDER(QString, lineCountText, setLineCountText, QStringLiteral("100"))
    QEV_READONLY_HOLDER(QString, autoRefreshMinutesText, setAutoRefreshMinutesText, QStringLiteral("5"))
    QEV_READONLY_HOLDER(QString, appVersion, setAppVersion, )
    QEV_READONLY_HOLDER(QString, appBuildNumber, setAppBuildNumber, )
    QEV_READONLY_HOLDER(int, ispTab, setIspTab, 1)
    QEV_READONLY_HOLDER(int, staticTab, setStaticTab, 1)
    QEV_HOLDER(bool, showOfflineIPs, setShowOfflineIPs, true)
    QEV_READONLY_HOLDER(bool, isTodayTab, setIsTodayTab, false)
    QEV_READONLY_HOLDER(bool, isLogin, setIsLogin, false)
    QEV_HOLDER(bool, loginPasswordHidden, setLoginPasswordHidden, true)
    QEV_HOLDER(bool, registerPasswordHidden, setRegisterPasswordHidden, true)
    // The body of the message chosen last in the messages overlay (HTML as the
    // service sent it; the pane renders it through SafeHtml).
    QEV_READONLY_HOLDER(QString, selectedMessageText, setSelectedMessageText, )
    QEV_HOLDER(bool, showAutoRefreshControl, setShowAutoRefreshControl, false)
    // The proxy list's scroll position (its top, in logical pixels), kept
    // while the page is rebuilt; only the list itself moves it.
    QEV_HOLDER(qreal, proxyListScrollController, setProxyListScrollController, 0)

    // Lists; the port table, the today, invalid and API lists and the
    // invalid count are the shared lists'.
    QEV_SHARED_LISTS_FACE(m_lists)
    QEV_LIST_LOADS_FACE(m_loads)
    QEV_CONSTANT(GadgetListModel<HomeMessageModel>, messageList)
    QEV_CONSTANT(GadgetListModel<HomePartnerModel>, partnerList)

    // The popups, the overlay stack's layers, the hover flags and the port
    // context menu (PopupState).
    QEV_POPUP_STATE_FACE(m_popups)

    // Layers of the home page's overlay stack, and the remark editor.
    QEV_READONLY_HOLDER(bool, portChecking, setPortChecking, true)
    QEV_HOLDER(QString, noteRemark, setNoteRemark, )
    QEV_HOLDER(QString, noteIp, setNoteIp, )
    QEV_HOLDER(QString, noteSn, setNoteSn, )
    QEV_HOLDER(QString, noteServer, setNoteServer, )
    QEV_HOLDER(QString, noteCountry, setNoteCountry, )
    QEV_HOLDER(QString, noteState, setNoteState, )
    QEV_HOLDER(QString, noteCity, setNoteCity, )
    QEV_HOLDER(QString, notePostal, setNotePostal, )
    QEV_HOLDER(QString, noteBindTime, setNoteBindTime, )
    // The port check's result and the batch binding's end, shown by the
    // port-check tip and the batch-forward confirmation.
    QEV_READONLY_HOLDER(bool, isCheckSuccess, setIsCheckSuccess, false)
    QEV_READONLY_HOLDER(bool, batchBindDone, setBatchBindDone, false)
    // Why the last port test failed; empty while it runs or after success.
    QEV_READONLY_HOLDER(QString, portCheckFailure, setPortCheckFailure, )
    // The balance change the refund success dialog shows ("4 -> 5").
    QEV_READONLY_HOLDER(QString, returnBalanceText, setReturnBalanceText, )


    // Text fields of the dialogs.
    QEV_HOLDER(QString, cdkController, setCdkController, )
    QEV_HOLDER(QString, emailController, setEmailController, )
    QEV_HOLDER(QString, passwordController, setPasswordController, )
    // A login or a gift-code exchange is under way: its button is disabled.
    QEV_ACCOUNT_SESSION_FACE(m_account)
    QEV_READONLY_HOLDER(bool, cdkPending, setCdkPending, false)


public:
    explicit HomePageController(QObject *parent = nullptr);

    static HomePageController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;

    WindowUtil *windowUtil() { return &m_windowUtil; }

    // --- Start-up, configuration, timers, balances, billing mode, messages
    // (home_controller.cpp, home_controller_startup.cpp,
    // home_controller_balance.cpp).

    // The network part of the start-up: configuration, public IP, advert,
    // version, update check and local address, then, when a login is
    // stored, its fields and the automatic re-login.
    void initWithNetwork();
    // The service configuration; once it is in, the refresh timers start.
    // A try that met no answer is asked again (RetryPacer) until one comes;
    // a refusal is shown and stands.
    void configRequest();
    // Starts the country and today-list refreshes once a configuration has
    // arrived and a user is signed in, whichever comes last; never twice.
    void _startTimer();
    // The automatic re-login with the stored login (AccountSession).
    void reLogin(bool isLoading = false) { m_account.reLogin(isLoading); }
    // Whether the stored login waits to be signed in again.
    bool stillConnecting() const { return m_account.stillConnecting(); }
    // While the client is still connecting, tells the user so and gives true.
    bool refuseWhileConnecting() const { return m_account.refuseWhileConnecting(); }
    // The machine came online: what the start-up still waits for from the
    // service is asked at once.
    void networkOnline();
    // Reloads the country tree and the ISP list (named from the ASN list on
    // a background thread and stored as isp_json) into the dropdowns.
    void refreshLocationData();
    // Follows ApiHistoryListEvent: the reported entries join the API history
    // at once, and
    // both balances once, a few seconds after the first of a burst.
    void initEventBus();
    // The partners, the update check, the advert and the public IP: each
    // that met no answer is asked again, once, when the service next
    // answers the configuration or a login (askUnansweredAgain).
    void GetHomepatren();
    void checkUpdateRequest();
    void activePopupRequest();
    // The public IP; with the indicator, a success toast too.
    Q_INVOKABLE void checkIp(bool isLoading = false);
    // The stored today list, with the stored API today list in front.
    void AddLoclTodayList() { m_loads.AddLoclTodayList(); }

    // --- List loading (ListLoads): nothing while nobody is signed in; of
    // two overlapping loads of one list only the newest reply is shown.

    // The service's lines for `filter` into proxyLineList.
    void MaingetLineListRequest(const FilterModel &filter, bool isLoading = false,
                                std::function<void(const QList<LineModel> &)> successBlock = {},
                                Request::Fail fail = {})
    {
        m_loads.MaingetLineListRequest(filter, isLoading, std::move(successBlock), std::move(fail));
    }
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
    Q_INVOKABLE void loadTodayList(bool isLoading = false) { MgetTodayListRequest(todayListMode(), isLoading); }
    // The invalid list rebuilt from todayIpList (SharedLists).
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
    // The pencil of a favourites row (`favorite` a FavoriteListModel): the
    // remark editor opens with the favourite and its current remark.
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

    // --- Account session and the proxy core (home_controller_session.cpp).

    // Signs in with emailController and passwordController and stores the
    // login; `success` runs once it is stored.  Then the account's data
    // loads and, once per login, the proxy core starts.
    void login(std::function<void()> success = {});
    // The login dialog's "Log In": the dialog closes on success.  Nothing
    // is sent while a login is under way.
    Q_INVOKABLE void loginFromDialog();
    // A registration's new account: signed in with the same steps as a
    // password login; `success` closes the registration dialog.
    void signInRegistered(const LoginModel &login, const std::function<void()> &success);
    // The login dialog's "Google Login": the service's browser page with a
    // fresh device value, then one status poll a second until a login
    // succeeds, a logout, or five minutes have passed; closing the login
    // dialog does not end it.  A failed poll is shown once, while the
    // dialog is open; with the dialog closed the poll fails silently.
    Q_INVOKABLE void startBrowserLogin() { m_account.startBrowserLogin(); }
    // One poll of the browser login started last.
    void CheakGoogle(std::function<void()> success = {}) { m_account.CheakGoogle(std::move(success)); }
    bool browserLoginPolling() const { return m_account.browserLoginPolling(); }
    // Reloads everything that belongs to the account.
    Q_INVOKABLE void updateUserData();
    Q_INVOKABLE void logout();
    // Starts the local proxy core for the signed-in account (once: a start
    // under way or done is not repeated) and, two seconds later, binds the
    // saved ports again.  A start that finds the account signed out or
    // changed after any of its waits starts nothing, or stops the core at
    // once: a core runs only for the account signed in now.  Called again
    // while the core runs (after a re-login), it hands the core the stored
    // login instead (updateCore).
    Q_INVOKABLE void startProxy();
    QCoro::Task<> startProxyTask();
    // Hands the running core the stored login (its session as the client's
    // requests carry it) and the port range in force, keeping its bindings;
    // false when no core runs for this login.
    QCoro::Task<bool> updateCore();
    // The same for a setting the core's requests carry (the port range,
    // the language): a core that is still starting takes it once it runs.
    QCoro::Task<> updateCoreWhenRunning();
    // Binds the saved ports of portForwardList again (CoreBindings::rebindSaved).
    QCoro::Task<> setLastPortsSession();
    QCoro::Task<> closeProxy();
    // Redeems the gift code of cdkController; nothing is sent while an
    // exchange is under way.
    Q_INVOKABLE void exchangeCdk();

    // Delay of the re-binding after the core started, and of its stop after
    // a logout.
    static constexpr int kRebindDelayMs = CoreBindings::kRebindDelayMs;
    static constexpr int kCloseDelayMs = 1000;
    // The browser login's poll period and how long it polls at most.
    static constexpr int kBrowserPollMs = AccountSession::kBrowserPollMs;
    static constexpr int kBrowserLoginMaxMs = AccountSession::kBrowserLoginMaxMs;

    // --- Port context menu and bindings (home_controller_ports.cpp).

    // Opens the port context menu at `at` for a row on a secondary click
    // of the mouse (PopupState); `rowKind` 1 list rows, 2 static-IP rows.
    void showIpMenu(Qt::MouseButtons buttons, bool fromMouse, QPointF at, int rowKind, const IpMenuSource &source)
    {
        m_popups.showIpMenu(buttons, fromMouse, at, rowKind, source);
    }
    // The same from a view: `model` holds the row's LineModel,
    // TodayListModel, FavoriteListModel or StaticIPModel.
    Q_INVOKABLE void showIpMenuFor(int buttons, bool fromMouse, qreal x, qreal y, int rowKind, const QVariant &model);
    // One item per port-table entry: "40003(free)" or "40003(used)".
    QList<PortMenuItem> getPopupMenuItems() const { return m_popups.getPopupMenuItems(); }
    // The context menu's entry; the range row only when wanted, not static
    // and the port table is not empty.
    PortMenuEntry buildPortPopupMenuItem(bool wantRange, bool isStatic = false) const
    {
        return m_popups.buildPortPopupMenuItem(wantRange, isStatic);
    }
    // A port chosen in the port menu.
    Q_INVOKABLE void choosePort(const QString &port);
    QCoro::Task<> choosePortTask(QString port);
    // The "Forwarding" range row: the batch-forward confirmation.
    Q_INVOKABLE void forwardRange() { m_popups.forwardRange(); }
    Q_INVOKABLE void closeIpMenu() { m_popups.closeIpMenu(); }

    // Binds one line (the first of line, today-list line, favourite) to a
    // local port; true when the core accepted it.
    QCoro::Task<bool> MiansetPortSession(QString port, SetPortType type, std::optional<FavoriteListModel> favorite,
                                         std::optional<LineModel> line, std::optional<TodayListModel> today,
                                         bool isLoading = false);
    // Binds a static IP to a local port; true when the core accepted it,
    // none when the model or its IP is missing.
    QCoro::Task<std::optional<bool>> setStaticPortSession(QString port, std::optional<StaticIPModel> staticIp,
                                                          bool isLoading = false);
    // Binds fresh lines of proxyListFilter to the ports from `startPort`.
    Q_INVOKABLE void BatchStarBind(int startPort, int count);
    void BatchGetLinelistRequest(const FilterModel &filter, int count, bool isLoading = false,
                                 std::function<void(const QList<LineModel> &)> successBlock = {});
    // Releases one port, or all ports, in the core and the port table; an
    // empty port sends nothing.
    Q_INVOKABLE void freePort(const QString &port);
    QCoro::Task<bool> freePortTask(QString port);
    Q_INVOKABLE void freeAllPort();
    // `account` names the account whose API today list is unbound.
    QCoro::Task<bool> freeAllPortTask(QString account);
    // The bound local addresses, one a line, to the clipboard.
    Q_INVOKABLE void copyAll();
    // The port-forward list's "free" and "Free All": the release, then, once
    // the core has answered (either way), the today list reloaded without
    // the loading indicator.
    Q_INVOKABLE void freePortFromList(const QString &port) { freePortFromListTask(port); }
    QCoro::Task<bool> freePortFromListTask(QString port);
    Q_INVOKABLE void freeAllPortFromList() { freeAllPortFromListTask(); }
    QCoro::Task<bool> freeAllPortFromListTask();
    // Tests a forwarded port through the core.
    QCoro::Task<> cheakIPisWork(QString port, Request::Fail fail, Request::Success success);
    // The today list's "Check": portChecking until the test ends.
    Q_INVOKABLE void Homecheakipiswork(const QString &port);
    // The base address of the core's control API, on coreHost.
    QString coreApiBase() const;
    // The address by which the client and its links reach the core: the
    // chosen local address while the running core listens on it (its own
    // address or loopback), else the address the core serves on.
    QString coreHost() const;
    // Points both extraction links at coreHost and into the port range in
    // force: a link port outside the range moves to its first port (the
    // fields that show it too), and both links are rebuilt.
    void followCore();

    // --- Refunds and the releases of the invalid list
    // (home_controller_refund.cpp).

    // Returns an extracted IP (`model` a TodayListModel) for a refund of its
    // IP balance: the refund rule refuses it at once, or the service is
    // asked; a refusal opens the failure dialog, a grant the success dialog
    // with the balance change, then the IP balance and the today list
    // reload.  `checkOnline` refuses online entries (the today list's
    // "Apply"; the invalid list holds offline entries only).  True when
    // the refund was granted.
    Q_INVOKABLE void returnIp(const QVariant &model, bool checkOnline);
    QCoro::Task<bool> returnIpTask(TodayListModel entry, bool checkOnline);
    // The refund result dialogs; only their "ok" closes them.
    Q_INVOKABLE void showReturnFailedDialog();
    Q_INVOKABLE void showReturnSuccessDialog(const QString &text);
    static constexpr auto kReturnSuccessDialog = "ReturnIPSuccessWidget";
    static constexpr auto kReturnFailedDialog = "ReturnIPFailedWidget";
    static constexpr int kReturnDialogWidth = 300;
    static constexpr int kReturnDialogHeight = 240;

    // Balances (Balances): without a stored login each opens the login
    // dialog and gives 0; a failed fetch gives the balance held before.
    QCoro::Task<qint64> getIpsNumber(bool isLoading = false, bool isShowSuccessLoading = true)
    {
        return m_balances.getIpsNumber(isLoading, isShowSuccessLoading);
    }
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
    // Messages with the notice banner (after a login), and the reload that
    // keeps the read flags (whenever a message overlay is built).
    void XGetHomeMeeage();
    Q_INVOKABLE void GetHomeMeeage();

    // --- The messages overlay, the update notice, the partner panel and
    // the batch-forward confirmation (home_controller_dialogs.cpp).

    // A message of messageList chosen: its body into selectedMessageText
    // (empty for a message without one), and it is read from now on.
    Q_INVOKABLE void chooseMessage(int row);
    // "One-Click Read": every message of messageList is read.
    Q_INVOKABLE void readAllMessages();
    // Whether updateModel asks for the update before the client is used:
    // force_update "true", trimmed, in any case.
    Q_INVOKABLE bool isForcedUpdate() const;
    // The update notice's close icon and "Remind me later": a forced update
    // shows why the notice stays, any other closes it.
    Q_INVOKABLE void remindUpdateLater();
    // "Update and restart": the same, then the download page (http or https
    // only) in the browser.  Nothing is downloaded or run here.
    Q_INVOKABLE void updateAndRestart();
    // The partner panel was built: with no partner held, they are fetched
    // again.
    Q_INVOKABLE void partnerPanelShown();
    // The batch-forward confirmation's "Confirm": closes it and binds the
    // range its menu row showed when it was chosen (at least one port).
    Q_INVOKABLE void confirmBatchForward();
    // The range the confirmation binds, taken by forwardRange().
    int batchBeginPort() const { return m_popups.batchBeginPort(); }
    int batchPortCount() const { return m_popups.batchPortCount(); }

    // The period of a periodic refresh given in seconds: none below one
    // second, at most a day.
    static std::optional<int> refreshIntervalMs(qint64 seconds) { return ListLoads::refreshIntervalMs(seconds); }
    const QTimer &countryRefreshTimer() const { return m_loads.countryRefreshTimer(); }
    const QTimer &todayRefreshTimer() const { return m_loads.todayRefreshTimer(); }

    // The local address found at start-up; the local-address menu restores
    // localAddress from it.
    QString startupLocalAddress;
    // How long the browser login polls at most (AccountSession's).
    int &browserLoginMaxMs = m_account.browserLoginMaxMs;

    // How often a timed-out request is repeated.
    static constexpr int kTimeoutRepeats = rooms::kTimeoutRepeats;
    // Delay of the balance refresh after API history events.
    static constexpr int kBalanceRefreshDelayMs = Balances::kRefreshAfterReportsMs;
    // The login dialog's view.
    static constexpr auto kLoginDialog = AccountSession::kLoginDialog;
    // The registration and gift-code dialogs' views.
    static constexpr auto kRegisterDialog = "RegisterPage";
    static constexpr auto kCdkDialog = "HomeCdkView";

private:
    // The login dialog's and feedback form's fields from a login.
    void fillAccountFields(const LoginModel &login);
    void onConfig(const ConfigModel &config);
    QCoro::Task<> storeMatchedIsps(IspListReply reply);
    void onApiHistoryEvent(const ApiHistoryListEvent &event);

    // Follows the account signed in: a sign-out or another account begins a
    // new session.
    void followAccount();
    // Fills the account fields from the stored login and runs what follows
    // a login, in the order of a password login or a browser login.
    void onLoggedIn(const LoginModel &login, const std::function<void()> &success, bool browserLogin);

    QTimer m_closeProxyTimer;
    // The session whose start of the core is under way.
    std::optional<quint64> m_startingSession;
    // The address the running core serves on (with loopback).
    QString m_coreAddress;
    // The login or a setting of the core changed while the core was
    // starting: it is handed over once the start is done.
    bool m_coreUpdateWanted = false;
    // Port tests of the today list: only the newest one's answer counts.
    quint64 m_portCheckGeneration = 0;
    bool m_hasConfig = false;
    RetryPacer m_configRetry{[this] { configRequest(); }};
    // The small start-up requests whose last try met no answer.
    enum Unanswered : unsigned { PartnersUnanswered = 1, UpdateUnanswered = 2, AdvertUnanswered = 4,
                                 PublicIpUnanswered = 8 };
    unsigned m_unanswered = 0;
    // A failure callback that marks `request` unanswered on no answer.
    // Its toast is that of quietWhileConnecting(), or always shown when the
    // user asked (`quiet` false).
    Request::Fail markUnanswered(Unanswered request, bool quiet = true);
    void askUnansweredAgain();

public:

    // --- Popup switches, navigation, dialogs and links
    // (home_controller_popups.cpp).
    // Each switch opens its popup and closes the other popups of the
    // window's switch table (the five search dropdowns, the personal centre
    // and the six selection menus); calling it again leaves it open.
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

    // A left-column item: 1 rotating residential IPs, 2 settings, 4 static
    // residential IPs.
    Q_INVOKABLE void clickLeftButton(int item, bool isDark);
    // A workspace list-type tab, 1 to 5.
    Q_INVOKABLE void ispProxyTopNavigationClick(int type, bool isDark);
    // The static page's tab: the extraction page's tabs back to the first.
    Q_INVOKABLE void apiProxyTopNavigationClick();

    // The tab bar's "Invalid S5" and "Port Forward List": the invalid list
    // or the port-forward list while the stored login flag (IsLogin) is
    // set, else the login dialog.
    Q_INVOKABLE void openInvalidList();
    Q_INVOKABLE void openPortForwardList();

    // Modal dialogs.  The login dialog is open at most once at a time; the
    // gift-code dialog opens with an empty code.
    Q_INVOKABLE void showLoginPage();
    Q_INVOKABLE void showRegisterPage();
    Q_INVOKABLE void showNewFeedbackviewAlert();
    Q_INVOKABLE void showCdkViewAlert();
    // The links between the two account dialogs: one closes, the other
    // opens.
    Q_INVOKABLE void loginToRegister();
    Q_INVOKABLE void registerToLogin();
    // The views of the dialogs above, by name.
    static QStringList dialogViewNames();

    // Opens an http or https link in the system browser; an empty text or
    // any other kind of address opens nothing.
    Q_INVOKABLE void jumpBrowser(const QString &url);
    // The service's pages the window links to, and the web site's host name
    // (the left column's footer).
    Q_INVOKABLE QString webSiteLink() const;
    Q_INVOKABLE QString referralLink() const;
    Q_INVOKABLE QString privacyPolicyLink() const;
    // The service's list of country codes (the bottom bar's "Country Code").
    Q_INVOKABLE QString countryCodeLink() const;
    Q_INVOKABLE QString documentationLink() const;
    Q_INVOKABLE QString videoTutorialLink() const;
    Q_INVOKABLE QString webSiteHost() const;

    // Entries of the home page's selection menus.  The local-address menu
    // offers the address found at start-up and "127.0.0.1".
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

    // Writes the hover holder `holder` (a Hover::Holder) of the controller
    // or of its view models; Hover::None and unknown values write nothing.
    Q_INVOKABLE void setHover(int holder, bool hovered) { m_popups.setHover(holder, hovered); }
    // Escape: closes the topmost modal dialog, else the topmost layer of the
    // home page, as its close icon does (the balance-kind menu, the advert,
    // the update notice unless it is forced, the language menu, one of the
    // other selection menus or the personal centre, the port-check tip, the
    // batch confirmation, the remark editor, the port-check result, the
    // messages, the invalid list, the port-forward list, a search dropdown,
    // in that order).  False when nothing was open.
    Q_INVOKABLE bool closeTopLayer();
    // A traffic amount in thousands, as the shortest decimal text with at
    // least one digit after the point (2500 gives "2.5", 3000 "3.0").
    Q_INVOKABLE QString thousandthsText(qint64 amount) const;


    // --- The settings page (home_controller_settings.cpp).

    // "Used": applies the range of the two port fields; the rebuilt port
    // table becomes portForwardList.  A refused range changes nothing.
    Q_INVOKABLE void applyPortRange() { applyPortRangeTask(); }
    // "Used": the range, once applied, is the running core's range at once
    // and the links' (followCore).
    QCoro::Task<> applyPortRangeTask();
    // The country limit's "Save", checked against the location table.
    Q_INVOKABLE void saveLimitCountry();
    // The freeze time's "Save": stores the field as typed (FreezeTime),
    // which the next start reads back.
    Q_INVOKABLE void saveFreezeTime();
    // The billing button: opens the default-billing menu (closing the other
    // popups), or closes it when open.
    Q_INVOKABLE void switchDefaultBillingMenu();
    // The billing "Save": stores defaultBillingMode as DefualDM for the
    // next start; the billing mode in use stays as it is.
    Q_INVOKABLE void saveDefaultBillingMode();
    // The launch toggle: turns launch at login off when the system reports
    // it on, on otherwise; launchEnabled then shows what the system reports.
    Q_INVOKABLE void switchLaunchAtLogin();

    // Set once the local proxy core was started for the current login.
    bool proxyStarted = false;
    // The number of the account session (it changes at every sign-in and
    // sign-out): work begun in one session ends without effect in another.
    quint64 accountSession() const { return m_account.number(); }
    // The bindings in the local proxy core.
    CoreBindings *coreBindings() const { return m_bindings; }

private:
    WindowUtil m_windowUtil;
    SharedLists m_lists;
    AccountSession m_account;
    Balances m_balances;
    ListLoads m_loads;
    PopupState m_popups;
    CoreBindings *m_bindings;
};
