// The local ports: the port context menu, the calls of single, static and
// batch bindings, releases and the port test (CoreBindings does them in the
// local proxy core), and the copied addresses.
#include "pages/home/controller/home_controller.h"
#include "pages/home/controller/bindings/core_bindings.h"

#include "common/config.h"
#include "common/program_values.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"
#include "utils/view_helpers.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;

QString text(const char *key) { return TranslationMgr::instance().text(key); }

} // namespace

// Brings the API link and auto-proxy link settings back into the stored port range, then rebuilds
// both links. A port that still lies in the range is kept as chosen; one that is missing, not a
// number or outside it becomes the first port. Start-up and a change of the port range both end up
// here.
void HomePageController::followCore()
{
    const int begin = config::getBeginPort().toInt();
    // The last port is inclusive, hence the minus one: a begin of 20000 with 100 ports gives 20000
    // to 20099, and 20100 is already out of range.
    const int end = begin + config::getPortNum().toInt() - 1;
    const QString first = QString::number(begin);
    // No range stored yet (before the settings are read): nothing moves.
    const auto inRange = [begin, end](const std::optional<QString> &port) {
        // A missing port becomes an empty string, which fails to parse and so counts as out of
        // range as soon as a range is stored.
        bool ok = false;
        const int number = port.value_or(QString()).toInt(&ok);
        return begin < 1 || (ok && number >= begin && number <= end);
    };
    FilterModel api = apiFilter();
    if (!inRange(api.port)) {
        // An empty start-port field stays empty; only a field that holds something is overwritten.
        // The filter below takes the first port in either case.
        if (!searchViewModel()->apiStartPortController().isEmpty())
            searchViewModel()->setApiStartPortController(first);
        api.port = first;
        setApiFilter(api);
    }
    FilterModel autoProxy = autoProxyFilter();
    if (!inRange(autoProxy.port)) {
        settingViewModel()->setAutoBeginPortController(first);
        autoProxy.port = first;
        setAutoProxyFilter(autoProxy);
    }
    searchViewModel()->setLinkHost(m_core.host());
    // An unreadable begin port has parsed as 0, and a negative one is raised to 0 here, so the
    // links are never given a negative port.
    searchViewModel()->setLinkFirstPort(std::max(begin, 0));
    // The filters are read again because the branches above may have replaced them; the URLs must
    // be built from the corrected ports.
    searchViewModel()->updateApiURL(apiFilter(), program_values::linkIpBilling);
    searchViewModel()->updateAutoApiURL(autoProxyFilter(), program_values::linkIpBilling);
}

// --- The context menu --------------------------------------------------------

void HomePageController::showIpMenuFor(int buttons, bool fromMouse, qreal x, qreal y, int rowKind,
                                       const QVariant &model)
{
    // At most one member is filled, chosen by the exact type the row delivered. choosePortTask
    // later tells from the filled member which kind of binding to make, so a row of another type
    // opens no menu at all.
    IpMenuSource source;
    const QMetaType type = model.metaType();
    if (type == QMetaType::fromType<LineModel>())
        source.line = model.value<LineModel>();
    else if (type == QMetaType::fromType<TodayListModel>())
        source.today = model.value<TodayListModel>();
    else if (type == QMetaType::fromType<FavoriteListModel>())
        source.favorite = model.value<FavoriteListModel>();
    else if (type == QMetaType::fromType<StaticIPModel>())
        source.staticIp = model.value<StaticIPModel>();
    else
        return;
    m_popups.showIpMenu(Qt::MouseButtons::fromInt(buttons), fromMouse, QPointF(x, y), rowKind, source);
}

// Binds the row whose menu was open to the chosen port. The source and the row kind are read after
// the menu closes, so closing it must leave them in place, and they are copied before the first
// wait because another menu may open meanwhile.
QCoro::Task<> HomePageController::choosePortTask(QString port)
{
    closeIpMenu();
    if (m_account.refuseWhileConnecting())
        co_return;
    const IpMenuSource source = m_popups.ipMenuSource();
    const int rowKind = m_popups.ipMenuRowKind();
    QPointer<HomePageController> self(this);
    if (source.line) {
        // Only a row of the proxy list has its IP balance fetched first. No answer ends the task
        // without binding, and so does a balance of 0 or less, which also tells the user.
        const std::optional<qint64> balance = co_await m_balances.fetchIpBalanceReply(true, false, true);
        // The controller may be destroyed during the wait, so no member may be touched before this
        // test.
        if (!self || !balance)
            co_return;
        if (*balance <= 0) {
            FeedbackOverlay::instance().showInfo(text("Your IP number has been used up, please renew."));
            co_return;
        }
    }
    if (rowKind == 2) {
        co_await setStaticPortSession(port, source.staticIp, true);
        co_return;
    }
    // Since showIpMenuFor fills one member at most, the order of these tests decides nothing; a
    // source with none of the three gives the type "other".
    const SetPortType type = source.favorite ? SetPortType::fromFavoriteList
                             : source.today  ? SetPortType::fromTodayList
                             : source.line   ? SetPortType::fromProxyList
                                             : SetPortType::other;
    // The binding is started without being awaited, so the two balance requests do not wait for
    // its outcome.
    MiansetPortSession(port, type, source.favorite, source.line, source.today, true);
    m_balances.getIpsNumber();
    m_balances.getFlowNumber();
}

