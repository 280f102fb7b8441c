// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

#include "deskrun.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;

std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}

// Gaps between the bytes of each packet as the simulator saw them.
std::vector<double> GapsWithinPackets(const std::vector<LoggedByte>& log) {
    std::vector<double> gaps;
    double last = -1;
    int inPacket = 0;
    for (const LoggedByte& record : log) {
        if (!record.received) {
            inPacket = 0;  // an answer ends the packet
            continue;
        }
        if (inPacket > 0) gaps.push_back(record.ms - last);
        last = record.ms;
        ++inPacket;
    }
    return gaps;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

// Slots 1 to 8 hold locos 1 to 8, go out one per poll about a second after the desk is up,
// then come again about every two seconds.
TEST(RefreshCycle, EightPanelsAreSentInOrderThenRefreshed) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\n" + EightPanels());
    run.StartDesk("0 stamp " + run.StampPath().string() + ";7500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 1u);
    const auto packets = run.ReceivedPackets();
    ASSERT_GE(packets.size(), 16u);
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_EQ(packets[k].bytes, LocoCommand(k, k + 1, 0x70)) << "packet " << k;
    }
    // The cycle starts 1000 ms + one 50 ms poll after the set-up; the stamp may come a little
    // after the set-up on a busy machine.
    const double firstAfterUp = packets[0].ms - stamps[0];
    EXPECT_GT(firstAfterUp, 900.0);
    EXPECT_LT(firstAfterUp, 1600.0);

    std::map<unsigned, std::vector<double>> sentAt;
    for (const auto& packet : packets) sentAt[packet.bytes[3]].push_back(packet.ms);
    std::vector<double> periods;
    for (const auto& [slot, times] : sentAt) {
        EXPECT_GE(times.size(), 3u) << "slot " << slot;
        for (std::size_t i = 1; i < times.size(); ++i) periods.push_back(times[i] - times[i - 1]);
    }
    EXPECT_GT(Median(periods), 1990.0);
    EXPECT_LT(Median(periods), 2400.0);

    // The desk leaves 10 ms before every byte. The simulator's own wake-ups blur single gaps: on
    // a loaded machine it may read two paced bytes in one late wake-up. So the typical gap is
    // held to 10 ms, and short gaps must stay rare; a desk that bursts makes nearly all of them
    // short.
    const auto gaps = GapsWithinPackets(run.SimulatorLog());
    EXPECT_GE(Median(gaps), 10.0);
    const auto shortGaps =
        std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < 5.0; });
    EXPECT_LE(shortGaps * 20, static_cast<long>(gaps.size())) << shortGaps << " of " << gaps.size();
}

// A shutdown, a closed terminal and Ctrl+C end the program like closing its window.
class ShutdownBySignal : public testing::TestWithParam<int> {};

TEST_P(ShutdownBySignal, SavesThePanelsLocos) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    run.WriteProfile("[System]\nCommDevice=" + device + "\n" + EightPanels());
    run.StartDesk("0 stamp " + run.StampPath().string());
    ASSERT_TRUE(WaitForFile(run.StampPath(), 30s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(run.TerminateDesk(20s, GetParam()), 0);

    const std::string profile = run.ReadProfile();
    std::string expected = "[LastSelection]\n";
    for (int i = 1; i <= 8; ++i)
        expected += "Loc" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    EXPECT_NE(profile.find(expected), std::string::npos) << profile;
}

INSTANTIATE_TEST_SUITE_P(Signals, ShutdownBySignal, testing::Values(SIGTERM, SIGHUP, SIGINT));

// A roster written on Windows (CR LF, code page 1252) comes back byte for byte: the close
// rewrites the same keys in the same order and encoding.
TEST(Shutdown, WindowsRosterSurvivesStartAndCloseByteForByte) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    std::string roster = "[System]\r\nCommDevice=" + device + "\r\nLocAutoRefresh=2000\r\n\r\n";
    const std::pair<int, std::string> locos[] = {{3,
                                                  "K\xF6"
                                                  "f II"},
                                                 {18,
                                                  "Gro\xDF"
                                                  "e \xC4ra"}};
    for (const auto& [address, name] : locos) {
        char section[32];
        std::snprintf(section, sizeof section, "[LocDef_%02d]\r\n", address);
        roster += section;
        roster += "Name=" + name + "\r\nBitmap=Lok" + std::to_string(address) + "\r\n";
        for (int n = 0; n <= 14; ++n) {
            roster += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(n * 8) + "\r\n";
        }
        roster += "\r\n";
    }
    roster +=
        "[LastSelection]\r\nLoc1=3\r\nLoc2=18\r\nLoc3=255\r\nLoc4=255\r\nLoc5=255\r\n"
        "Loc6=255\r\nLoc7=255\r\nLoc8=255\r\n";
    run.WriteProfile(roster);

    run.StartDesk("0 stamp " + run.StampPath().string() + ";1500 close");
    ASSERT_TRUE(run.Desk().Wait(40s));
    EXPECT_EQ(run.ReadProfile(), roster);
}

