/*
 * Runs the proxy core inside this process and lets the client call it without a socket. Start,
 * update and close go through inTurn, which chains each operation to the end of the one before.
 * The work itself holds m_mutex throughout, while m_door has its own lock so that call() and
 * serves() can read it during a slow start. Where both locks are needed, m_mutex is taken first;
 * keep that order to avoid a deadlock.
 */
#include "plugin/s5_proxy_plugin.h"

#include "common/macro.h"
#include "control_connections.h"
#include "my_app.h"
#include "own_door.h"
#include "proxy_core.h"

#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <QCoroFuture>

#include <atomic>
#include <utility>

S5ProxyPlugin &S5ProxyPlugin::instance()
{
    static S5ProxyPlugin plugin;
    return plugin;
}

S5ProxyPlugin::S5ProxyPlugin()
{
    // Shutdown calls stopNow directly instead of queueing it, so it blocks on m_mutex until an
    // operation already under way has ended.
    MyApp::onShutdown([this] { stopNow(); });
}

S5ProxyPlugin::~S5ProxyPlugin() = default;

QByteArray S5ProxyPlugin::clientToken()
{
    static const QByteArray token = [] {
        QByteArray bytes(32, Qt::Uninitialized);
        // The 32 bytes are filled as eight 32-bit words, and the hex form has 64 characters.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes.toHex();
    }();
    return token;
}

int S5ProxyPlugin::checkWaitMs()
{
    // Default arguments are enough here, because configFor does not derive the request timeout
    // from them.
    const auto checkLimit = std::chrono::milliseconds(configFor({}).requestTimeout);
    return int(checkLimit.count()) + ControlLimits::kAnswerGraceMs;
}

CoreConfig S5ProxyPlugin::configFor(const StartArgs &args)
{
    CoreConfig config;
    config.username = args.username;
    config.password = args.password;
    config.uuid = args.uuid;
    config.startPort = args.startPort;
    config.portNum = args.portNum;
    config.apiPort = Macro::coreApiPort();
    config.innerIp = args.innerIp;
    config.effectiveTime = args.effectiveTime;
    config.userBalanceIpT = args.userBalanceIpT;
    config.udpPort = Macro::coreUdpPort();
    config.resourceApiBase = Macro::resourceApiBase();
    config.version = QString::fromLatin1(Macro::kBuildNumber);
    config.serviceHeaders = args.serviceHeaders;
    config.servicePassword = args.servicePassword;
    config.keptPorts = args.keptPorts;
    config.clientToken = clientToken();
    return config;
}

bool S5ProxyPlugin::startNow(CoreConfig config)
{
    std::lock_guard lock(m_mutex);
    {
        // The door goes first, so new calls find no core while the old one is torn down. A call
        // that has already copied the pointer keeps the door object alive.
        std::lock_guard doorLock(m_doorMutex);
        m_door.reset();
    }
    // The old core has to be gone before the new one starts, since both are given the same control
    // port. A failed start therefore leaves no core running.
    m_core.reset();
    ProxyCore::raiseFileLimit();
    auto core = std::make_unique<ProxyCore>(std::move(config));
    if (!core->start(nullptr))
        return false;
    m_core = std::move(core);
    // Door and port change under one lock, so serves() cannot pair a new door with an old port.
    std::lock_guard doorLock(m_doorMutex);
    m_door = m_core->door();
    m_doorPort = m_core->config().apiPort;
    return true;
}

bool S5ProxyPlugin::updateNow(const CoreConfig &config)
{
    std::lock_guard lock(m_mutex);
    return m_core && m_core->reconfigure(config, nullptr);
}

void S5ProxyPlugin::stopNow()
{
    std::lock_guard lock(m_mutex);
    {
        std::lock_guard doorLock(m_doorMutex);
        m_door.reset();
    }
    m_core.reset();
}

bool S5ProxyPlugin::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_core != nullptr;
}

template <typename Work>
auto S5ProxyPlugin::inTurn(Work work)
{
    // The next operation waits for a future of this one's own, so callers
    // may attach what they like to the future they are given.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // From here on the next operation waits for this one. m_last has no lock, which is why these
    // calls must come from one thread.
    QFuture<void> previous = std::exchange(m_last, done->future());
    // Async moves the work to a pool thread even if the previous operation has already ended;
    // otherwise it would then run on the caller's thread.
    return previous.then(QtFuture::Launch::Async, [work = std::move(work), done]() mutable {
        // The destructor finishes the promise after work() returns or throws; a promise dropped
        // unfinished would cancel the operations chained behind it.
        struct Finish
        {
            QPromise<void> &promise;
            ~Finish() { promise.finish(); }
        } finish{*done};
        return work();
    });
}

QFuture<bool> S5ProxyPlugin::startProxy(const StartArgs &args)
{
    // The config is built before queueing, so the worker does not depend on `args`, a reference
    // that may be gone by then.
    return inTurn([this, config = configFor(args)]() mutable { return startNow(std::move(config)); });
}

QFuture<bool> S5ProxyPlugin::updateProxy(const StartArgs &args)
{
    return inTurn([this, config = configFor(args)] { return updateNow(config); });
}

QFuture<void> S5ProxyPlugin::closeProxy()
{
    return inTurn([this] { stopNow(); });
}

bool S5ProxyPlugin::serves(const QString &base) const
{
    std::lock_guard lock(m_doorMutex);
    // A base without an explicit port gives -1 here.
    return m_door != nullptr && QUrl(base).port() == m_doorPort;
}

QCoro::Task<S5ProxyPlugin::CallAnswer> S5ProxyPlugin::call(QString path, QByteArray form, int timeoutMs)
{
    std::shared_ptr<OwnDoor> door;
    {
        std::lock_guard lock(m_doorMutex);
        door = m_door;
    }
    if (!door)
        co_return CallAnswer{};
    // The core's answer and the time-out race for the one result.
    struct Race
    {
        QPromise<CallAnswer> promise;
        std::atomic<bool> decided = false;
        void decide(CallAnswer answer)
        {
            // exchange returns the old value, so the first caller sees false and delivers, and a
            // later one leaves without adding a second result.
            if (decided.exchange(true))
                return;
            promise.addResult(std::move(answer));
            promise.finish();
        }
    };
    auto race = std::make_shared<Race>();
    race->promise.start();
    QFuture<CallAnswer> answered = race->promise.future();
    // The callback shares ownership of the race, as it may run after the coroutine has ended.
    // Status 0 stands for no answer and becomes NoCore.
    const std::uint64_t id = door->call(path, form, [race](int status, QByteArray body) {
        race->decide(status == 0 ? CallAnswer{} : CallAnswer{CallAnswer::End::Answered, status, std::move(body)});
    });
    // The timer lives in the coroutine frame, so it goes away with the call, and it needs an event
    // loop on the caller's thread.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [race, door, id] {
        // The time-out is recorded before the cancel, so nothing the cancel sets off can replace
        // it.
        race->decide(CallAnswer{CallAnswer::End::TimedOut, 0, {}});
        door->cancel(id);
    });
    limit.start(timeoutMs);
    CallAnswer answer = co_await answered;
    co_return answer;
}
