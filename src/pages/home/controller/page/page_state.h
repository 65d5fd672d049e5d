#pragma once

#include "common/holder.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/filter_model.h"

#include <QObject>
#include <QString>

// The home page's own view state: the notice banner, the theme, the tabs,
// the texts the window shows, the dialogs' fields and focus, the remark
// editor's fields, what the port test and the last refund came to, the
// filters of the lists and links, and the automatic refresh in force.
// Holders only: the hub and the view models write them.
class PageState : public QObject
{
    Q_OBJECT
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

    // The port check under way, and the remark editor's fields.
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
    // A gift-code exchange is under way: its button is disabled.
    QEV_READONLY_HOLDER(bool, cdkPending, setCdkPending, false)
    QEV_HOLDER(FilterModel, proxyListFilter, setProxyListFilter, )
    QEV_HOLDER(FilterModel, todayListFilter, setTodayListFilter, )
    QEV_HOLDER(FilterModel, favoriteListFilter, setFavoriteListFilter, )
    QEV_HOLDER(FilterModel, apiFilter, setApiFilter, )
    QEV_HOLDER(FilterModel, autoProxyFilter, setAutoProxyFilter, )
    QEV_READONLY_HOLDER(AutoRefreshModel, autoRefreshModel, setAutoRefreshModel, false, 5)
};

// The hub's face of the page state.
#define QEV_PAGE_STATE_FACE(room)                                                               \
    QEV_ROOM_HOLDER(bool, showNoticeBanner, setShowNoticeBanner, room)                          \
    QEV_ROOM_READONLY_HOLDER(QString, noticeTitle, setNoticeTitle, room)                        \
    QEV_ROOM_READONLY_HOLDER(QString, noticeSubtitle, setNoticeSubtitle, room)                  \
    QEV_ROOM_HOLDER(bool, registerEmailFocused, setRegisterEmailFocused, room)                  \
    QEV_ROOM_HOLDER(bool, registerPasswordFocused, setRegisterPasswordFocused, room)            \
    QEV_ROOM_HOLDER(bool, registerCodeFocused, setRegisterCodeFocused, room)                    \
    QEV_ROOM_HOLDER(bool, loginEmailFocused, setLoginEmailFocused, room)                        \
    QEV_ROOM_HOLDER(bool, loginPasswordFocused, setLoginPasswordFocused, room)                  \
    QEV_ROOM_HOLDER(bool, isDark, setIsDark, room)                                              \
    QEV_ROOM_READONLY_HOLDER(bool, showIspBottomBar, setShowIspBottomBar, room)                 \
    QEV_ROOM_READONLY_HOLDER(bool, isFavoriteTab, setIsFavoriteTab, room)                       \
    QEV_ROOM_HOLDER(bool, showTopBarBalance, setShowTopBarBalance, room)                        \
    QEV_ROOM_HOLDER(bool, filterExpanded, setFilterExpanded, room)                              \
    QEV_ROOM_READONLY_HOLDER(QString, languageCode, setLanguageCode, room)                      \
    QEV_ROOM_READONLY_HOLDER(QString, publicIp, setPublicIp, room)                              \
    QEV_ROOM_READONLY_HOLDER(QString, localAddress, setLocalAddress, room)                      \
    QEV_ROOM_READONLY_HOLDER(QString, lineCountText, setLineCountText, room)                    \
    QEV_ROOM_READONLY_HOLDER(QString, autoRefreshMinutesText, setAutoRefreshMinutesText, room)  \
    QEV_ROOM_READONLY_HOLDER(QString, appVersion, setAppVersion, room)                          \
    QEV_ROOM_READONLY_HOLDER(QString, appBuildNumber, setAppBuildNumber, room)                  \
    QEV_ROOM_READONLY_HOLDER(int, ispTab, setIspTab, room)                                      \
    QEV_ROOM_READONLY_HOLDER(int, staticTab, setStaticTab, room)                                \
    QEV_ROOM_HOLDER(bool, showOfflineIPs, setShowOfflineIPs, room)                              \
    QEV_ROOM_READONLY_HOLDER(bool, isTodayTab, setIsTodayTab, room)                             \
    QEV_ROOM_READONLY_HOLDER(bool, isLogin, setIsLogin, room)                                   \
    QEV_ROOM_HOLDER(bool, loginPasswordHidden, setLoginPasswordHidden, room)                    \
    QEV_ROOM_HOLDER(bool, registerPasswordHidden, setRegisterPasswordHidden, room)              \
    QEV_ROOM_READONLY_HOLDER(QString, selectedMessageText, setSelectedMessageText, room)        \
    QEV_ROOM_HOLDER(bool, showAutoRefreshControl, setShowAutoRefreshControl, room)              \
    QEV_ROOM_HOLDER(qreal, proxyListScrollController, setProxyListScrollController, room)       \
    QEV_ROOM_READONLY_HOLDER(bool, portChecking, setPortChecking, room)                         \
    QEV_ROOM_HOLDER(QString, noteRemark, setNoteRemark, room)                                   \
    QEV_ROOM_HOLDER(QString, noteIp, setNoteIp, room)                                           \
    QEV_ROOM_HOLDER(QString, noteSn, setNoteSn, room)                                           \
    QEV_ROOM_HOLDER(QString, noteServer, setNoteServer, room)                                   \
    QEV_ROOM_HOLDER(QString, noteCountry, setNoteCountry, room)                                 \
    QEV_ROOM_HOLDER(QString, noteState, setNoteState, room)                                     \
    QEV_ROOM_HOLDER(QString, noteCity, setNoteCity, room)                                       \
    QEV_ROOM_HOLDER(QString, notePostal, setNotePostal, room)                                   \
    QEV_ROOM_HOLDER(QString, noteBindTime, setNoteBindTime, room)                               \
    QEV_ROOM_READONLY_HOLDER(bool, isCheckSuccess, setIsCheckSuccess, room)                     \
    QEV_ROOM_READONLY_HOLDER(bool, batchBindDone, setBatchBindDone, room)                       \
    QEV_ROOM_READONLY_HOLDER(QString, portCheckFailure, setPortCheckFailure, room)              \
    QEV_ROOM_READONLY_HOLDER(QString, returnBalanceText, setReturnBalanceText, room)            \
    QEV_ROOM_HOLDER(QString, cdkController, setCdkController, room)                             \
    QEV_ROOM_HOLDER(QString, emailController, setEmailController, room)                         \
    QEV_ROOM_HOLDER(QString, passwordController, setPasswordController, room)                   \
    QEV_ROOM_READONLY_HOLDER(bool, cdkPending, setCdkPending, room)                             \
    QEV_ROOM_HOLDER(FilterModel, proxyListFilter, setProxyListFilter, room)                     \
    QEV_ROOM_HOLDER(FilterModel, todayListFilter, setTodayListFilter, room)                     \
    QEV_ROOM_HOLDER(FilterModel, favoriteListFilter, setFavoriteListFilter, room)               \
    QEV_ROOM_HOLDER(FilterModel, apiFilter, setApiFilter, room)                                 \
    QEV_ROOM_HOLDER(FilterModel, autoProxyFilter, setAutoProxyFilter, room)                     \
    QEV_ROOM_READONLY_HOLDER(AutoRefreshModel, autoRefreshModel, setAutoRefreshModel, room)
