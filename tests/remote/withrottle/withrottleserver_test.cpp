// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "profile.h"
#include "tempfolder.h"
#include "withrottleserver.h"
#include "withrottlesettings.h"

namespace {

TEST(WiThrottleServerTest, SummarySaysHowManyPhonesAndWhichPanels) {
    const std::tuple<int, unsigned, const char*> cases[] = {
        {0, 0, "kein Handy"},
        {1, 0, "1 Handy: kein Regler"},
        {2, 0b101, "2 Handys: Regler 1, 3"},
        {16, 0xFF, "16 Handys: Regler 1, 2, 3, 4, 5, 6, 7, 8"},
        {0, 0b10, "kein Handy (Regler 2 gehalten)"},
    };
    for (const auto& [phones, panels, text] : cases) {
        EXPECT_EQ(WiThrottleServer::Summary(phones, panels).toStdString(), text);
    }
}

TEST(WiThrottleSettingsTest, UnusableValuesFallBackToTheirDefaults) {
    struct Case {
        const char* section;
        bool enabled;
        int port;
        const char* name;
        int heartbeat;
    };
    const Case cases[] = {
        {"", false, 12090, "Movena", 10},
        {"Enabled=1\nPort=2560\nName=Keller\nHeartbeatSeconds=30\n", true, 2560, "Keller", 30},
        {"Enabled=2\nPort=0\nName=\nHeartbeatSeconds=0\n", true, 12090, "Movena", 10},
        {"Port=65536\nHeartbeatSeconds=3601\n", false, 12090, "Movena", 10},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(folder.File("Movena.ini"), std::string("[WiThrottle]\n") + c.section);
        const Profile profile(folder.File("Movena.ini"));
        const WiThrottleSettings settings = WiThrottleSettings::Read(profile);
        EXPECT_EQ(settings.Enabled, c.enabled) << c.section;
        EXPECT_EQ(settings.Port, c.port) << c.section;
        EXPECT_EQ(settings.Name, c.name) << c.section;
        EXPECT_EQ(settings.HeartbeatSeconds, c.heartbeat) << c.section;
    }
}

TEST(WiThrottleSettingsTest, ALongNameIsCutAtACharacterBoundary) {
    TempFolder folder;
    std::string name;
    for (int k = 0; k < 40; ++k) name += "ä";  // 80 bytes
    WriteBytes(folder.File("Movena.ini"), "[WiThrottle]\nName=" + name + "\n");
    const WiThrottleSettings settings =
        WiThrottleSettings::Read(Profile(folder.File("Movena.ini")));
    EXPECT_EQ(settings.Name, name.substr(0, 62));
}

}  // namespace
