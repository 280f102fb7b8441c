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

// Every kind of device that cannot serve as the line has its own second line.
TEST(PortErrors, EachBadDeviceKindSaysItsCause) {
    DeskRun withStation;  // a real terminal, but at a rate no serial port runs
    const std::string pty = withStation.StartSimulator();
    TempFolder scratch;
    const std::string plainFile = scratch.File("station.txt");
    WriteBytes(plainFile, "not a port\n");
    struct Case {
        std::string device;
        int baud;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {scratch.File("ttyUSB7"), 9600,
         "Das Gerät " + scratch.File("ttyUSB7") +
             " gibt es nicht. Ist der Adapter eingesteckt und der Name richtig?"},
        {scratch.Path(), 9600, scratch.Path() + " ist keine serielle Schnittstelle."},
        {plainFile, 9600, plainFile + " ist keine serielle Schnittstelle."},
        {"/dev/null", 9600, "/dev/null ist keine serielle Schnittstelle."},
        {pty, 12345, "Die Baudrate 12345 wird von " + pty + " nicht unterstützt."},
    };
    // All desks at once: each waits for its splash screen.
    std::vector<std::unique_ptr<DeskRun>> runs;
    for (const Case& c : cases) {
        DeskRun* run = c.device == pty ? &withStation : runs.emplace_back(new DeskRun).get();
        run->WriteProfile("[System]\nCommDevice=" + c.device +
                          "\nCommBaud=" + std::to_string(c.baud) + "\n");
        run->StartDesk("300 dump " + run->DumpPath().string() + ";600 accept;900 close");
    }
    std::size_t next = 0;
    for (const Case& c : cases) {
        DeskRun& run = c.device == pty ? withStation : *runs[next++];
        ASSERT_TRUE(run.Desk().Wait(60s)) << c.device;
        const std::string expected =
            "Kann Schnittstelle " + c.device + ":nicht initialisieren\n" + c.cause + "\"";
        EXPECT_NE(run.DumpText().find(expected), std::string::npos) << run.DumpText();
    }
}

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
    run.StartDesk("0 stamp " + run.StampPath().string() + ";2000 dump " +
                  (run.Folder() / "before.txt").string() + ";3200 dump " +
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

    EXPECT_EQ(StatusInDump(ReadBytes((run.Folder() / "before.txt").string())), "OK");
    EXPECT_EQ(StatusInDump(ReadBytes((run.Folder() / "gone.txt").string())), "Getrennt");
    EXPECT_NE(ReadBytes(aboutDump).find("Keine Verbindung zu Velmora"), std::string::npos)
        << ReadBytes(aboutDump);
    EXPECT_EQ(StatusInDump(ReadBytes((run.Folder() / "back.txt").string())), "OK");
}

// However many stray bytes arrive, the next packet that the station acknowledges shows "OK".
TEST(StrayBytes, AFloodIsFollowedByOkAtTheNextAcknowledgedPacket) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=500\n");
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
    ASSERT_TRUE(run.Desk().Wait(40s));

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
    // The simulator logs a byte when it has written it; on a busy machine the kernel may still
    // be carrying the last ones to the desk's side while the next packet's flush runs. So the
    // packet after that one is the first that must be answered "OK", and all after it: a
    // flush of 256 bytes a packet would have shown "Fehler" for some 250 packets.
    const auto packets = run.ReceivedPackets(lastStray);
    ASSERT_GE(packets.size(), 2u);
    // Its answer comes 70 ms after its first byte; a dump a little later shows it.
    const double upMs = run.StampsInSimulatorTime().at(0);
    const int answered = static_cast<int>(packets[1].ms - upMs) + 200;
    for (int at = (answered / DumpEvery + 1) * DumpEvery; at <= LastDump; at += DumpEvery) {
        EXPECT_EQ(StatusInDump(ReadBytes((run.Folder() / ("d" + std::to_string(at))).string())),
                  "OK")
            << "at " << at << " ms, second packet after the flood at " << answered - 200;
    }
}
