// SPDX-License-Identifier: GPL-3.0-or-later
// "Optionen" → "Zentrale...": tries against real simulators of both families, and the switch
// from one station to the other while the desk drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "childprocess.h"
#include "dccexsimlog.h"
#include "deskrun.h"

namespace {

using namespace std::chrono_literals;

// A simulator beside the desk run's own one, with its log in the run's folder.
std::string StartOther(ChildProcess& sim, const DeskRun& run, const std::string& name,
                       std::vector<std::string> options) {
    options.insert(options.end(), {"--log", (run.Folder() / (name + ".log")).string(), "--control",
                                   (run.Folder() / (name + ".control")).string()});
    sim.Start(MOVENA_SIM_BINARY, options);
    return sim.ReadLine(10s).value_or("");
}

// The dump's blocks, one per "dump" step, in order.
std::vector<std::string> Dumps(const std::string& text, const std::string& first) {
    std::vector<std::string> blocks;
    std::size_t at = text.find(first);
    while (at != std::string::npos) {
        const std::size_t next = text.find(first, at + first.size());
        blocks.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    return blocks;
}

bool Shows(const std::string& block, const std::string& text) {
    return block.find(text) != std::string::npos;
}

}  // namespace

// Each try names what answered, or why nothing did; the port the desk's line holds is asked
// through that line, never opened twice.
TEST(StationDialog, TriesShowWhatAnswersOrWhyNothingDid) {
    DeskRun run;
    const std::string line = run.StartSimulator({"--version-byte", "0x21"});
    ChildProcess dccExSim;
    ChildProcess firstSim;
    const std::string dccEx =
        StartOther(dccExSim, run, "dccex", {"--family", "dcc-ex", "--reset-delay", "300"});
    const std::string first = StartOther(firstSim, run, "first", {"--version-byte", "0x12"});
    ASSERT_FALSE(line.empty());
    ASSERT_FALSE(dccEx.empty());
    ASSERT_FALSE(first.empty());
    run.WriteProfile("[System]\nCommDevice=" + line + "\n");
    const std::string dump = run.DumpPath().string();
    const std::string missing = (run.Folder() / "keine-zentrale").string();
    const std::string test = ";button Verbindung testen;";
    std::string script;
    int at = 1000;
    auto step = [&script, &at](int after, const std::string& action) {
        at += after;
        script += std::to_string(at) + " " + action + ";";
    };
    step(0, "command 32798");
    for (const auto& [family, port] : std::vector<std::pair<int, std::string>>{
             {1, dccEx}, {0, first}, {0, line}, {1, line}, {0, missing}}) {
        step(300, "select 1201 " + std::to_string(family));
        step(200, "field 1202 " + port);
        step(200, "button Verbindung testen");
        step(3000, "dump " + dump);
    }
    step(300, "key Escape");
    step(500, "close");
    run.StartDesk(script);
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::vector<std::string> tries = Dumps(run.DumpText(), "window CStationDlg");
    ASSERT_EQ(tries.size(), 5u) << run.DumpText();
    EXPECT_TRUE(Shows(tries[0], "label \"DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD\"")) << tries[0];
    EXPECT_TRUE(Shows(tries[1], "label \"Velmora Version 1.2\"")) << tries[1];
    EXPECT_TRUE(Shows(tries[2], "label \"Velmora Version 2.1 (in Betrieb)\"")) << tries[2];
    EXPECT_TRUE(Shows(tries[3], "Movena benutzt " + line + " gerade für die Velmora-Zentrale"))
        << tries[3];
    EXPECT_TRUE(Shows(tries[4], "Das Gerät " + missing + " gibt es nicht")) << tries[4];
    // Cancelled: the profile is as it was.
    EXPECT_EQ(run.ReadProfile().find("Station="), std::string::npos) << run.ReadProfile();
}

// The desk drives loco 3 on the first family; OK on DCC-EX stops it there first, and the new
// line gets the panel's state, the station pane its name, the profile the choice. The traffic
// monitor, open throughout, shows the first family's packets and then the DCC-EX lines both
// ways with their meaning. The About box then shows the station's own words and sends the
// first family's query nowhere.
TEST(StationDialog, SwitchesTheRunningDeskToAnotherStation) {
    DeskRun run;
    const std::string line = run.StartSimulator();
    ChildProcess dccExSim;
    const std::string dccEx =
        StartOther(dccExSim, run, "dccex", {"--family", "dcc-ex", "--reset-delay", "300"});
    ASSERT_FALSE(line.empty());
    ASSERT_FALSE(dccEx.empty());
    run.WriteProfile("[System]\nCommDevice=" + line +
                     "\n[LocDef_03]\nName=BR 218\n[LastSelection]\nLoc1=3\nLoc2=255\nLoc3=255\n"
                     "Loc4=255\nLoc5=255\nLoc6=255\nLoc7=255\nLoc8=255\n");
    const std::string dump = run.DumpPath().string();
    run.StartDesk(
        "1000 key 1;1200 key Up;1300 key Up;1400 key Up;2500 command 32791;"
        "3000 command 32798;3300 select 1201 1;3500 field 1202 " +
        dccEx + ";3700 accept;8000 dump " + dump + ";8200 command 57664;8700 dump " + dump +
        ";8800 accept;60000 close");

    // The first family's line: loco 3 ran at step 3, and its last packet is its stop.
    const auto dccExLog = run.Folder() / "dccex.log";
    auto received = [&dccExLog] {
        std::vector<std::string> lines;
        for (const auto& record : ReceivedCommands(ReadDccExSimLog(dccExLog))) {
            lines.push_back(record.Text);
        }
        return lines;
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline) {
        lines = received();
        if (std::find(lines.begin(), lines.end(), "<t 3 0 1>") != lines.end()) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "<t 3 0 1>"), lines.end());
    ASSERT_TRUE(WaitForFile(run.DumpPath(), 20s));
    std::this_thread::sleep_for(1500ms);

