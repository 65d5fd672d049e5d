#pragma once

#include "controller_inject.h"
#include "pages/home/controller/balances/balances.h"
#include "pages/home/controller/bindings/core_bindings.h"
#include "pages/home/controller/core/core_runner.h"
#include "pages/home/controller/hover_holder.h"
#include "pages/home/controller/lists/list_loads.h"
#include "pages/home/controller/page/page_state.h"
#include "pages/home/controller/popups/dialog_views.h"
#include "pages/home/controller/popups/popup_state.h"
#include "pages/home/controller/session/account_session.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "pages/home/controller/startup/startup_requests.h"
#include "pages/home/controller/views/view_models.h"
#include "utils/window_utils.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

// The application's one state hub, reached from QML as the singleton
// HomePageController (home_controller_qml.h): the window's view models, the
// state more than one view shows, the start-up and every call to the core.
// Each concern lives in a room the hub composes; the hub shows the rooms'
// holders as its own properties and forwards its methods to them.
class HomePageController : public BaseGetController
{
    Q_OBJECT

    // The view models, owned by the controller.
    QEV_VIEW_MODELS_FACE

    Q_PROPERTY(WindowUtil *windowUtil READ windowUtil CONSTANT)

    // The rooms' holders, shown as the hub's.
    QEV_PAGE_STATE_HOLDERS(QEV_ROOM_FACE, m_page)
    QEV_SHARED_LISTS_HOLDERS(QEV_ROOM_FACE, m_lists)
    QEV_ACCOUNT_SESSION_HOLDERS(QEV_ROOM_FACE, m_account)
    QEV_BALANCES_HOLDERS(QEV_ROOM_FACE, m_balances)
    QEV_LIST_LOADS_HOLDERS(QEV_ROOM_FACE, m_loads)
    QEV_POPUP_STATE_HOLDERS(QEV_ROOM_FACE, m_popups)
    QEV_STARTUP_REQUESTS_HOLDERS(QEV_ROOM_FACE, m_startup)

public:
    explicit HomePageController(QObject *parent = nullptr);
    static HomePageController *create(QQmlEngine *, QJSEngine *);
    void onInit() override;
    WindowUtil *windowUtil() { return &m_windowUtil; }

    // The rooms, for the client's C++ callers.
    AccountSession &account() { return m_account; }
    Balances &balances() { return m_balances; }
    ListLoads &loads() { return m_loads; }
    PopupState &popups() { return m_popups; }
    SharedLists &lists() { return m_lists; }
    StartupRequests &startup() { return m_startup; }
    CoreRunner &core() { return m_core; }
    CoreBindings *coreBindings() const { return m_bindings; }

    // --- Start-up.

    // The machine came online: what the start-up waits for is asked at once.
    void networkOnline();
    // Follows ApiHistoryListEvent into the API history and a balance refresh.
    void initEventBus();
    // The public IP; with the indicator, a success toast too.
    Q_INVOKABLE void checkIp(bool isLoading = false) { m_startup.checkIp(isLoading); }
    // The messages again, each keeping its read flag.
    Q_INVOKABLE void GetHomeMeeage() { m_startup.GetHomeMeeage(); }

    // --- The account session.

    // Signs in with emailController and passwordController; `success` once the login is stored.
    void login(std::function<void()> success = {});
    // The login dialog's "Log In": nothing is sent while a login is under way.
    Q_INVOKABLE void loginFromDialog();
    // A registration's new account, signed in as a password login is.
    void signInRegistered(const LoginModel &login, const std::function<void()> &success);
    // The login dialog's "Google Login": the browser page, then a status poll a second.
    Q_INVOKABLE void startBrowserLogin() { m_account.startBrowserLogin(); }
    // Reloads everything that belongs to the account.
    Q_INVOKABLE void updateUserData();
    // Signs out: the session ends, its ports are released and the core stops.
    Q_INVOKABLE void logout();
    // Redeems the gift code of cdkController, one exchange at a time.
    Q_INVOKABLE void exchangeCdk();
    // Starts the core once per session (it then binds the saved ports again).
    Q_INVOKABLE void startProxy() { m_core.start(); }
    // Points both extraction links at the core's host and into the port range in force.
    void followCore();

    // --- Balances.

    // The IP and traffic balances, fetched for a view.
    Q_INVOKABLE void loadIpsNumber(bool isLoading = false, bool toast = true) { m_balances.getIpsNumber(isLoading, toast); }
    Q_INVOKABLE void loadFlowNumber() { m_balances.getFlowNumber(); }

    // --- List loading.

    // The lines of proxyListFilter.
    Q_INVOKABLE void loadLineList(bool isLoading = false) { m_loads.MaingetLineListRequest(proxyListFilter(), isLoading); }
    // The today list of the billing in use.
    Q_INVOKABLE void loadTodayList(bool isLoading = false) { m_loads.MgetTodayListRequest(m_balances.todayListMode(), isLoading); }
    // The favourites.
    Q_INVOKABLE void loadFavorites(bool isLoading = false) { m_loads.MiangetCollectListRequest(isLoading); }
    // A line into the favourites, and out of them.
    Q_INVOKABLE void NewFavoerite(const QString &ip, const QString &sn) { m_loads.NewFavoerite(ip, sn); }
    Q_INVOKABLE void NewCancelFavorite(const QString &ip, const QString &sn) { m_loads.NewCancelFavorite(ip, sn); }
    // "Unfavorite All Offline IP": every favourite that is not online.
    Q_INVOKABLE void unfavoriteAllOffline() { m_loads.unfavoriteAllOfflineTask(); }
    // The pencil of a favourites row (a FavoriteListModel): the remark editor opens with it.
    Q_INVOKABLE void editFavoriteRemark(const QVariant &favorite);
    // Saves a favourite's remark; the other fields describe the line shown.
    Q_INVOKABLE void MianaddCollectRemarkRequest(const QString &ip, const QString &remark, const QString &sn,
                                                 const QString &, const QString &, const QString &, const QString &,
                                                 const QString &, const QString &);
    // The static IPs, each with the local port it is bound to.
    Q_INVOKABLE void loadStaticProxyList(bool isLoading = false) { m_loads.loadStaticProxyList(isLoading); }

