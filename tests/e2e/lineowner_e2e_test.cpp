// SPDX-License-Identifier: GPL-3.0-or-later
// The real desk against the real simulator: the line's owner keeps only the newest state of a
// loco waiting, and the Pause key stops every train from inside any dialog.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "deskrun.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned StopForwardLit = 0x70;
constexpr unsigned FullForwardLit = 0x7E;

// Locos 3 and 5 defined; panel 1 drives 3, panel 2 drives 5, the others are empty.
std::string TwoLocos(const std::string& device) {
    std::string text = "[System]\nCommDevice=" + device + "\n";
    for (int address : {3, 5}) {
        text += "[LocDef_0" + std::to_string(address) + "]\nName=Lok " + std::to_string(address) +
                "\nBitmap=\n\n";
    }
    text +=
        "[LastSelection]\nLoc1=3\nLoc2=5\nLoc3=255\nLoc4=255\nLoc5=255\nLoc6=255\nLoc7=255\n"
        "Loc8=255\n";
    return text;
}

// Runs the desk with the script until it has written the stamps, then ends it with SIGTERM.
void RunUntilStamps(DeskRun& run, const std::string& script, std::size_t stamps) {
    run.StartDesk(script);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline &&
           run.StampsInSimulatorTime().size() < stamps) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(run.StampsInSimulatorTime().size(), stamps) << "the script did not finish";
    ASSERT_EQ(run.TerminateDesk(20s), 0);
}

std::vector<ReceivedPacket> OfLoco(const std::vector<ReceivedPacket>& packets, unsigned slot,
                                   unsigned address) {
    std::vector<ReceivedPacket> mine;
    for (const ReceivedPacket& packet : packets) {
        if (packet.bytes.size() == 7 && packet.bytes[3] == slot && packet.bytes[4] == address) {
            mine.push_back(packet);
        }
    }
    return mine;
}

// When the stop of the loco was on the wire (its last byte), the first one after `from`.
double StopOnWire(const std::vector<ReceivedPacket>& packets, unsigned slot, unsigned address,
                  double from) {
    for (const ReceivedPacket& packet : OfLoco(packets, slot, address)) {
        if (packet.ms >= from && packet.bytes[5] == StopForwardLit) return packet.lastMs;
    }
    return -1;
}

// Panel 1 and panel 2 driven up three steps each.
const std::string DriveBoth =
    "1300 key 1;1350 key Up;1400 key Up;1450 key Up;1500 key 2;1550 key Up;1600 key Up;"
    "1650 key Up";

}  // namespace

// 42 slider keys in about a second (up 14, down 14, up 14): the loco is at its last step on the
// wire within 0.25 s of the last key, and no older step follows it.
TEST(LineOwnerRun, AKeyBurstLeavesTheLocoAtItsFinalStepAtOnce) {
    DeskRun run;
    run.WriteProfile(TwoLocos(run.StartSimulator()));
    const std::string stamp = " stamp " + run.StampPath().string();
    std::string script = "1400 key 1";
    int at = 1500;
    for (const char* key : {"Up", "Down", "Up"}) {
        for (int i = 0; i < 14; ++i, at += 24) {
            script += ";" + std::to_string(at) + " key " + key;
        }
    }
    script += ";" + std::to_string(at) + stamp + ";" + std::to_string(at + 1500) + stamp;
    RunUntilStamps(run, script, 2);

    const double lastKey = run.StampsInSimulatorTime()[0];
    const auto packets = OfLoco(run.ReceivedPackets(), 0, 3);
    // The first packet from which on the loco stays at full speed.
    std::size_t final = packets.size();
    while (final > 0 && packets[final - 1].bytes[5] == FullForwardLit) --final;
    ASSERT_LT(final, packets.size()) << "the final step never went out";
    ASSERT_GT(final, 0u) << "the burst sent no step at all";
    // At most one packet (the one on the wire at the last key) goes before the final step.
    int before = 0;
    for (const ReceivedPacket& packet : run.ReceivedPackets(lastKey)) {
        if (packet.ms < packets[final].ms) ++before;
    }
    EXPECT_LE(before, 1);
    std::string sent;
    for (const ReceivedPacket& packet : packets) {
        sent += std::to_string(static_cast<int>(packet.ms - lastKey)) + ":" +
                std::to_string(packet.bytes[5] & 15) + " ";
    }
    // On the wire within 0.25 s of the last key: its first byte in time for its seven bytes to
    // follow at the wire's pace (a loaded machine stretches the pace itself, not the wait).
    EXPECT_LE(packets[final].ms - lastKey, 250.0 - 60.0) << "ms after the last key:step " << sent;
    // Far fewer packets than keys: states replaced before they went out were never sent.
    EXPECT_LT(packets.size(), 42u);
}

// Pause stops every running loco while the definitions dialog holds the desk.
TEST(LineOwnerRun, PauseInTheDefinitionsDialogStopsEveryLoco) {
    DeskRun run;
    run.WriteProfile(TwoLocos(run.StartSimulator()));
    const std::string stamp = " stamp " + run.StampPath().string();
    RunUntilStamps(run,
                   DriveBoth + ";2000 command 32777;2490" + stamp + ";2500 key Pause;3500" + stamp,
                   2);

    const double pressed = run.StampsInSimulatorTime()[0];
    const auto packets = run.ReceivedPackets();
    const double first = StopOnWire(packets, 0, 3, pressed);
    const double second = StopOnWire(packets, 1, 5, pressed);
    ASSERT_GT(first, 0) << "loco 3 got no stop";
    ASSERT_GT(second, 0) << "loco 5 got no stop";
    EXPECT_LE(first, second);
    EXPECT_LE(second - pressed, 800.0);
}

// Pause during a paged scan in the programming dialog: the scan ends after the packet on the
// wire and says it was stopped, and every running loco's stop is on the wire at once.
TEST(LineOwnerRun, PauseDuringAPagedScanStopsTheLocosAndTheScan) {
    DeskRun run;
    // A value far up the scan, so the scan is still running when Pause comes.
    run.WriteProfile(TwoLocos(run.StartSimulator({"--cv", "1=200"})));
    const std::string stamp = " stamp " + run.StampPath().string();
    const std::string dump = " dump " + run.DumpPath().string();
    RunUntilStamps(run,
                   DriveBoth +
                       ";2000 command 32779;2200 select 1030 3;2300 click 1034;3290" + stamp +
                       ";3300 key Pause;4500" + dump + ";4600" + stamp,
                   2);

    const double pressed = run.StampsInSimulatorTime()[0];
    const auto packets = run.ReceivedPackets();
    std::string log;
    for (const ReceivedPacket& packet : packets) {
        log += std::to_string(static_cast<int>(packet.ms - pressed)) + ":";
        for (unsigned byte : packet.bytes) log += std::to_string(byte) + ",";
        log += " ";
    }
    const double second = StopOnWire(packets, 1, 5, pressed);
    ASSERT_GT(StopOnWire(packets, 0, 3, pressed), 0) << "loco 3 got no stop " << log;
    ASSERT_GT(second, 0) << "loco 5 got no stop " << log;
    EXPECT_LE(second - pressed, 800.0);
    // No scan packet after the stops.
    for (const ReceivedPacket& packet : run.ReceivedPackets(second + 1)) {
        EXPECT_EQ(packet.bytes.size(), 7u) << "the scan went on";
    }
    const std::string shown = run.DumpText() + log;
    EXPECT_NE(shown.find("label \"Abgebrochen: alle Loks angehalten\""), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("field control1032 \"\""), std::string::npos) << shown;
}

// The station's adapter is pulled and plugged in again while the programming dialog stays open:
// the dialog and the status bar say the connection is lost, and a read afterwards returns the
// right value without the dialog being opened again.
TEST(LineOwnerRun, AReadAfterVanishAndReplugWithTheDialogOpenReturnsTheValue) {
    DeskRun run;
    const std::string station = (run.Folder() / "station").string();
    ASSERT_FALSE(run.StartSimulator({"--link", station, "--replug", "1500"}).empty());
    run.WriteProfile("[System]\nCommDevice=" + station + "\nLocAutoRefresh=20000\n");
    const std::string gone = (run.Folder() / "gone.txt").string();
    run.StartDesk("0 stamp " + run.StampPath().string() +
                  ";1500 command 32779;3400 dump " + gone + ";6500 field 1031 29;6600 click 1034;" +
                  "10500 dump " + run.DumpPath().string() + ";10600 accept;11000 close");
    ASSERT_TRUE(WaitForFile(run.StampPath(), 30s));
    std::this_thread::sleep_for(2500ms);
    run.ControlSimulator("vanish");
    ASSERT_TRUE(run.Desk().Wait(40s)) << "the desk hung";

    const std::string lost = ReadBytes(gone);
    EXPECT_EQ(StatusInDump(lost), "Getrennt") << lost;
    EXPECT_NE(lost.find("label \"Getrennt\""), std::string::npos) << lost;
    std::string log = "device back at";
    for (double ms : run.DeviceReturnsMs()) log += " " + std::to_string(static_cast<int>(ms));
    log += "; stamp at " + std::to_string(static_cast<int>(run.StampsInSimulatorTime()[0]));
    log += "; packets:";
    for (const ReceivedPacket& packet : run.ReceivedPackets()) {
        log += " " + std::to_string(static_cast<int>(packet.ms)) + "/" +
               std::to_string(packet.bytes.size()) + "/" + std::to_string(packet.answer.size());
    }
    const std::string shown = run.DumpText();
    EXPECT_NE(shown.find("field control1032 \"6\""), std::string::npos) << shown << log;
}
