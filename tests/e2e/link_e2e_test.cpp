// SPDX-License-Identifier: GPL-3.0-or-later
// The link in the real world: a port or a profile that another desk holds, devices that are no
// serial port, a station whose adapter is pulled and plugged again, a flood of stray bytes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include "deskrun.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}

std::string Selection(const std::vector<int>& addresses) {
    std::string text = "[LastSelection]\n";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        text += "Loc" + std::to_string(i + 1) + "=" + std::to_string(addresses[i]) + "\n";
    }
    return text;
}

int ExitCode(const std::optional<int>& status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace

// The second desk is told who holds the port and puts nothing on the wire; the first drives on.
TEST(OneDeskPerPort, TheSecondDeskNamesTheHolderAndSendsNothing) {
    DeskRun first;
    const std::string device = first.StartSimulator();
    ASSERT_FALSE(device.empty());
    // The first desk drives only loco 1 in slot 1; every packet on the wire must be that one.
    first.WriteProfile("[System]\nCommDevice=" + device + "\n" +
                       Selection({1, 255, 255, 255, 255, 255, 255, 255}));
    first.StartDesk("0 stamp " + first.StampPath().string());
    ASSERT_TRUE(WaitForFile(first.StampPath(), 30s));

    DeskRun second;
    second.WriteProfile("[System]\nCommDevice=" + device + "\n");
    second.StartDesk("300 dump " + second.DumpPath().string() + ";600 accept;3500 close");
    ASSERT_TRUE(second.Desk().Wait(40s));

    const std::string expected = "Kann Schnittstelle " + device + ":nicht initialisieren\n" +
                                 device + " wird schon von einem anderen Programm benutzt " +
                                 "(Prozess " + std::to_string(first.Desk().Pid()) + ").";
    EXPECT_NE(second.DumpText().find(expected), std::string::npos) << second.DumpText();
    const auto packets = first.ReceivedPackets();
    EXPECT_FALSE(packets.empty());
    for (const auto& packet : packets) EXPECT_EQ(packet.bytes, LocoCommand(0, 1, 0x70));
}

// Both would save over each other at close: the second ends at once and touches nothing, the
// first saves its roster as it holds it.
TEST(OneDeskPerProfile, TheSecondDeskFromTheSameFolderEndsAndTheFirstSavesIntact) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    std::string roster = "[System]\nCommDevice=" + device + "\n\n[LocDef_07]\nName=Köf II\n";
    roster += "Bitmap=Lok7\n";
    for (int n = 0; n <= 14; ++n) {
        roster += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(n * 6) + "\n";
    }
    roster += "\n" + Selection({7, 255, 255, 255, 255, 255, 255, 255});
    run.WriteProfile(roster);
    run.StartDesk("0 stamp " + run.StampPath().string() + ";8000 close");
    ASSERT_TRUE(WaitForFile(run.StampPath(), 30s));
    const auto profileTime = fs::last_write_time(run.ProfilePath());

    const std::string secondDump = (run.Folder() / "second.txt").string();
    run.StartSecondDesk("start+300 dump " + secondDump + ";start+600 accept");
    EXPECT_EQ(ExitCode(run.SecondDesk().Wait(30s)), 1);
    const std::string dump = ReadBytes(secondDump);
    EXPECT_NE(dump.find("Movena läuft bereits aus diesem Ordner (Prozess " +
                        std::to_string(run.Desk().Pid()) + ")"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("CMainFrame"), std::string::npos) << "the second desk came up";
    EXPECT_EQ(dump.find("CSplashDlg"), std::string::npos) << "the second desk came up";
    EXPECT_EQ(fs::last_write_time(run.ProfilePath()), profileTime);
    EXPECT_EQ(run.ReadProfile(), roster);

    ASSERT_TRUE(run.Desk().Wait(40s));
    EXPECT_EQ(run.ReadProfile(), roster);
}

// Every kind of device that cannot serve as the line has its own second line. The cases name
// their device relative to a scratch folder ("" = the simulator's pseudo-terminal).
struct BadDevice {
    const char* name;
    const char* device;  // in the scratch folder, absolute, or "" for the simulator's terminal
    int baud;
    const char* cause;  // after the device's name, or the whole line when it has "%s"
};

void PrintTo(const BadDevice& c, std::ostream* out) { *out << c.name; }

class PortErrors : public testing::TestWithParam<BadDevice> {};

TEST_P(PortErrors, EachBadDeviceKindSaysItsCause) {
    const BadDevice& c = GetParam();
    DeskRun run;
    TempFolder scratch;
    WriteBytes(scratch.File("station.txt"), "not a port\n");
    std::string device = c.device;
    if (device.empty()) {
        device = run.StartSimulator();
        ASSERT_FALSE(device.empty());
    } else if (device == ".") {
        device = scratch.Path();
    } else if (device[0] != '/') {
        device = scratch.File(device);
    }
    std::string cause = c.cause;
    const auto slot = cause.find("%s");
    cause = slot == std::string::npos ? device + cause : cause.replace(slot, 2, device);

    run.WriteProfile("[System]\nCommDevice=" + device + "\nCommBaud=" + std::to_string(c.baud) +
                     "\n");
    run.StartDesk("300 dump " + run.DumpPath().string() + ";600 accept;900 close");
    ASSERT_TRUE(run.Desk().Wait(100s));
    const std::string expected =
        "Kann Schnittstelle " + device + ":nicht initialisieren\n" + cause + "\"";
    EXPECT_NE(run.DumpText().find(expected), std::string::npos) << run.DumpText();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PortErrors,
    testing::Values(
        BadDevice{"Missing", "ttyUSB7", 9600,
                  "Das Gerät %s gibt es nicht. Ist der Adapter eingesteckt und der Name richtig?"},
        BadDevice{"Directory", ".", 9600, " ist keine serielle Schnittstelle."},
        BadDevice{"RegularFile", "station.txt", 9600, " ist keine serielle Schnittstelle."},
        BadDevice{"DevNull", "/dev/null", 9600, " ist keine serielle Schnittstelle."},
        BadDevice{"RateNoPortRuns", "", 12345,
                  "Die Baudrate 12345 wird von %s nicht unterstützt."}),
    [](const testing::TestParamInfo<BadDevice>& param) { return param.param.name; });

// The station's adapter is pulled and plugged in again under the same name: the desk says so,
// finds it by itself, and sends every occupied slot in slot order at once. A long refresh
// interval keeps ordinary refreshes out of the way.
TEST(Reconnect, AfterTheDeviceComesBackEveryOccupiedSlotGoesOutInOrder) {
    DeskRun run;
    const std::string station = (run.Folder() / "station").string();
    ASSERT_FALSE(run.StartSimulator({"--link", station, "--replug", "1500"}).empty());
    run.WriteProfile("[System]\nCommDevice=" + station + "\nLocAutoRefresh=20000\n" +
                     Selection({3, 255, 9, 255, 255, 12, 255, 255}));
    const std::string aboutDump = (run.Folder() / "about.txt").string();
    run.StartDesk("0 stamp " + run.StampPath().string() + ";3200 dump " +
                  (run.Folder() / "gone.txt").string() + ";3300 command 57664;3600 dump " +
                  aboutDump + ";3700 accept;7000 dump " + (run.Folder() / "back.txt").string() +
                  ";7500 close");
    ASSERT_TRUE(WaitForFile(run.StampPath(), 30s));
    const auto up = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(up + 2500ms);
    run.ControlSimulator("vanish");
    ASSERT_TRUE(run.Desk().Wait(40s)) << "the desk hung";

    const std::vector<std::vector<unsigned>> round = {
        LocoCommand(0, 3, 0x70), LocoCommand(2, 9, 0x70), LocoCommand(5, 12, 0x70)};
    const auto returns = run.DeviceReturnsMs();
    ASSERT_EQ(returns.size(), 1u);
    auto before = run.ReceivedPackets();
    before.erase(std::find_if(before.begin(), before.end(),
                              [&](const auto& packet) { return packet.ms >= returns[0]; }),
                 before.end());
    ASSERT_EQ(before.size(), round.size());
    const auto after = run.ReceivedPackets(returns[0]);
    ASSERT_EQ(after.size(), round.size());
    for (std::size_t i = 0; i < round.size(); ++i) EXPECT_EQ(after[i].bytes, round[i]);
    EXPECT_LT(after[0].ms - returns[0], 1500.0);

    EXPECT_EQ(StatusInDump(ReadBytes((run.Folder() / "gone.txt").string())), "Getrennt");
    EXPECT_NE(ReadBytes(aboutDump).find("Keine Verbindung zu Velmora"), std::string::npos)
        << ReadBytes(aboutDump);
    // Back: the pane shows how the station took the round ("OK", unless a busy machine made
    // an answer late), no longer the loss.
    EXPECT_NE(StatusInDump(ReadBytes((run.Folder() / "back.txt").string())), "Getrennt");
}

// However many stray bytes arrive, the next packet that the station acknowledges shows "OK".
TEST(StrayBytes, AFloodIsFollowedByOkAtTheNextAcknowledgedPacket) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=500\n" + EightPanels());
    std::string script = "0 stamp " + run.StampPath().string();
    constexpr int DumpEvery = 100, LastDump = 8000;
    for (int at = DumpEvery; at <= LastDump; at += DumpEvery) {
        script += ";" + std::to_string(at) + " dump " +
                  (run.Folder() / ("d" + std::to_string(at))).string();
    }
    run.StartDesk(script + ";8200 close");
    ASSERT_TRUE(WaitForFile(run.StampPath(), 30s));
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + 2500ms);
    run.ControlSimulator("stray 65536");
    // The simulator writes a log line for each stray byte, which takes a busy machine a while.
    ASSERT_TRUE(run.Desk().Wait(80s));

    const auto log = run.SimulatorLog();
    double lastStray = -1;
    std::size_t strays = 0;
    for (const LoggedByte& record : log) {
        if (!record.received && record.byte == 0xA5) {
            lastStray = record.ms;
            ++strays;
        }
    }
    ASSERT_EQ(strays, 65536u);
    // The simulator logs a byte when it has written it, and the pseudo-terminal takes a flood
    // in pieces as the desk reads: the last piece goes in right after a flush, just before
    // the bytes of that flush's packet. The packet after that one is the first whose flush
    // came after the whole flood, and it, or one soon after on a busy machine where an answer
    // may come late, is answered "OK". A flush of 256 bytes a packet would have shown
    // "Fehler" for some 250 packets.
    const auto packets = run.ReceivedPackets(lastStray);
    ASSERT_GE(packets.size(), 2u);
    const double upMs = run.StampsInSimulatorTime().at(0);
    const int flushed = static_cast<int>(packets[1].ms - upMs);
    std::string seen;
    for (int at = (flushed / DumpEvery + 1) * DumpEvery; at <= flushed + 1500; at += DumpEvery) {
        const std::string status =
            StatusInDump(ReadBytes((run.Folder() / ("d" + std::to_string(at))).string()));
        seen += " " + status;
        if (status == "OK") break;
    }
    EXPECT_EQ(seen.substr(seen.rfind(' ') + 1), "OK")
        << "after the packet at " << flushed << " ms:" << seen;
}
