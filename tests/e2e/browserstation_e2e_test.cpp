// SPDX-License-Identifier: GPL-3.0-or-later
// The page in the distribution's Chromium on a station with 126 speeds, functions up to F28
// and a track power switch: the desk core and the web server run in the test on the loopback
// address, the station is one that records what the desk hands it.
#include <gtest/gtest.h>

#include <QString>

#include "headlessbrowser.h"
#include "jsonsessionfixture.h"
#include "webthrottleserver.h"

namespace {

const QString Token = "0123456789abcdef0123456789abcdef";

class PageOnFineStation : public ::testing::Test, protected FineJsonWorld {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start(0, Token)); }
    QString PageUrl() const {
        return QString("http://127.0.0.1:%1/?token=%2").arg(server.Port()).arg(Token);
    }
    // Whether any state handed to the station since mark had function n as asked.
    bool HandedOver(std::size_t mark, int n, bool on) const {
        for (std::size_t k = mark; k < family.states.size(); ++k) {
            if (((family.states[k].second.Functions >> n & 1u) != 0) == on) return true;
        }
        return false;
    }

    WebThrottleServer server{hub, [](int) { return QByteArray(); }};
};

// The grid of the selected panel's function keys with the roster's labels: a latching key
// switches over on a tap, a momentary one is on while pressed and off at its release; the
// station's own word shows on the keys; the power switch asks the station and shows what
// it reports.
TEST_F(PageOnFineStation, TheFunctionKeysAndThePowerSwitchDriveTheStation) {
    HeadlessBrowser browser;
    ASSERT_TRUE(browser.Start()) << browser.Problem().toStdString();
    ASSERT_TRUE(browser.Navigate(PageUrl()));
    ASSERT_TRUE(browser.WaitFor("!document.getElementById('functions').hidden && "
                                "document.querySelectorAll('#functions button').length === 29",
                                15000))
        << browser.Evaluate("document.body.innerText").toString().toStdString();
    EXPECT_EQ(browser.Evaluate("document.getElementById('function0').textContent").toString(),
              "F0 Licht");
    EXPECT_EQ(browser.Evaluate("document.getElementById('function2').textContent").toString(),
              "F2 Pfeife");
    EXPECT_EQ(browser.Evaluate("document.getElementById('function9').textContent").toString(),
              "F9");

    // F1 "Sound" latches: a tap switches it on and it stays on.
    ASSERT_TRUE(browser.Tap("#function1"));
    EXPECT_TRUE(WaitUntil([&] { return (family.Last(0).Functions & 1u << 1) != 0; }, 5000));
    EXPECT_TRUE(browser.WaitFor(
        "document.getElementById('function1').classList.contains('on')", 5000));

    // F2 "Pfeife" acts while pressed: on at the press, off at the release.
    std::size_t mark = family.states.size();
    ASSERT_TRUE(browser.Tap("#function2"));
    EXPECT_TRUE(WaitUntil([&] { return HandedOver(mark, 2, true); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return (family.Last(0).Functions & 1u << 2) == 0; }, 5000));
    EXPECT_TRUE(family.Last(0).Functions & 1u << 1) << "F1 stays on";

    // Driven from elsewhere: the station's word shows on the page's keys.
    StationSays(3, 21, 1, LocoState::LightFunction | 1u << 5);
    EXPECT_TRUE(browser.WaitFor(
        "document.getElementById('function5').classList.contains('on') && "
        "!document.getElementById('function1').classList.contains('on')",
        5000));

    // The power switch: unknown until the station says; a tap asks for power on.
    ASSERT_TRUE(browser.WaitFor("!document.getElementById('power').hidden", 5000));
    EXPECT_EQ(browser.Evaluate("document.getElementById('power').textContent").toString(),
              "Gleisspannung ?");
    ASSERT_TRUE(browser.Tap("#power"));
    EXPECT_TRUE(WaitUntil([&] { return family.power == std::vector<bool>{true}; }, 5000));
    desk->ApplyStationPower(TrackPower::On);
    EXPECT_TRUE(browser.WaitFor(
        "document.getElementById('power').textContent === 'Gleisspannung ein'", 5000));
    ASSERT_TRUE(browser.Tap("#power"));
    EXPECT_TRUE(
        WaitUntil([&] { return family.power == (std::vector<bool>{true, false}); }, 5000));
}

}  // namespace
