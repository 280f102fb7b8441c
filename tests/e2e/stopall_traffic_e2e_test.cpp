// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "deskrun.h"
#include "tempfolder.h"
#include "trafficline.h"

namespace {

using namespace std::chrono_literals;

std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}

std::vector<unsigned> Bytes(const uint8_t* bytes, int count) {
    return std::vector<unsigned>(bytes, bytes + count);
}

// The median time between two bytes of one packet, as the simulator received them.
double MedianGap(const std::vector<LoggedByte>& log) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < log.size(); ++i) {
        if (log[i].received && log[i - 1].received && log[i].byte != 0xFF) {
            gaps.push_back(log[i].ms - log[i - 1].ms);
        }
    }
    if (gaps.empty()) return 0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

// The rows of the lists in a dump, each read back as the monitor's line.
std::vector<LinkExchange> DumpedRows(const std::string& dump) {
    std::vector<LinkExchange> rows;
    std::istringstream lines(dump);
    std::string line;
    const std::string head = "  row \"";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0) continue;
        const auto row =
            TrafficLine::Parse(line.substr(head.size(), line.size() - head.size() - 1));
        EXPECT_TRUE(row.has_value()) << line;
        if (row) rows.push_back(*row);
    }
    return rows;
}

}  // namespace

// Panels 1, 3 and 6 drive (3 in reverse, 6 with the light off); the refreshes run back to back.
// Escape stops all eight in slot order, before anything else, within 8 × 80 ms.
TEST(StopAll, EscapeDuringRefreshesStopsEverySlotAtOnce) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=500\n" + EightPanels());
    run.StartDesk(
        "100 key 1;120 key PageUp;300 key 3;320 key R;340 key PageUp;500 key 6;"
        "520 key L;540 key Up;3000 stamp " +
        run.StampPath().string() + ";3000 key Escape;3800 dump " + run.DumpPath().string() +
        ";4200 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 1u);
    const double key = stamps[0];
    const auto packets = run.ReceivedPackets();
    std::size_t first = 0;
    while (first < packets.size() && packets[first].ms < key) ++first;
    // Before the key the panels drove and were being refreshed.
    bool drivingBefore = false;
    for (std::size_t i = 0; i < first; ++i) {
        drivingBefore |= packets[i].bytes == LocoCommand(2, 3, 0x52);
    }
    EXPECT_TRUE(drivingBefore);

    // A tick due at the same moment as the key may still send its one refresh first.
    const unsigned stopped[8] = {0x70, 0x70, 0x50, 0x70, 0x70, 0x60, 0x70, 0x70};
    auto stopsFrom = [&](std::size_t at) {
        if (packets.size() < at + 8) return false;
        for (unsigned k = 0; k < 8; ++k) {
            if (packets[at + k].bytes != LocoCommand(k, k + 1, stopped[k])) return false;
        }
        return true;
    };
    if (!stopsFrom(first)) ++first;
    ASSERT_TRUE(stopsFrom(first)) << "no eight stops in slot order right after the key";
    for (unsigned k = 0; k < 8; ++k) {
        EXPECT_EQ(packets[first + k].answer, std::vector<unsigned>{'!'});
    }
    // Eight packets of 80 ms each: seven bytes 10 ms apart and the answer, counted from the
    // key or, when a packet was on the wire then, from its end (a packet is never cut). A
    // machine too busy to keep the 10 ms between bytes stretches every packet alike, so the
    // bound is taken at the pace the bytes actually kept in this run.
    const double from = first > 0 ? std::max(key, packets[first - 1].lastMs) : key;
    const double pace = std::max(1.0, MedianGap(run.SimulatorLog()) / 10.0);
    EXPECT_LT(packets[first + 7].lastMs - from, 8 * 80.0 * pace)
        << "bytes " << pace * 10 << " ms apart";
    EXPECT_NE(run.DumpText().find("notice \"Alle Loks angehalten (8 Loks)\""), std::string::npos)
        << run.DumpText();
}

// The monitor watches ~15 s of refreshes and an About box's version query; its list is the
// simulator's log, packet for packet with the same answers, and the saved file reads back to
// the same list.
TEST(TrafficMonitor, ListsExactlyWhatTheStationGotAndSavesItReadably) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile("[System]\nCommDevice=" + device + "\n" + EightPanels());
    const std::string saved = (run.Folder() / "traffic.txt").string();
    run.StartDesk(
        "200 command 32791;8000 command 57664;8400 accept;15000 button Anhalten;"
        "15300 dump " +
        run.DumpPath().string() + ";15500 button Speichern...;16500 type " + saved +
        ";17000 key Return;17500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::vector<LinkExchange> listed = DumpedRows(run.DumpText());
    ASSERT_GE(listed.size(), 50u) << run.DumpText();
    const auto packets = run.ReceivedPackets();
    ASSERT_GE(packets.size(), listed.size());
    bool versionQuery = false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const LinkExchange& e = listed[i];
        EXPECT_EQ(Bytes(e.Sent.data(), e.SentCount), packets[i].bytes) << "exchange " << i;
        // An answer too late for its wait is thrown away before the next send: the monitor
        // lists it there, as stray bytes.
        std::vector<unsigned> answered = Bytes(e.Answer.data(), e.AnswerCount);
        if (i + 1 < listed.size()) {
            const LinkExchange& next = listed[i + 1];
            const auto late = Bytes(next.Flushed.data(), next.FlushedKept());
            answered.insert(answered.end(), late.begin(), late.end());
            EXPECT_EQ(answered, packets[i].answer) << "exchange " << i;
        }
        EXPECT_NE(e.End, LinkExchange::AnswerEnd::NotAwaited) << "exchange " << i;
        for (int b = 1; b < e.SentCount; ++b) EXPECT_GE(e.GapMs[static_cast<std::size_t>(b)], 10);
        versionQuery |= e.SentCount == 5 && e.End == LinkExchange::AnswerEnd::Complete;
    }
    EXPECT_TRUE(versionQuery);

    int badLine = 0;
    const auto fromFile = TrafficLine::ParseFile(ReadBytes(saved), &badLine);
    ASSERT_TRUE(fromFile.has_value()) << "line " << badLine;
    EXPECT_EQ(*fromFile, listed);
}
