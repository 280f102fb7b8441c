// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtoneshottimers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

namespace {

// Runs the event loop until the condition holds or five seconds have gone by.
template <typename Condition>
bool ProcessEventsUntil(Condition done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(QtOneShotTimersTest, ArmingAnIdAgainReplacesItsPendingArm) {
    int argc = 1;
    char name[] = "qtoneshottimers_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::vector<int> ticks;
    QtOneShotTimers timers([&](int id) { ticks.push_back(id); });
    timers.Arm(7, 1);
    timers.Arm(7, 1);  // two arms of one id give one tick
    timers.Arm(9, 1);
    timers.Cancel(9);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !ticks.empty(); }));

    // A second tick of id 7, or any of id 9, would come within these 100 ms.
    QElapsedTimer settle;
    settle.start();
    ProcessEventsUntil([&] { return settle.elapsed() >= 100; });
    EXPECT_EQ(ticks, std::vector<int>{7});

    timers.Arm(7, 1);  // a timer that has ticked can be armed again
    EXPECT_TRUE(ProcessEventsUntil([&] { return ticks.size() == 2; }));
}

}  // namespace
