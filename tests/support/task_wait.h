#pragma once

#include "time_scale.h"

#include <QtTest/QTest>

#include <QCoroTask>

#include <optional>

namespace qev::test {

// The value of a task once it has finished; none when it did not finish in
// time (`timeoutMs` on a quiet machine, stretched by the time scale).
template <typename T>
std::optional<T> resultOf(QCoro::Task<T> task, int timeoutMs = 15000)
{
    std::optional<T> result;
    task.then([&](const T &r) { result.emplace(r); });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, scaled(timeoutMs));
    return result;
}

inline bool finished(QCoro::Task<> task, int timeoutMs = 15000)
{
    bool done = false;
    task.then([&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, scaled(timeoutMs));
}

} // namespace qev::test
