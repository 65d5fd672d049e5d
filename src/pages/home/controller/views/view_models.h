/*
 * Keeps the pages' view models in one X-macro list, from which the rest of the code is generated.
 * The list expands once into the pointers of the struct, once into the statements that create the
 * objects, and once into the properties and getters of the hub. A new entry therefore needs its
 * include and one line in the list, and the three expansions stay in step. The hub must hold the
 * struct in a member called m_views, because the generated getters read through that name.
 */
#pragma once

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

#include <QObject>

// The view models of the window's pages: their types and the names the hub
// shows them by, in the order they are made.
#define QEV_VIEW_MODEL_LIST(X)                                                                \
    X(LeftNavigationViewModel, leftNavigationViewModel)                                       \
    X(HomeSearchViewModel, searchViewModel)                                                   \
    X(HomeSettingViewModel, settingViewModel)                                                 \
    X(FeedbackViewModel, feedbackViewModel)                                                   \
    X(LoginViewModel, loginViewModel)                                                         \
    X(IspProxyTopNavigationViewModel, ispTopNavigationViewModel)                              \
    X(ApiProxyTopNavigationViewModel, apiTopNavigationViewModel)                              \
    X(StaticIPsTopNavigationViewModel, staticTopNavigationViewModel)                          \
    X(ProxyListSortViewModel, proxyListSortViewModel)                                         \
    X(TodayListSortViewModel, todayListSortViewModel)                                         \
    X(FavoriteListSortViewModel, favoriteListSortViewModel)                                   \
    X(IspProxyBottomViewModel, ispBottomViewModel)                                            \
    X(IspProxyFilterViewModel, ispFilterViewModel)                                            \
    X(ApiProxyFilterViewModel, apiFilterViewModel)                                            \
    X(IspProxyAutoProxyViewModel, autoProxyViewModel)

// The window's view models, made as children of `owner` (the hub), which
// shows each as a constant property of its own.
struct ViewModels
{
// The pointers start null and are filled one by one in the constructor's body. A view model whose
// constructor looks at its siblings finds the earlier entries set and the later ones still null:
// while feedbackViewModel is made, searchViewModel exists and loginViewModel does not.
#define QEV_VIEW_MODEL_MEMBER_(Type, name) Type *name = nullptr;
    // The struct has no destructor: the objects belong to `owner` as their parent, so nothing here
    // may delete them.
    QEV_VIEW_MODEL_LIST(QEV_VIEW_MODEL_MEMBER_)
#undef QEV_VIEW_MODEL_MEMBER_

#define QEV_VIEW_MODEL_MAKE_(Type, name) name = new Type(owner);
    explicit ViewModels(QObject *owner) { QEV_VIEW_MODEL_LIST(QEV_VIEW_MODEL_MAKE_) }
#undef QEV_VIEW_MODEL_MAKE_
};

// The hub's face of the view models it holds in its member `m_views` (a
// ViewModels).
#define QEV_VIEW_MODEL_FACE_(Type, name)                                                      \
    Q_PROPERTY(Type *name READ name CONSTANT)                                                 \
public:                                                                                       \
    Type *name() const { return m_views.name; }

// Expanded in the hub's class body, so QEV_VIEW_MODEL_FACE_ has to stay defined, unlike the two
// helpers above. It leaves the class in a public section; private members that follow need their
// own access label.
#define QEV_VIEW_MODELS_FACE QEV_VIEW_MODEL_LIST(QEV_VIEW_MODEL_FACE_) public:
