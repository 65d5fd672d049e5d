// qev-proxy-core: the local proxy core without the client, for headless use
// and benchmarks.  It reads the start arguments as one JSON object on
// standard input, serves until standard input closes or SIGTERM/SIGINT
// arrives, and then closes every port.
#include "proxy_core.h"
#include "quit_signals.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {
// Length of the first whole JSON object in `text`, or -1 while it is not
// complete yet.
qsizetype objectEnd(const QByteArray &text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qev-proxy-core"));
    ProxyCore::raiseFileLimit();

    if (!QuitSignals::install({SIGTERM, SIGINT}))
        return 1;

    std::unique_ptr<ProxyCore> core;
    int exitCode = 0;
    auto fail = [&exitCode](const QString &reason) {
        std::fprintf(stderr, "qev-proxy-core: %s\n", qPrintable(reason));
        exitCode = 1;
        QCoreApplication::quit();
    };
    auto startCore = [&](const QByteArray &text) {
        const auto object = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
        QString error = QStringLiteral("standard input is not a JSON object");
        std::optional<CoreConfig> config;
        if (!object.is_discarded())
            config = CoreConfig::fromJson(object, &error);
        if (config) {
            core = std::make_unique<ProxyCore>(std::move(*config));
            if (core->start(&error)) {
                std::printf("{\"ready\":true,\"apiPort\":%d}\n", core->config().apiPort);
                std::fflush(stdout);
                return;
            }
        }
        fail(error);
    };

    // Standard input is read on a thread of its own: first the start object,
    // then nothing but its end, which stops the core.
    QThread *reader = QThread::create([&] {
        QByteArray text;
        bool started = false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (started)
                continue;
            text.append(chunk, n);
            if (const qsizetype end = objectEnd(text); end > 0) {
                started = true;
                QMetaObject::invokeMethod(&app, [&, object = text.left(end)] { startCore(object); });
                text.fill('\0');
            }
        }
        if (!started)
            QMetaObject::invokeMethod(&app, [&] { fail(QStringLiteral("no start object on standard input")); });
        else
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit);
    });
    reader->start();

    app.exec();
    // Closing every port takes moments; should the core hang on the way, the
    // process still ends within a second of the quit (the kernel closes
    // what is left).
    std::thread([&exitCode] {
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        std::fflush(stdout);
        std::_Exit(exitCode);
    }).detach();
    core.reset();
    // The reader may still wait on standard input (after a signal); the
    // process ends without it.
    std::fflush(stdout);
    std::_Exit(exitCode);
}
