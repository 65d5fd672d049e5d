/*
 * Turns signals into an ordinary quit: the handler wakes the event loop through a pipe, and a
 * notifier on the read end calls quit() there.
 */
#include "quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    // write() is allowed in a signal handler. Should the pipe be full, it fails at once, and the
    // bytes already waiting wake the loop anyway.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}
} // namespace

namespace QuitSignals {

bool install(std::initializer_list<int> quitSignals)
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char bytes[16];
        // Several signals may have left several bytes; the non-blocking read fails once the pipe
        // is empty.
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    return true;
}

} // namespace QuitSignals
