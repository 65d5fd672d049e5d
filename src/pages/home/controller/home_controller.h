#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "controller_inject.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/filter_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/model/update_model.h"
#include "pages/home/viewModel/favoriteList_sort_viewModel.h"
#include "pages/home/viewModel/home_search_viewModel.h"
#include "pages/home/viewModel/home_setting_viewModel.h"
#include "pages/home/viewModel/proxyList_sort_viewModel.h"
#include "pages/home/viewModel/todayList_sort_viewModel.h"
#include "pages/login/model/login_model.h"
#include "utils/window_utils.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The application's one state hub: every piece of state that more than one
// view shows, in reactive holders, the view models of the window, and the
// start-up sequence.  Views reach it as the QML singleton HomePageController;
// it is created by the first lookup and lives until the process ends.
class HomePageController : public BaseGetController
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // View models, owned by the controller.
    QEV_CONSTANT(HomeSearchViewModel, searchViewModel)
    QEV_CONSTANT(HomeSettingViewModel, settingViewModel)
    QEV_CONSTANT(ProxyListSortViewModel, proxyListSortViewModel)
    QEV_CONSTANT(TodayListSortViewModel, todayListSortViewModel)
    QEV_CONSTANT(FavoriteListSortViewModel, favoriteListSortViewModel)

    // Models, filters and settings.
    QEV_HOLDER(ConfigModel, configModel, setConfigModel, )
    QEV_HOLDER(UpdateModel, updateModel, setUpdateModel, )
    QEV_HOLDER(PopupModel, popupModel, setPopupModel, )
    QEV_HOLDER(LoginModel, loginModel, setLoginModel, )
    QEV_HOLDER(FilterModel, proxyListFilter, setProxyListFilter, )
    QEV_HOLDER(FilterModel, todayListFilter, setTodayListFilter, )
    QEV_HOLDER(FilterModel, favoriteListFilter, setFavoriteListFilter, )
    QEV_HOLDER(FilterModel, apiFilter, setApiFilter, )
    QEV_HOLDER(FilterModel, autoProxyFilter, setAutoProxyFilter, )
    QEV_HOLDER(AutoRefreshModel, autoRefreshModel, setAutoRefreshModel, false, 5)
    Q_PROPERTY(WindowUtil *windowUtil READ windowUtil CONSTANT)

    // Flags, texts and numbers.
    QEV_HOLDER(bool, showNoticeBanner, setShowNoticeBanner, false)
    QEV_HOLDER(QString, noticeTitle, setNoticeTitle, )
    QEV_HOLDER(QString, noticeSubtitle, setNoticeSubtitle, )
    QEV_HOLDER(bool, showDefaultBillingMenu, setShowDefaultBillingMenu, false)
    QEV_HOLDER(QString, defaultBillingModeText, setDefaultBillingModeText, QStringLiteral("0"))
    QEV_HOLDER(int, defaultBillingMode, setDefaultBillingMode, 0)
    QEV_HOLDER(bool, registerEmailFocused, setRegisterEmailFocused, false)
    QEV_HOLDER(bool, registerPasswordFocused, setRegisterPasswordFocused, false)
    QEV_HOLDER(bool, registerCodeFocused, setRegisterCodeFocused, false)
    QEV_HOLDER(bool, loginEmailFocused, setLoginEmailFocused, false)
    QEV_HOLDER(bool, loginPasswordFocused, setLoginPasswordFocused, false)
    QEV_HOLDER(bool, isDark, setIsDark, false)
    QEV_HOLDER(bool, showIspBottomBar, setShowIspBottomBar, true)
    QEV_HOLDER(bool, isFavoriteTab, setIsFavoriteTab, false)
    QEV_HOLDER(bool, showTopBarBalance, setShowTopBarBalance, true)
    QEV_HOLDER(bool, filterExpanded, setFilterExpanded, false)
    QEV_HOLDER(QString, languageCode, setLanguageCode, )
    QEV_HOLDER(QString, publicIp, setPublicIp, QStringLiteral("----"))
    QEV_HOLDER(QString, localAddress, setLocalAddress, )
    QEV_HOLDER(QString, lineCountText, setLineCountText, QStringLiteral("100"))
    QEV_HOLDER(QString, autoRefreshMinutesText, setAutoRefreshMinutesText, QStringLiteral("5"))
    QEV_HOLDER(QString, appVersion, setAppVersion, )
    QEV_HOLDER(QString, appBuildNumber, setAppBuildNumber, )
    QEV_HOLDER(bool, balanceError, setBalanceError, false)
    QEV_HOLDER(int, ipBalance, setIpBalance, 0)
    QEV_HOLDER(int, trafficBalance, setTrafficBalance, 0)
    QEV_HOLDER(int, shownBalance, setShownBalance, 0)
    QEV_HOLDER(int, ispTab, setIspTab, 1)
    QEV_HOLDER(int, staticTab, setStaticTab, 1)
    QEV_HOLDER(bool, lineListComplete, setLineListComplete, false)
    QEV_HOLDER(bool, showOfflineIPs, setShowOfflineIPs, true)
    QEV_HOLDER(bool, isTodayTab, setIsTodayTab, false)
    QEV_HOLDER(bool, isLogin, setIsLogin, false)
    QEV_HOLDER(bool, loginPasswordHidden, setLoginPasswordHidden, true)
    QEV_HOLDER(bool, registerPasswordHidden, setRegisterPasswordHidden, true)
    QEV_HOLDER(QString, selectedMessageHtml, setSelectedMessageHtml, )
    // "1" IP balance, "2" traffic balance; starts with IP billing.
    QEV_HOLDER(QString, balanceKindText, setBalanceKindText, QStringLiteral("1"))
    QEV_HOLDER(QString, balanceUnit, setBalanceUnit, QStringLiteral("IPS"))
    QEV_HOLDER(bool, isIpBilling, setIsIpBilling, true)
    QEV_HOLDER(bool, isTrafficBilling, setIsTrafficBilling, false)
    QEV_HOLDER(bool, showAutoRefreshControl, setShowAutoRefreshControl, false)
    QEV_HOLDER(QString, invalidCountText, setInvalidCountText, )
    QEV_HOLDER(QString, batchPortCountText, setBatchPortCountText, )

    // Lists.
    QEV_CONSTANT(GadgetListModel<LineModel>, proxyLineList)
    QEV_CONSTANT(GadgetListModel<TodayListModel>, todayIpList)
    QEV_CONSTANT(GadgetListModel<TodayListModel>, invalidIpList)
    QEV_CONSTANT(GadgetListModel<FavoriteListModel>, favoriteIpList)
    QEV_CONSTANT(GadgetListModel<PortForwardModel>, portForwardList)
    QEV_CONSTANT(GadgetListModel<TodayListModel>, apiHistoryList)
    QEV_CONSTANT(GadgetListModel<StaticIPModel>, staticIPList)
    QEV_CONSTANT(GadgetListModel<HomeMessageModel>, messageList)
    QEV_CONSTANT(GadgetListModel<HomePartnerModel>, partnerList)

    // Pointer-hover flags.
    QEV_HOLDER(bool, themeButtonHover, setThemeButtonHover, false)
    QEV_HOLDER(bool, messageButtonHover, setMessageButtonHover, false)
    QEV_HOLDER(bool, popupCloseHover, setPopupCloseHover, false)
    QEV_HOLDER(bool, ipBalanceRowHover, setIpBalanceRowHover, false)
    QEV_HOLDER(bool, trafficBalanceRowHover, setTrafficBalanceRowHover, false)
    QEV_HOLDER(bool, countryCodeButtonHover, setCountryCodeButtonHover, false)
    QEV_HOLDER(bool, checkButtonHover, setCheckButtonHover, false)
    QEV_HOLDER(bool, documentationItemHover, setDocumentationItemHover, false)
    QEV_HOLDER(bool, videoTutorialItemHover, setVideoTutorialItemHover, false)
    QEV_HOLDER(bool, feedbackItemHover, setFeedbackItemHover, false)
    QEV_HOLDER(bool, logOutItemHover, setLogOutItemHover, false)
    QEV_HOLDER(bool, redeemItemHover, setRedeemItemHover, false)
    QEV_HOLDER(bool, referralItemHover, setReferralItemHover, false)
    QEV_HOLDER(bool, partnerItemHover, setPartnerItemHover, false)
    QEV_HOLDER(bool, languageItemHover, setLanguageItemHover, false)

    // Layers of the home page's overlay stack, and the remark editor.
    QEV_HOLDER(bool, showPortForwardList, setShowPortForwardList, false)
    QEV_HOLDER(bool, showInvalidList, setShowInvalidList, false)
    QEV_HOLDER(bool, hasInvalid, setHasInvalid, false)
    QEV_HOLDER(bool, showUpdate, setShowUpdate, false)
    QEV_HOLDER(bool, showPersonalCenter, setShowPersonalCenter, false)
    QEV_HOLDER(bool, showAutoRefreshMenu, setShowAutoRefreshMenu, false)
    QEV_HOLDER(bool, showLineCountMenu, setShowLineCountMenu, false)
    QEV_HOLDER(bool, showLocalAddressMenu, setShowLocalAddressMenu, false)
    QEV_HOLDER(bool, showLanguageMenu, setShowLanguageMenu, false)
    QEV_HOLDER(bool, showActivePopup, setShowActivePopup, false)
    QEV_HOLDER(bool, showBalanceKindMenu, setShowBalanceKindMenu, false)
    QEV_HOLDER(bool, showMessages, setShowMessages, false)
    QEV_HOLDER(bool, showPartners, setShowPartners, false)
    QEV_HOLDER(bool, showTip, setShowTip, false)
    QEV_HOLDER(bool, portChecking, setPortChecking, true)
    QEV_HOLDER(bool, showNote, setShowNote, false)
    QEV_HOLDER(bool, showBatchForwardTip, setShowBatchForwardTip, false)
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
    QEV_HOLDER(bool, isCheckSuccess, setIsCheckSuccess, false)
    QEV_HOLDER(bool, showPortCheckSuccess, setShowPortCheckSuccess, false)
    QEV_HOLDER(bool, batchBindDone, setBatchBindDone, false)

    // Text fields of the dialogs.
    QEV_HOLDER(QString, cdkController, setCdkController, )
    QEV_HOLDER(QString, emailController, setEmailController, )
    QEV_HOLDER(QString, passwordController, setPasswordController, )

public:
    explicit HomePageController(QObject *parent = nullptr);

    static HomePageController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;

    WindowUtil *windowUtil() { return &m_windowUtil; }

    // --- Start-up, configuration, timers, balances, billing mode, messages
    // (home_controller.cpp, home_controller_startup.cpp,
    // home_controller_balance.cpp).

    // --- Popup switches, navigation, dialogs and links
    // (home_controller_popups.cpp).

    // Set once the local proxy core was started for the current login.
    bool proxyStarted = false;

private:
    WindowUtil m_windowUtil;
};
