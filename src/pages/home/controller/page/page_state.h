#pragma once

#include "common/holder.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/filter_model.h"

#include <QObject>
#include <QString>

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_PAGE_STATE_HOLDERS(X, room)                                                                        \
    X(HOLDER, room, bool, showNoticeBanner, setShowNoticeBanner, false)                                        \
    X(READONLY_HOLDER, room, QString, noticeTitle, setNoticeTitle, )                                           \
    X(READONLY_HOLDER, room, QString, noticeSubtitle, setNoticeSubtitle, )                                     \
    X(HOLDER, room, bool, registerEmailFocused, setRegisterEmailFocused, false)                                \
    X(HOLDER, room, bool, registerPasswordFocused, setRegisterPasswordFocused, false)                          \
    X(HOLDER, room, bool, registerCodeFocused, setRegisterCodeFocused, false)                                  \
    X(HOLDER, room, bool, loginEmailFocused, setLoginEmailFocused, false)                                      \
    X(HOLDER, room, bool, loginPasswordFocused, setLoginPasswordFocused, false)                                \
    X(HOLDER, room, bool, isDark, setIsDark, false)                                                            \
    X(READONLY_HOLDER, room, bool, showIspBottomBar, setShowIspBottomBar, true)                                \
    X(READONLY_HOLDER, room, bool, isFavoriteTab, setIsFavoriteTab, false)                                     \
    X(HOLDER, room, bool, showTopBarBalance, setShowTopBarBalance, true)                                       \
    X(HOLDER, room, bool, filterExpanded, setFilterExpanded, false)                                            \
    X(READONLY_HOLDER, room, QString, languageCode, setLanguageCode, )                                         \
    X(READONLY_HOLDER, room, QString, publicIp, setPublicIp, QStringLiteral("----"))                           \
    X(READONLY_HOLDER, room, QString, localAddress, setLocalAddress, )                                         \
    X(READONLY_HOLDER, room, QString, lineCountText, setLineCountText, QStringLiteral("100"))                  \
    X(READONLY_HOLDER, room, QString, autoRefreshMinutesText, setAutoRefreshMinutesText, QStringLiteral("5"))  \
    X(READONLY_HOLDER, room, QString, appVersion, setAppVersion, )                                             \
    X(READONLY_HOLDER, room, QString, appBuildNumber, setAppBuildNumber, )                                     \
    X(READONLY_HOLDER, room, int, ispTab, setIspTab, 1)                                                        \
    X(READONLY_HOLDER, room, int, staticTab, setStaticTab, 1)                                                  \
    X(HOLDER, room, bool, showOfflineIPs, setShowOfflineIPs, true)                                             \
    X(READONLY_HOLDER, room, bool, isTodayTab, setIsTodayTab, false)                                           \
    X(READONLY_HOLDER, room, bool, isLogin, setIsLogin, false)                                                 \
    X(HOLDER, room, bool, loginPasswordHidden, setLoginPasswordHidden, true)                                   \
    X(HOLDER, room, bool, registerPasswordHidden, setRegisterPasswordHidden, true)                             \
    /* The body of the message chosen last in the messages overlay (HTML as the                                \
       service sent it; the pane renders it through SafeHtml). */                                              \
    X(READONLY_HOLDER, room, QString, selectedMessageText, setSelectedMessageText, )                           \
    X(HOLDER, room, bool, showAutoRefreshControl, setShowAutoRefreshControl, false)                            \
    /* The proxy list's scroll position (its top, in logical pixels), kept                                     \
       while the page is rebuilt; only the list itself moves it. */                                            \
    X(HOLDER, room, qreal, proxyListScrollController, setProxyListScrollController, 0)                         \
    /* The port check under way, and the remark editor's fields. */                                            \
    X(READONLY_HOLDER, room, bool, portChecking, setPortChecking, true)                                        \
    X(HOLDER, room, QString, noteRemark, setNoteRemark, )                                                      \
    X(HOLDER, room, QString, noteIp, setNoteIp, )                                                              \
    X(HOLDER, room, QString, noteSn, setNoteSn, )                                                              \
    X(HOLDER, room, QString, noteServer, setNoteServer, )                                                      \
    X(HOLDER, room, QString, noteCountry, setNoteCountry, )                                                    \
    X(HOLDER, room, QString, noteState, setNoteState, )                                                        \
    X(HOLDER, room, QString, noteCity, setNoteCity, )                                                          \
    X(HOLDER, room, QString, notePostal, setNotePostal, )                                                      \
    X(HOLDER, room, QString, noteBindTime, setNoteBindTime, )                                                  \
    /* The port check's result and the batch binding's end, shown by the                                       \
       port-check tip and the batch-forward confirmation. */                                                   \
    X(READONLY_HOLDER, room, bool, isCheckSuccess, setIsCheckSuccess, false)                                   \
    X(READONLY_HOLDER, room, bool, batchBindDone, setBatchBindDone, false)                                     \
    /* Why the last port test failed; empty while it runs or after success. */                                 \
    X(READONLY_HOLDER, room, QString, portCheckFailure, setPortCheckFailure, )                                 \
    /* The balance change the refund success dialog shows ("4 -> 5"). */                                       \
    X(READONLY_HOLDER, room, QString, returnBalanceText, setReturnBalanceText, )                               \
    /* Text fields of the dialogs. */                                                                          \
    X(HOLDER, room, QString, cdkController, setCdkController, )                                                \
    X(HOLDER, room, QString, emailController, setEmailController, )                                            \
    X(HOLDER, room, QString, passwordController, setPasswordController, )                                      \
    /* A gift-code exchange is under way: its button is disabled. */                                           \
    X(READONLY_HOLDER, room, bool, cdkPending, setCdkPending, false)                                           \
    X(HOLDER, room, FilterModel, proxyListFilter, setProxyListFilter, )                                        \
    X(HOLDER, room, FilterModel, todayListFilter, setTodayListFilter, )                                        \
    X(HOLDER, room, FilterModel, favoriteListFilter, setFavoriteListFilter, )                                  \
    X(HOLDER, room, FilterModel, apiFilter, setApiFilter, )                                                    \
    X(HOLDER, room, FilterModel, autoProxyFilter, setAutoProxyFilter, )                                        \
    X(READONLY_HOLDER, room, AutoRefreshModel, autoRefreshModel, setAutoRefreshModel, false, 5)

// The home page's own view state: the notice banner, the theme, the tabs,
// the texts the window shows, the dialogs' fields and focus, the remark
// editor's fields, what the port test and the last refund came to, the
// filters of the lists and links, and the automatic refresh in force.
// Holders only: the hub and the view models write them.
class PageState : public QObject
{
    Q_OBJECT
    QEV_PAGE_STATE_HOLDERS(QEV_ROOM_OWN, )

};