    std::vector<ReceivedPacket> slotOne;
    for (const ReceivedPacket& packet : run.ReceivedPackets()) {
        if (packet.bytes.size() == 7 && packet.bytes[3] == 0 && packet.bytes[4] == 3) {
            slotOne.push_back(packet);
        }
    }
    ASSERT_FALSE(slotOne.empty());
    EXPECT_TRUE(std::any_of(slotOne.begin(), slotOne.end(),
                            [](const ReceivedPacket& p) { return (p.bytes[5] & 0x0F) == 3; }));
    EXPECT_EQ(slotOne.back().bytes[5] & 0x0F, 0u) << "the loco was left running";

    const std::string shown = run.DumpText();
    EXPECT_TRUE(Shows(shown, "station \"DCC-EX 5.6.0\"")) << shown;
    EXPECT_TRUE(Shows(shown, "label \"DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD\"")) << shown;
    EXPECT_TRUE(Shows(shown, "\tFF FF 03 00 03 ")) << shown;
    EXPECT_TRUE(Shows(shown, "\t<t 3 0 1>\t-\tZeile gesendet\t")) << shown;
    EXPECT_TRUE(Shows(shown, "Lok 3: Halt vorwärts")) << shown;
    EXPECT_TRUE(Shows(shown, "Zeile empfangen\t-\t0\tZentrale: DCC-EX 5.6.0")) << shown;
    EXPECT_TRUE(Shows(shown, "\tDiagnose\t")) << shown;
    // Nothing but DCC-EX lines reached the new station.
    for (const std::string& text : received()) {
        EXPECT_TRUE(text.starts_with("<") && text.ends_with(">")) << text;
    }
    const std::string profile = run.ReadProfile();
    EXPECT_TRUE(Shows(profile, "Station=DCC-EX")) << profile;
    EXPECT_TRUE(Shows(profile, "CommDevice=" + dccEx)) << profile;
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// The other way: the desk drives loco 3 on a DCC-EX station, which would keep it running when
// the desk leaves. OK on the first family stops it there (<!> and its stop) before the line
// moves, and the first family's line gets the panel's state in its own packets.
TEST(StationDialog, LeavingADccExStationStopsItsLocosFirst) {
    DeskRun run;
    const std::string first = run.StartSimulator();
    ChildProcess dccExSim;
    const std::string dccEx =
        StartOther(dccExSim, run, "dccex", {"--family", "dcc-ex", "--reset-delay", "300"});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(dccEx.empty());
    run.WriteProfile("[System]\nStation=DCC-EX\nCommDevice=" + dccEx +
                     "\n[LocDef_03]\nName=BR 218\n[LastSelection]\nLoc1=3\nLoc2=255\nLoc3=255\n"
                     "Loc4=255\nLoc5=255\nLoc6=255\nLoc7=255\nLoc8=255\n");
    run.StartDesk(
        "3000 key 1;3200 key Up;3300 key Up;3400 key Up;5000 command 32798;"
        "5300 select 1201 0;5500 field 1202 " +
        first + ";5700 accept;60000 close");

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::vector<ReceivedPacket> slotOne;
    while (std::chrono::steady_clock::now() < deadline && slotOne.empty()) {
        std::this_thread::sleep_for(100ms);
        for (const ReceivedPacket& packet : run.ReceivedPackets()) {
            if (packet.bytes.size() == 7 && packet.bytes[3] == 0 && packet.bytes[4] == 3) {
                slotOne.push_back(packet);
            }
        }
    }
    ASSERT_FALSE(slotOne.empty()) << "the first family's line got no packet for panel 1";
    EXPECT_EQ(slotOne.front().bytes[5] & 0x0F, 0u);

    std::vector<std::string> lines;
    for (const auto& record : ReceivedCommands(ReadDccExSimLog(run.Folder() / "dccex.log"))) {
        lines.push_back(record.Text);
    }
    const auto running = std::find(lines.begin(), lines.end(), "<t 3 27 1>");
    ASSERT_NE(running, lines.end());
    const auto stopAll = std::find(running, lines.end(), "<!>");
    ASSERT_NE(stopAll, lines.end()) << "the DCC-EX station was left with its loco running";
    EXPECT_NE(std::find(stopAll, lines.end(), "<t 3 0 1>"), lines.end());
    EXPECT_TRUE(Shows(run.ReadProfile(), "Station=Velmora")) << run.ReadProfile();
    EXPECT_EQ(run.TerminateDesk(), 0);
}
