#include "pages/home/viewModel/ispProxy_autoproxy_viewModel.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "http/http_request.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "pages/home/manager_utils/autoProxy_filter_utils.h"
#include "pages/home/manager_utils/input_rules.h"
#include "utils/event_bus.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"
#include "utils/logger_utils.h"

#include <QSet>

#include <limits>
#include <utility>

namespace {

QString translated(const char *key) { return TranslationMgr::instance().text(QString::fromUtf8(key)); }

// The switching link again for the page's filter.
void rebuildLink(HomePageController *controller)
{
    controller->searchViewModel()->updateAutoApiURL(controller->autoProxyFilter(), program_values::linkIpBilling);
}

// What a fetch that got no usable reply tells the user, by its failure.
QString fetchFailureText(std::optional<int> status, int code)
{
    if (status)
        return translated("Server exception!");
    if (code == NetCode::kTimedOut)
        return translated("Connection timed out!");
    return translated("Network exception, please check your network!");
}

} // namespace

IspProxyAutoProxyViewModel::IspProxyAutoProxyViewModel(QObject *parent) : QObject(parent)
{
    m_autoProxyTimer.setObjectName(QStringLiteral("autoProxyTimer"));
    connect(&m_autoProxyTimer, &QTimer::timeout, this, [this] {
        if (m_controller)
            repeatFunction(m_controller);
    });
    // The listener fires this once the report's lines are stored.
    eventBus().on<ApiHistoryListEvent>(this, [this](const ApiHistoryListEvent &) {
        ++m_reports;
        if (!m_awaitingReport)
            return;
        const AwaitedReport awaited = *std::exchange(m_awaitingReport, std::nullopt);
        if (!awaited.until.hasExpired() && awaited.current())
            syncFromTheLists(awaited.controller, true);
    });
}

void IspProxyAutoProxyViewModel::startStop(HomePageController *controller)
{
    HomeSearchViewModel *search = controller->searchViewModel();
    if (search->autoProxyRunning()) {
        stop(controller);
        return;
    }
    if (controller->account().refuseWhileConnecting())
        return;
    const HomeSettingViewModel *fields = controller->settingViewModel();
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    if (fields->autoBeginPortController().isEmpty()) {
        overlay.showError(translated("entstarport"));
        return;
    }
    if (fields->autoPortNumController().isEmpty()) {
        overlay.showError(translated("entportnum"));
        return;
    }
    const std::optional<qint64> minutes = InputRules::wholeNumber(fields->autoSwitchTimeController());
    if (!minutes || *minutes < 1 || *minutes > kMaxPeriodMinutes) {
        overlay.showError(translated("entswitchtime"));
        return;
    }
    search->setAutoProxyRunning(true);
    m_controller = controller;
    overlay.showLoading();
    fetchData(controller, true);
    m_autoProxyTimer.start(int(qMin<qint64>(*minutes * minuteMs, std::numeric_limits<int>::max())));
}

void IspProxyAutoProxyViewModel::stop(HomePageController *controller)
{
    controller->searchViewModel()->setAutoProxyRunning(false);
    m_autoProxyTimer.stop();
}

void IspProxyAutoProxyViewModel::repeatFunction(HomePageController *controller) { fetchData(controller); }

QCoro::Task<> IspProxyAutoProxyViewModel::fetchData(HomePageController *controller, bool ownsIndicator)
{
    QPointer<HomePageController> self(controller);
    QPointer<IspProxyAutoProxyViewModel> model(this);
    // The fetch belongs to the session it began in: after a logout or
    // another login its reply changes nothing.
    const quint64 session = controller->account().number();
    const auto current = [self, session] {
        return self && self->isLogin() && self->account().number() == session;
    };
    // The core reports what it bound before it answers: a report that
    // comes after the request went out is this fetch's.
    const quint64 reportsBefore = m_reports;
    int failure = NetCode::kUnknown;
    const std::optional<int> status =
        co_await HttpRequest::getStatus(controller->searchViewModel()->autoApiUrl(), Macro::switchFetchTimeoutMs(),
                                        [&failure](int code, const QString &) { failure = code; });
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    if (!current() || !model) {
        if (ownsIndicator)
            overlay.hideLoading();
        co_return;
    }
    if (status != 200) {
        if (status)
            Logger::write(QStringLiteral("Request failed with status: %1.").arg(*status));
        if (ownsIndicator) {
            overlay.hideLoading();
            overlay.showError(fetchFailureText(status, failure));
        }
        co_return;
    }
    QTimer::singleShot(kSyncDelayMs, this, [this, self, current, reportsBefore, ownsIndicator] {
        if (current()) {
            // Until the core's report is in, the list tells only of the
            // lines the ports held before: a line it no longer binds may
            // have left a port that the switch has just bound again, so
            // nothing is freed before the report comes.
            const bool reported = m_reports != reportsBefore;
            syncFromTheLists(self, reported);
            if (!reported)
                m_awaitingReport = AwaitedReport{self, current, QDeadlineTimer(kReportWaitMs - kSyncDelayMs)};
            else
                m_awaitingReport.reset();
        }
        if (ownsIndicator)
            FeedbackOverlay::instance().hideLoading();
    });
}