// --- Single, static and batch bindings and releases (CoreBindings) --------------

QCoro::Task<bool> HomePageController::MiansetPortSession(QString port, SetPortType type,
                                                         std::optional<FavoriteListModel> favorite,
                                                         std::optional<LineModel> line,
                                                         std::optional<TodayListModel> today, bool isLoading)
{
    // Each outcome other than Done is reported as false. The parameters are taken by value so that
    // they live in the coroutine's frame while it is suspended.
    co_return co_await m_bindings->bindLine(std::move(port), type, std::move(favorite), std::move(line),
                                            std::move(today), isLoading)
        == CoreBindings::Outcome::Done;
}

// The answer has three states: true for Done, false for another outcome, and no value when
// bindStatic itself gives none. Callers must test for the missing value before they read the bool.
QCoro::Task<std::optional<bool>> HomePageController::setStaticPortSession(QString port,
                                                                          std::optional<StaticIPModel> staticIp,
                                                                          bool isLoading)
{
    const std::optional<CoreBindings::Outcome> outcome =
        co_await m_bindings->bindStatic(std::move(port), std::move(staticIp), isLoading);
    if (!outcome)
        co_return std::nullopt;
    co_return *outcome == CoreBindings::Outcome::Done;
}

// --- Batch binding -------------------------------------------------------------

void HomePageController::BatchStarBind(int startPort, int count)
{
    if (m_account.refuseWhileConnecting())
        return;
    QPointer<HomePageController> self(this);
    // The lines are fetched with the proxy list's current filter but do not replace the list on
    // screen; they go straight to the bindings together with the start port.
    m_loads.BatchGetLinelistRequest(proxyListFilter(), count, [self, startPort](const QList<LineModel> &lines) {
        if (self)
            self->m_bindings->bindBatch(startPort, lines);
    });
}

// --- Releases ----------------------------------------------------------------

void HomePageController::freeAllPort() { m_bindings->releaseAll(config::accountName()); }

QCoro::Task<bool> HomePageController::freePortFromListTask(QString port)
{
    QPointer<HomePageController> self(this);
    const bool freed = co_await m_bindings->release(port);
    // The today list is reloaded whether or not the release worked. Only this reload needs the
    // controller; the result is returned even when the controller is gone.
    if (self)
        ispBottomViewModel()->refreshTodayList(this, false);
    co_return freed;
}

QCoro::Task<bool> HomePageController::freeAllPortFromListTask()
{
    QPointer<HomePageController> self(this);
    const bool freed = co_await m_bindings->releaseAll(config::accountName());
    if (self)
        ispBottomViewModel()->refreshTodayList(this, false);
    co_return freed;
}

// --- Copy and port test ------------------------------------------------------

void HomePageController::copyAll()
{
    // Builds one "address:port" line for each bound port, each ended by a line break. With no port
    // bound the text stays empty and is still passed on.
    QString addresses;
    for (const PortForwardModel &entry : local_storage::getPortForwardList())
        if (entry.isBound())
            addresses += localAddress() + u':' + entry.port + u'\n';
    ViewHelpers::copyWithToast(addresses);
}

// Starts a port test and resets the three states the view shows: checking on, success off, failure
// text empty. The answer then sets either the success or the failure text and turns checking off.
// A refusal hides the tip and leaves those states alone.
void HomePageController::Homecheakipiswork(const QString &port)
{
    if (m_account.refuseWhileConnecting()) {
        setShowTip(false);
        return;
    }
    setPortChecking(true);
    setIsCheckSuccess(false);
    setPortCheckFailure(QString());
    // Only the newest test's answer is shown.
    const quint64 check = ++m_portCheckGeneration;
    QPointer<HomePageController> self(this);
    // Each test keeps the number it was started with. If test 5 starts while test 4 is open, the
    // answer to 4 finds 5 in the counter and changes nothing, so checking stays on until 5
    // answers.
    const auto current = [self, check] { return self && check == self->m_portCheckGeneration; };
    m_bindings->checkPort(
        port,
        [self, current](int, const QString &msg) {
            if (!current())
                return;
            self->setPortCheckFailure(text("Failed: ") + msg);
            self->setPortChecking(false);
        },
        [self, current](const Json &) {
            if (!current())
                return;
            self->setIsCheckSuccess(true);
            self->setPortChecking(false);
        });
}