    // --- The port menu and the bindings.

    // The port menu for a row's `model` on a secondary click; `rowKind` 2 for static IPs.
    Q_INVOKABLE void showIpMenuFor(int buttons, bool fromMouse, qreal x, qreal y, int rowKind, const QVariant &model);
    // A port chosen in the port menu: the row is bound to it.
    Q_INVOKABLE void choosePort(const QString &port) { choosePortTask(port); }
    QCoro::Task<> choosePortTask(QString port);
    // The "Forwarding" range row: the batch-forward confirmation.
    Q_INVOKABLE void forwardRange() { m_popups.forwardRange(); }
    // Closes the port context menu.
    Q_INVOKABLE void closeIpMenu() { m_popups.closeIpMenu(); }
    // Binds one line to a local port; true when the core accepted it.
    QCoro::Task<bool> MiansetPortSession(QString port, SetPortType type, std::optional<FavoriteListModel> favorite,
                                         std::optional<LineModel> line, std::optional<TodayListModel> today,
                                         bool isLoading = false);
    // Binds a static IP to a local port; none when the model or its IP is missing.
    QCoro::Task<std::optional<bool>> setStaticPortSession(QString port, std::optional<StaticIPModel> staticIp,
                                                          bool isLoading = false);
    // Binds fresh lines of proxyListFilter to the ports from `startPort`.
    Q_INVOKABLE void BatchStarBind(int startPort, int count);
    // Releases one port in the core and the port table; an empty port sends nothing.
    Q_INVOKABLE void freePort(const QString &port) { m_bindings->release(port); }
    // Releases every port of the account signed in.
    Q_INVOKABLE void freeAllPort();
    // The bound local addresses, one a line, to the clipboard.
    Q_INVOKABLE void copyAll();
    // The port-forward list's "free" and "Free All": the release, then the today list reloaded.
    Q_INVOKABLE void freePortFromList(const QString &port) { freePortFromListTask(port); }
    QCoro::Task<bool> freePortFromListTask(QString port);
    Q_INVOKABLE void freeAllPortFromList() { freeAllPortFromListTask(); }
    QCoro::Task<bool> freeAllPortFromListTask();
    // The today list's "Check": portChecking until the test ends.
    Q_INVOKABLE void Homecheakipiswork(const QString &port);

    // --- Refunds.

    // Returns an extracted IP (a TodayListModel) for a refund; `checkOnline` refuses online entries.
    Q_INVOKABLE void returnIp(const QVariant &model, bool checkOnline);
    QCoro::Task<bool> returnIpTask(TodayListModel entry, bool checkOnline);
    // The refund result dialogs; only their "ok" closes them.
    Q_INVOKABLE void showReturnFailedDialog();
    Q_INVOKABLE void showReturnSuccessDialog(const QString &text);

    // --- Messages, update notice, partners, batch confirmation.

    // A message chosen: its body shows, and it is read from now on.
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

    // --- Popups, navigation, dialogs and links.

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
    // The selection menus; the local-address menu offers the start-up address and loopback.
    Q_INVOKABLE QStringList localAddressChoices() const;
    Q_INVOKABLE void chooseLineCount(const QString &count);
    Q_INVOKABLE void chooseLocalAddress(const QString &address);
    Q_INVOKABLE void chooseAutoRefreshMinutes(const QString &minutes);
    Q_INVOKABLE void chooseDefaultBilling(int mode);
    // 0 English, 1 Traditional Chinese.
    Q_INVOKABLE void chooseLanguage(int index);
    // The balance-kind menu: IP billing or traffic billing for this run.
    Q_INVOKABLE void chooseBalanceKind(bool ipBilling);
    // The personal centre's copy icon: the account's e-mail to the clipboard.
    Q_INVOKABLE void copyAccountEmail();
    // Writes the hover holder `holder` (a Hover::Holder); Hover::None writes nothing.
    Q_INVOKABLE void setHover(int holder, bool hovered) { m_popups.setHover(holder, hovered); }
    // Escape: closes the topmost dialog or layer of the page; false when none was open.
    Q_INVOKABLE bool closeTopLayer();
    // A traffic amount in thousands, as the shortest decimal text ("2.5", "3.0").
    Q_INVOKABLE QString thousandthsText(qint64 amount) const;

    // --- The settings page.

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

    // The local address found at start-up; the local-address menu restores it.
    QString startupLocalAddress;

private:
    // The start-up's requests and local address, then the stored login's re-login.
    void initWithNetwork();
    // The login dialog's and feedback form's fields from a login.
    void fillAccountFields(const LoginModel &login);
    // What a room that asks the service needs of the hub.
    rooms::ServiceReach serviceReach();
    // What follows a password login or a browser login.
    void onLoggedIn(const LoginModel &login, const std::function<void()> &success, bool browserLogin);

    // Port tests of the today list: only the newest one's answer counts.
    quint64 m_portCheckGeneration = 0;

    // The rooms.
    ViewModels m_views{this};
    WindowUtil m_windowUtil;
    PageState m_page;
    SharedLists m_lists;
    AccountSession m_account;
    Balances m_balances;
    StartupRequests m_startup;
    ListLoads m_loads;
    PopupState m_popups;
    CoreRunner m_core;
    CoreBindings *m_bindings;
};