// The station misbehaves in every way it can; the desk reports "Fehler", never hangs, and
// shows "OK" again as soon as the station answers properly. A short refresh interval keeps
// packets flowing, so every change of the station shows within a few polls.
TEST(StationFaults, DeskShowsFehlerAndRecovers) {
    DeskRun run;
    // By a link of its own: once the station is gone, the desk keeps trying this name, and the
    // number of the pseudo-terminal may meanwhile go to another test's station.
    const std::string device = (run.Folder() / "station").string();
    ASSERT_FALSE(run.StartSimulator({"--link", device}).empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=500\n" + EightPanels());
    std::string script = "0 stamp " + run.StampPath().string();
    constexpr int DumpEvery = 100, LastDump = 15000;
    for (int at = DumpEvery; at <= LastDump; at += DumpEvery) {
        script += ";" + std::to_string(at) + " dump " +
                  (run.Folder() / ("d" + std::to_string(at))).string();
    }
    script += ";15500 close";
    run.StartDesk(script);
    ASSERT_TRUE(WaitForFile(run.StampPath(), 30s));
    const auto up = std::chrono::steady_clock::now();
    auto sleepUntil = [&](int ms) {
        std::this_thread::sleep_until(up + std::chrono::milliseconds(ms));
    };

    // Each fault lasts 1.5 s, then the station behaves again.
    const std::pair<const char*, int> faults[] = {
        {"mute", 3000}, {"answer 0x3F", 5500}, {"stray 300", 8000}};
    for (const auto& [command, from] : faults) {
        sleepUntil(from);
        run.ControlSimulator(command);
        sleepUntil(from + 1500);
        run.ControlSimulator("normal");
    }
    sleepUntil(12000);
    run.ControlSimulator("vanish");
    ASSERT_TRUE(run.Desk().Wait(40s)) << "the desk hung";

    auto statusAt = [&](int ms) {
        return StatusInDump(ReadBytes((run.Folder() / ("d" + std::to_string(ms))).string()));
    };
    auto seen = [&](const std::string& status, int from, int to) {
        for (int at = from; at <= to; at += DumpEvery) {
            if (statusAt(at) == status) return true;
        }
        return false;
    };

    EXPECT_EQ(statusAt(2800), "OK");
    EXPECT_TRUE(seen("Fehler", 3100, 4500)) << "no answer";
    EXPECT_EQ(statusAt(5400), "OK");
    EXPECT_TRUE(seen("Fehler", 5600, 7000)) << "\"?\" instead of \"!\"";
    EXPECT_EQ(statusAt(7900), "OK");
    // The stray bytes cost at most one packet; the next send flushes what is left.
    EXPECT_EQ(statusAt(8800), "OK");
    EXPECT_EQ(statusAt(11900), "OK");
    // The device is gone for good: the desk says so for every later packet, and runs on.
    for (int at = 12800; at <= LastDump; at += DumpEvery) {
        EXPECT_EQ(statusAt(at), "Getrennt") << "at " << at << " ms";
    }
}

// The splash screen comes first; the desk follows it after three seconds.
TEST(StartUp, SplashScreenThenDesk) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    run.WriteProfile("[System]\nCommDevice=" + device + "\n");
    const auto started = std::chrono::steady_clock::now();
    const std::string splashDump = (run.Folder() / "splash.txt").string();
    run.StartDesk("start+1500 dump " + splashDump + ";0 stamp " + run.StampPath().string() +
                  ";0 dump " + run.DumpPath().string() + ";500 close");
    ASSERT_TRUE(run.Desk().Wait(40s));

    const std::string splash = ReadBytes(splashDump);
    EXPECT_NE(splash.find("window CSplashDlg"), std::string::npos) << splash;
    EXPECT_EQ(splash.find("window CMainFrame"), std::string::npos) << splash;
    EXPECT_NE(run.DumpText().find("window CMainFrame"), std::string::npos);
    EXPECT_EQ(run.DumpText().find("window CSplashDlg"), std::string::npos);

    std::ifstream stamp(run.StampPath());
    double upMs = 0;
    stamp >> upMs;
    const double startMs =
        std::chrono::duration<double, std::milli>(started.time_since_epoch()).count();
    EXPECT_GE(upMs - startMs, 3000.0);
}
