#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "utils/crypto_utils.h"
#include "utils/public_methods.h"

#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace {

template <typename T>
void drawPings(QList<T> &items)
{
    for (T &item : items)
        item.ping = public_methods::drawPing();
}

} // namespace

HomePageController::HomePageController(QObject *parent) : BaseGetController(parent)
{
    connect(&m_countryRefreshTimer, &QTimer::timeout, this, [this] {
        refreshLocationData();
        MaingetLineListRequest(proxyListFilter());
    });
    connect(&m_todayRefreshTimer, &QTimer::timeout, this, [this] { MgetTodayListRequest(todayListMode()); });
    m_balanceRefreshTimer.setSingleShot(true);
    m_balanceRefreshTimer.setInterval(kBalanceRefreshDelayMs);
    connect(&m_balanceRefreshTimer, &QTimer::timeout, this, [this] {
        getIpsNumber();
        getFlowNumber();
    });
    // A login that completes after the configuration still starts the
    // refreshes.
    connect(this, &HomePageController::isLoginChanged, this, &HomePageController::_startTimer);
}

HomePageController *HomePageController::create(QQmlEngine *, QJSEngine *)
{
    auto *controller = Inject::find<HomePageController>();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

std::optional<int> HomePageController::refreshIntervalMs(qint64 seconds)
{
    constexpr qint64 kDaySeconds = 24 * 3600;
    if (seconds < 1)
        return std::nullopt;
    return int(std::min(seconds, kDaySeconds) * 1000);
}

void HomePageController::fillAccountFields(const LoginModel &login)
{
    const QString email = login.info ? login.info->email : QString();
    setEmailController(email);
    setPasswordController(CryptoUtils::tavrinDecrypto(login.info ? login.info->pwd : QString()));
    feedbackViewModel()->setNameController(login.userName());
    feedbackViewModel()->setFeedbackEmailController(email);
}

void HomePageController::login(std::function<void()> success)
{
    QPointer<HomePageController> self(this);
    request->login(
        emailController(), passwordController(), toastOnly,
        [self, success = std::move(success)](const LoginModel &login) {
            if (!self)
                return;
            config::saveLoginModel(login);
            self->setLoginModel(login);
            config::saveIsLogin(true);
            self->setIsLogin(true);
            const LoginModel stored = config::getLoginModel().value_or(login);
            self->setLoginModel(stored);
            self->fillAccountFields(stored);
            if (success)
                success();
            self->ChekBM();
            self->XGetHomeMeeage();
            self->AddLoclTodayList();
        },
        kTimeoutRepeats);
}

// --- List loads ------------------------------------------------------------

void HomePageController::MaingetLineListRequest(const FilterModel &filter, bool isLoading,
                                                std::function<void(const QList<LineModel> &)> successBlock,
                                                Request::Fail fail)
{
    if (!isLogin())
        return;
    setLineListComplete(false);
    LineListQuery query;
    query.user = RequestRepository::scrambledAccountName();
    query.country = filter.country.value_or(QString());
    query.state = filter.state.value_or(QString());
    query.city = filter.city.value_or(QString());
    query.isp = filter.ispCode.value_or(QString());
    query.postal = filter.zip.value_or(QString());
    // One end of the IP range alone stands for "from the start" or "to the
    // end"; neither means no range.
    query.startip = filter.startIp.value_or(QString());
    query.endip = filter.endIp.value_or(QString());
    if (query.startip.isEmpty() != query.endip.isEmpty()) {
        if (query.startip.isEmpty())
            query.startip = QStringLiteral("0.0.0.0");
        else
            query.endip = QStringLiteral("255.255.255.255");
    }
    query.num = config::getEXNum();
    QPointer<HomePageController> self(this);
    request->SgetLineListRequest(
        query, orToast(std::move(fail)), isLoading,
        [self, successBlock = std::move(successBlock)](QList<LineModel> lines) {
            if (!self)
                return;
            drawPings(lines);
            self->setLineListComplete(lines.size() < 100);
            self->proxyLineList()->reset(lines);
            self->proxyListSortViewModel()->clearSort();
            if (successBlock)
                successBlock(lines);
        },
        kTimeoutRepeats);
}

void HomePageController::MgetTodayListRequest(int type, bool isLoading,
                                              std::function<void(const QList<TodayListModel> &)> success,
                                              Request::Fail fail)
{
    if (!isLogin())
        return;
    QPointer<HomePageController> self(this);
    request->SgetTodayListRequest(
        RequestRepository::scrambledAccountName(), orToast(std::move(fail)), isLoading,
        [self, success = std::move(success)](QList<TodayListModel> entries) {
            if (!self)
                return;
            drawPings(entries);
            self->todayListSortViewModel()->clearSort();
            self->todayIpList()->reset(entries);
            if (success)
                success(entries);
        },
        type, kTimeoutRepeats);
}

void HomePageController::MiangetCollectListRequest(bool isLoading,
                                                   std::function<void(const QList<FavoriteListModel> &)> successBlock)
{
    if (!isLogin())
        return;
    QPointer<HomePageController> self(this);
    request->getCollectListRequest(
        RequestRepository::scrambledAccountName(), toastOnly, isLoading,
        [self, successBlock = std::move(successBlock)](QList<FavoriteListModel> favorites) {
            if (!self)
                return;
            drawPings(favorites);
            self->favoriteIpList()->reset(favorites);
            self->favoriteListSortViewModel()->clearSort();
            if (successBlock)
                successBlock(favorites);
        },
        kTimeoutRepeats);
}
