// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deskrun.h"

namespace {

using namespace std::chrono_literals;
using Packet = std::vector<unsigned>;

// An empty roster puts locos 1 to 8 on the panels, so the desk refreshes all the time.
std::string ProfileFor(const std::string& device) {
    return "[System]\nCommDevice=" + device + "\n";
}

bool IsLocoCommand(const Packet& bytes) {
    return bytes.size() == 7 && bytes[2] == 0x03 && bytes[6] == 0x00;
}

Packet DirectVerifyBit(unsigned cv, unsigned bit, unsigned value) {
    return {0xFF, 0xFF, 0x04, 0x11, 0x78, cv - 1, 0xE0 | (value << 3) | bit, 0xA0};
}

// The packets whose first byte came between the two times.
std::vector<ReceivedPacket> Between(const std::vector<ReceivedPacket>& packets, double from,
                                    double to) {
    std::vector<ReceivedPacket> inside;
    for (const auto& packet : packets) {
        if (packet.ms > from && packet.ms < to) inside.push_back(packet);
    }
    return inside;
}

bool Shows(const std::string& dump, int control, const std::string& text) {
    return dump.find("field control" + std::to_string(control) + " \"" + text + "\"") !=
           std::string::npos;
}

}  // namespace

// Through the dialog: a write with numbers above 255, then a direct-mode read of CV 29; the
// desk stays silent from opening the dialog to closing it and refreshes again afterwards.
TEST(ProgrammingDialogRun, WritesTheLowBytesReadsCv29AndHoldsTheDeskBack) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    const std::string stamp = run.StampPath().string();
    const std::string dump = run.DumpPath().string();
    run.StartDesk("1500 stamp " + stamp + ";1500 command 32779;1800 field 1031 257;" +
                  "1800 field 1032 300;1900 click 1033;2400 field 1031 29;2500 click 1034;" +
                  "6500 dump " + dump + ";6500 stamp " + stamp + ";6600 accept;9500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string shown = run.DumpText();
    EXPECT_TRUE(Shows(shown, 1036, "00000110")) << shown;
    EXPECT_TRUE(Shows(shown, 1035, "11111001")) << shown;
    EXPECT_TRUE(Shows(shown, 1032, "6")) << shown;

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 2u);
    const auto packets = run.ReceivedPackets();
    const auto whileOpen = Between(packets, stamps[0], stamps[1]);
    std::vector<Packet> expected = {{0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 44, 0xA1}};
    for (unsigned bit = 0; bit < 8; ++bit) {
        expected.push_back(DirectVerifyBit(29, bit, 1));
        expected.push_back(DirectVerifyBit(29, bit, 0));
    }
    std::vector<Packet> sent;
    for (const auto& packet : whileOpen) sent.push_back(packet.bytes);
    // The packet under way when the dialog opened may still finish.
    if (!sent.empty() && IsLocoCommand(sent.front())) sent.erase(sent.begin());
    EXPECT_EQ(sent, expected);

    // Refreshes resume once the dialog has closed.
    int locoCommandsAfter = 0;
    for (const auto& packet : packets) {
        if (packet.ms > stamps[1] && IsLocoCommand(packet.bytes)) ++locoCommandsAfter;
    }
    EXPECT_GT(locoCommandsAfter, 0);
}

// A paged scan of a CV holding 200 is stopped with Escape after a few candidates.
TEST(ProgrammingDialogRun, EscapeStopsAPagedScanAndShowsZero) {
    DeskRun run;
    const std::string device = run.StartSimulator({"--cv", "1=200"});
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    const std::string stamp = run.StampPath().string();
    const std::string dump = run.DumpPath().string();
    run.StartDesk("1500 command 32779;1800 select 1030 3;1900 click 1034;2400 key Escape;" +
                  std::string("2400 stamp ") + stamp + ";4000 dump " + dump +
                  ";4100 key Escape;4500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string shown = run.DumpText();
    EXPECT_TRUE(Shows(shown, 1032, "0")) << shown;
    // The dialog stayed open after the Escape that stopped the scan.
    EXPECT_NE(shown.find("LOK Programmierung"), std::string::npos) << shown;

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 1u);
    int tried = 0;
    int afterEscape = 0;
    for (const auto& packet : run.ReceivedPackets()) {
        if (packet.bytes.size() != 8 || packet.bytes[3] != 0x20) continue;
        EXPECT_EQ(packet.bytes[5], static_cast<unsigned>(tried)) << "candidates in order";
        ++tried;
        // The packet under way when Escape came may still go out, but none after it; a scan
        // that had just looked at the key sends its first byte within one byte gap.
        if (packet.ms > stamps[0] + 20) ++afterEscape;
    }
    EXPECT_GE(tried, 2);
    EXPECT_LT(tried, 20);
    EXPECT_EQ(afterEscape, 0);
}
