#pragma once

#include <QtTest/QTest>

namespace qev::test {

// How many times longer than on a quiet machine this run may take for
// anything: every wait and time-out of the tests is stretched by it.  It
// comes from QEV_TEST_TIME_SCALE, which scripts/in-test-session (and CTest,
// through the time-out script of tests/) sets from the cores this process
// may use and the machine's load when the run starts; 1 without it.
// Values below 1 count as 1: the waits are set for a quiet machine.
double timeScale();
// `ms` stretched by the time scale.
int scaled(int ms);

} // namespace qev::test

// Every QTRY_ wait follows the time scale: Qt's default of 5 s and each
// explicit time-out alike.  A test that measures time compares what it
// measured with the schedule it expects, never with a QTRY time-out.
#ifndef QTRY_IMPL
#error "QtTest no longer defines QTRY_IMPL: the time scale must wrap its QTRY_ macros another way"
#endif
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                  \
    const int qt_test_timeoutValue = qev::test::scaled(timeout);                                  \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50;      \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                                  \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
