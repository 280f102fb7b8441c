// SPDX-License-Identifier: GPL-3.0-or-later
// The loco definitions dialog in the real program against the simulator: what it changes is
// on the wire at once and in the profile at the end, and nothing is sent while it is open.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "deskrun.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned StepZeroForwardLit = 0x70;

std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}

std::string Definition(int address, const std::string& name) {
    char section[24];
    std::snprintf(section, sizeof section, "[LocDef_%02d]\n", address);
    return section + ("Name=" + name + "\nBitmap=lok\n");
}

std::string Selection(const std::vector<int>& addresses) {
    std::string text = "[LastSelection]\n";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        text += "Loc" + std::to_string(i + 1) + "=" + std::to_string(addresses[i]) + "\n";
    }
    return text;
}

// Runs the desk with the script until its last stamp, then ends it with SIGTERM.
void RunUntilLastStamp(DeskRun& run, const std::string& script, std::size_t stamps) {
    run.StartDesk(script);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline &&
           run.StampsInSimulatorTime().size() < stamps) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(run.StampsInSimulatorTime().size(), stamps) << "the script did not finish";
    ASSERT_EQ(run.TerminateDesk(20s), 0);
}

std::vector<ReceivedPacket> Between(const std::vector<ReceivedPacket>& packets, double from,
                                    double to) {
    std::vector<ReceivedPacket> inside;
    for (const auto& packet : packets) {
        if (packet.ms > from && packet.ms < to) inside.push_back(packet);
    }
    return inside;
}

}  // namespace

TEST(LocoDefinitionsRun, AnAddedLocoIsPickedAtOnceAndSavedAtTheEnd) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=300\n" +
                     Definition(3, "BR 218") + Definition(7, "V 100") +
                     Selection({3, 255, 255, 255, 255, 255, 255, 255}));

    const std::string stamp = " stamp " + run.StampPath().string();
    const std::string dump = " dump " + run.DumpPath().string();
    std::string script = "1500 command 32777;1600" + stamp +
                         ";1800 click 1026;2000 field 1008 20;" + "2100" + dump +
                         ";2200 click 1;2400 field 1009 Testlok;" + "2500 field 1010 testlok";
    // km/h 12 for each step: 0, 12, 24, ... 168.
    for (int step = 0; step < 15; ++step) {
        const int control = step < 14 ? 1011 + step : 1029;
        script += ";" + std::to_string(2600 + 40 * step) + " field " + std::to_string(control) +
                  " " + std::to_string(12 * step);
    }
    script += ";3300" + dump + ";3400" + stamp + ";3500 click 1;3700 click 6;3900" + stamp +
              ";4000 pick 1 Testlok;5000" + stamp;
    RunUntilLastStamp(run, script, 4);

    const auto stamps = run.StampsInSimulatorTime();
    const auto packets = run.ReceivedPackets();
    // The refresh of slot 1 would come every 300 ms; the open dialog holds every packet back.
    EXPECT_TRUE(Between(packets, stamps[0], stamps[1]).empty());
    const auto after = Between(packets, stamps[2], stamps[3] + 1000);
    ASSERT_FALSE(after.empty()) << "refreshes did not resume";

    // The pick stops loco 3 in slot 1, then sends loco 20 there, which is refreshed from then on.
    std::size_t picked = 0;
    while (picked < after.size() && after[picked].bytes != LocoCommand(0, 20, StepZeroForwardLit)) {
        ++picked;
    }
    ASSERT_LT(picked, after.size()) << "loco 20 never went out in slot 1";
    ASSERT_GE(picked, 1u);
    EXPECT_EQ(after[picked - 1].bytes, LocoCommand(0, 3, StepZeroForwardLit));
    for (std::size_t k = picked; k < after.size(); ++k) EXPECT_EQ(after[k].bytes[4], 20u);

    const std::string dumps = run.DumpText();
    EXPECT_NE(dumps.find("window CNewAddressDlg \"Neue Lokadresse eingeben...\""),
              std::string::npos)
        << dumps;
    EXPECT_NE(dumps.find("window CLocoDefinitionsDlg \"Lok Definitionen...\""), std::string::npos);

    std::string saved = "[LocDef_20]\nName=Testlok\nBitmap=testlok\n";
    for (int step = 0; step < 15; ++step) {
        saved += "SpeedStep_" + std::to_string(step) + "=" + std::to_string(12 * step) + "\n";
    }
    const std::string profile = run.ReadProfile();
    EXPECT_NE(profile.find(saved), std::string::npos) << profile;
    EXPECT_NE(profile.find("Loc1=20\n"), std::string::npos) << profile;
}

TEST(LocoDefinitionsRun, ADeletedLocoDrivesOnAndAPickDrivesExactlyThePickedLoco) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=300\n" +
                     Definition(3, "BR 218") + Definition(7, "V 100") + Definition(12, "E 44") +
                     Definition(15, "Koef") + Selection({255, 7, 3, 255, 255, 255, 255, 255}));

    const std::string stamp = " stamp " + run.StampPath().string();
    // Panel 2 runs loco 7 at step 2 in reverse; then 7 is deleted in the dialog, and "E 44",
    // third in the list the panels were set up with, is picked in panel 3.
    const std::string script =
        "500 key 2;700 key Up;800 key Up;900 key Space;1500 command 32777;"
        "1700 click 1027;1900 click 1028;2100 click 1;2300 click 1;2500" +
        stamp + ";3000 pick 3 E 44;4500" + stamp;
    RunUntilLastStamp(run, script, 2);

    // Up to the last stamp only: the run ends with a signal, whose stops of the running locos
    // come after it.
    const auto stamps = run.StampsInSimulatorTime();
    const auto after = Between(run.ReceivedPackets(), stamps[0], stamps[1]);
    constexpr unsigned StepTwoReverseLit = 0x52;
    int panel2 = 0;
    std::vector<std::vector<unsigned>> panel3;
    for (const auto& packet : after) {
        if (packet.bytes[3] == 1) {
            ++panel2;
            EXPECT_EQ(packet.bytes, LocoCommand(1, 7, StepTwoReverseLit));
        }
        if (packet.bytes[3] == 2) panel3.push_back(packet.bytes);
    }
    EXPECT_GE(panel2, 2);
    // Panel 3 drives loco 3 (its refreshes and the stop of the pick look alike), then only 12:
    // never 15, which stands third in the roster's list after the deletion.
    std::size_t picked = 0;
    while (picked < panel3.size() && panel3[picked] == LocoCommand(2, 3, StepZeroForwardLit)) {
        ++picked;
    }
    ASSERT_GE(picked, 1u);
    ASSERT_LT(picked, panel3.size()) << "the pick never went out";
    for (std::size_t k = picked; k < panel3.size(); ++k) {
        EXPECT_EQ(panel3[k], LocoCommand(2, 12, StepZeroForwardLit)) << k;
    }

    const std::string profile = run.ReadProfile();
    EXPECT_EQ(profile.find("V 100"), std::string::npos) << profile;
    EXPECT_NE(profile.find("Loc2=7\nLoc3=12\n"), std::string::npos) << profile;
}