void IspProxyAutoProxyViewModel::syncFromTheLists(HomePageController *controller, bool freeUnbound)
{
    bool ok = false;
    const int first = config::getBeginPort().toInt(&ok);
    const std::optional<int> beginPort = ok ? std::optional(first) : std::nullopt;
    syncPortTable(controller, beginPort, local_storage::getAPITodayList().value_or(QList<TodayListModel>()),
                  freeUnbound);
    controller->ispBottomViewModel()->refreshTodayList(controller, false);
}

void IspProxyAutoProxyViewModel::syncPortTable(HomePageController *controller, std::optional<int> beginPort,
                                               QList<TodayListModel> lines, bool freeUnbound)
{
    if (!beginPort)
        return;
    // The lines the core bound, by port; the copies in the table are marked
    // as lines of the API.
    QStringList boundPorts;
    const auto boundPort = [](const TodayListModel &line) -> std::optional<QString> {
        if (!line.isBind.value_or(false) || !line.port)
            return std::nullopt;
        return QString::number(*line.port);
    };
    for (TodayListModel &line : lines) {
        line.type = 1;
        if (const std::optional<QString> port = boundPort(line))
            boundPorts.append(*port);
    }
    Logger::write(boundPorts.contains(QString::number(*beginPort)) ? QStringLiteral("包含，直接走方法")
                                                                   : QStringLiteral("不包含，需要添加后走方法"));
    // The whole change of the table is one step: nothing else runs between
    // its reads and writes.
    local_storage::inOneWrite([&] {
        std::optional<QList<PortForwardModel>> table = local_storage::addMissingPorts(boundPorts);
        if (!table)
            return;
        // The list is newest first, so an IP's first line says where it is
        // bound now; its older lines tell of bindings it has since left and
        // change nothing (an unbound one would free the port its newest
        // line holds, a bound one would move it back).
        QSet<QString> seen;
        for (const TodayListModel &line : std::as_const(lines)) {
            if (!line.ip.isEmpty()) {
                if (seen.contains(line.ip))
                    continue;
                seen.insert(line.ip);
            }
            if (const std::optional<QString> port = boundPort(line)) {
                local_storage::BoundModels models;
                models.todayListModel = line;
                table = local_storage::updatePortForwardList(2, *port, line.ip, line.city, line.country, models);
            } else if (freeUnbound) {
                table = local_storage::freeBindIP(line.ip);
            }
        }
        controller->portForwardList()->reset(*table);
    });
}

void IspProxyAutoProxyViewModel::editBeginPort(HomePageController *controller, const QString &text)
{
    HomeSettingViewModel *fields = controller->settingViewModel();
    fields->setAutoBeginPortController(text);
    const std::optional<qint64> port = InputRules::wholeNumber(text);
    if (!port)
        return;
    if (*port > InputRules::kLastPort)
        fields->setAutoBeginPortController(QStringLiteral("0"));
    stop(controller);
    FilterModel filter = controller->autoProxyFilter();
    filter.port = fields->autoBeginPortController();
    controller->setAutoProxyFilter(filter);
    rebuildLink(controller);
}

void IspProxyAutoProxyViewModel::editPortNum(HomePageController *controller, const QString &text)
{
    HomeSettingViewModel *fields = controller->settingViewModel();
    fields->setAutoPortNumController(text);
    const std::optional<qint64> count = InputRules::wholeNumber(text);
    const std::optional<qint64> begin = InputRules::wholeNumber(fields->autoBeginPortController());
    if (!count || !begin)
        return;
    fields->setAutoPortNumController(InputRules::portCount(text, fields->autoBeginPortController()));
    stop(controller);
    FilterModel filter = controller->autoProxyFilter();
    filter.num = fields->autoPortNumController();
    controller->setAutoProxyFilter(filter);
    Logger::write(QStringLiteral("当前ProtNum === ") + text);
    rebuildLink(controller);
}

void IspProxyAutoProxyViewModel::editSwitchTime(HomePageController *controller, const QString &text)
{
    controller->settingViewModel()->setAutoSwitchTimeController(text);
    const std::optional<qint64> minutes = InputRules::wholeNumber(text);
    if (!minutes)
        return;
    Logger::write(QStringLiteral("当前输入时长 === ") + QString::number(*minutes));
    stop(controller);
}

void IspProxyAutoProxyViewModel::pick(HomePageController *controller, int kind, int index)
{
    HomeSearchViewModel *search = controller->searchViewModel();
    const QVariant entry = search->pickAt(kind, index);
    controller->setAutoProxyFilter(AutoProxyFilterUtils::afterPick(controller->autoProxyFilter(), *search, kind, entry));
    rebuildLink(controller);
    stop(controller);
}
