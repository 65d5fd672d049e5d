#pragma once

#include "fake_service.h"
#include "task_wait.h"
#include "test_env.h"
#include "toast_log.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "controller_inject.h"
#include "http/http_request.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/crypto_utils.h"
#include "utils/dialog_stack.h"
#include "utils/event_bus.h"
#include "utils/feedback_overlay.h"
#include "utils/socket_udp_utils.h"

#include <QSettings>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace controller_test {

using qev::test::FakeReply;
using qev::test::FakeService;
using qev::test::ReceivedRequest;
using qev::test::ToastLog;
using Json = nlohmann::ordered_json;

// The first pause of the start-up's repeats in tests.
inline constexpr int kTestReconnectPauseMs = 100;

// What every test starts from: empty settings and no stored login, no
// dialog, toast or event listener left by an earlier test, IP billing as at
// program start, the shared request repository, and a fresh fake service
// that the client points at (a request still running from an earlier test
// goes to the old one's closed port).
inline std::unique_ptr<FakeService> freshWorld(int requestTimeoutMs = 3000)
{
    Inject::clear();
    eventBus().clear();
    DialogStack::instance().closeAll();
    FeedbackOverlay::instance().dismiss();
    qev::test::clearSettings();
    config::saveLoginModel(std::nullopt);
    program_values::linkIpBilling = true;
    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
    auto fake = std::make_unique<FakeService>();
    if (!fake->listen())
        return nullptr;
    fake->pointClientHere();
    QSettings().setValue(QLatin1String(Macro::kRequestTimeoutKey), requestTimeoutMs);
    // What the start-up asks the service again comes after short pauses
    // (0.1 s, doubling, at most 3 s).
    QSettings().setValue(QLatin1String(Macro::kReconnectPauseKey), kTestReconnectPauseMs);
    // A login starts the proxy core: its control API and the UDP reports
    // take free ports of this run.
    QSettings().setValue(QLatin1String(Macro::kCoreApiPortKey), qev::test::freePort());
    QSettings().setValue(QLatin1String(Macro::kCoreUdpPortKey), qev::test::freeUdpPort());
    Inject::lazyPut<RequestRepository>([] { return new RequestRepository; });
    return fake;
}

// A login stored by an earlier run.
inline void storeLogin(const FakeService &fake)
{
    config::saveLoginModel(fake.accountLogin());
    config::saveIsLogin(true);
}

// The fake service and the controller of one test.
struct World
{
    std::unique_ptr<FakeService> fake;
    std::unique_ptr<HomePageController> controller;

    bool setUp(int requestTimeoutMs = 3000)
    {
        fake = freshWorld(requestTimeoutMs);
        return fake != nullptr;
    }
    void tearDown()
    {
        controller.reset();
        SocketUDPUtils::instance().onSocketDone();
        S5ProxyPlugin::instance().closeProxy().waitForFinished();
        Inject::clear();
        // Requests still waiting end here, not in the next test.
        HttpRequest::cancelAll();
        QCoreApplication::processEvents();
        fake.reset();
    }
    // A controller through its whole start-up.
    HomePageController *started()
    {
        controller = std::make_unique<HomePageController>();
        controller->onInit();
        // The core listens on the local address: loopback in tests (the
        // re-login that starts it answers later).
        controller->setLocalAddress(QStringLiteral("127.0.0.1"));
        return controller.get();
    }
    // A controller with its request repository and nothing started: for
    // the operations tested on their own.
    HomePageController *bare()
    {
        controller = std::make_unique<HomePageController>();
        controller->BaseGetController::onInit();
        controller->setLocalAddress(QStringLiteral("127.0.0.1"));
        return controller.get();
    }
    // The same with the fake's account stored and signed in.
    HomePageController *signedIn()
    {
        storeLogin(*fake);
        bare()->setIsLogin(true);
        return controller.get();
    }
};

using qev::test::finished;
using qev::test::resultOf;

// How many dialogs of that view are open.
inline int openDialogs(const QString &name)
{
    ListModelBase *dialogs = DialogStack::instance().dialogs();
    int n = 0;
    for (int row = 0; row < dialogs->count(); ++row)
        n += dialogs->get(row).value<DialogEntry>().name == name;
    return n;
}

// A today-list entry bound `ageSeconds` ago.
inline TodayListModel todayEntry(const QString &ip, const QString &country, qint64 ageSeconds = 60)
{
    return TodayListModel(QStringLiteral("sn-") + ip, QStringLiteral("server"), ip,
                          QString::number(QDateTime::currentSecsSinceEpoch() - ageSeconds), country,
                          QStringLiteral("ST"), QStringLiteral("City"), QStringLiteral("00000"));
}

} // namespace controller_test
