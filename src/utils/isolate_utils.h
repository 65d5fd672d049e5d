#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>

#include <functional>

// Runs one function on one message on a background thread and hands back its
// result.  The worker always completes: when the function fails, the caller
// gets `onFailure(message)`.
class LiIsolate
{
public:
    template <typename T>
    static QFuture<T> run(T message, std::function<T(const T &)> work, std::function<T(const T &)> onFailure)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise, message = std::move(message), work = std::move(work),
                                              onFailure = std::move(onFailure)] {
            try {
                promise->addResult(work(message));
            } catch (...) {
                promise->addResult(onFailure(message));
            }
            promise->finish();
        });
        return future;
    }

    // Awaits the worker's reply.
    template <typename T>
    static QCoro::Task<T> addIsolateTask(T message, std::function<T(const T &)> work,
                                         std::function<T(const T &)> onFailure)
    {
        return awaitResult(run<T>(std::move(message), std::move(work), std::move(onFailure)));
    }

private:
    template <typename T>
    static QCoro::Task<T> awaitResult(QFuture<T> future)
    {
        co_return co_await future;
    }
};
