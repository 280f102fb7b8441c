// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deskrun.h"
#include "trafficline.h"

namespace {

using namespace std::chrono_literals;
using Packet = std::vector<unsigned>;

// Eight panels driving, so the desk refreshes all the time.
std::string ProfileFor(const std::string& device) {
    return "[System]\nCommDevice=" + device + "\n" + EightPanels();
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

bool SaysInLine(const std::string& dump, const std::string& text) {
    return dump.find("label \"" + text + "\"") != std::string::npos;
}

std::string ReadDump(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsProgrammingPacket(const Packet& bytes) { return bytes.size() == 8 && bytes[2] == 0x04; }

}  // namespace

// Through the dialog: CV 257 = 42 in direct mode is refused before anything goes out (it once
// wrote CV 1, the loco's address); CV 1 then still reads 3 (a paged scan: four packets) and CV 29
// reads 6 in direct mode. The desk stays silent from opening the dialog to closing it and
// refreshes again afterwards.
TEST(ProgrammingDialogRun, RefusesCv257ReadsCv1AndCv29AndHoldsTheDeskBack) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    const std::string stamp = run.StampPath().string();
    const auto refused = run.Folder() / "refused.txt";
    const auto cv1 = run.Folder() / "cv1.txt";
    const auto cv29 = run.Folder() / "cv29.txt";
    run.StartDesk("1500 stamp " + stamp + ";1500 command 32779;1800 field 1031 257;" +
                  "1800 field 1032 42;1900 click 1033;2000 dump " + refused.string() +
                  ";2100 select 1030 3;2150 field 1031 1;2200 click 1034;4000 dump " +
                  cv1.string() + ";4100 select 1030 0;4150 field 1031 29;4200 click 1034;" +
                  "9000 dump " + cv29.string() + ";9000 stamp " + stamp +
                  ";9100 accept;12000 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string afterRefusal = ReadDump(refused);
    EXPECT_TRUE(
        SaysInLine(afterRefusal, "Bitte für „CV Register Nr“ eine Zahl von 1 bis 256 eingeben."))
        << afterRefusal;
    const std::string afterCv1 = ReadDump(cv1);
    EXPECT_TRUE(Shows(afterCv1, 1032, "3")) << afterCv1;
    const std::string afterCv29 = ReadDump(cv29);
    EXPECT_TRUE(Shows(afterCv29, 1036, "00000110")) << afterCv29;
    EXPECT_TRUE(Shows(afterCv29, 1035, "11111001")) << afterCv29;
    EXPECT_TRUE(Shows(afterCv29, 1032, "6")) << afterCv29;
    EXPECT_TRUE(SaysInLine(afterCv29, "Wert gelesen.")) << afterCv29;

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 2u);
    const auto packets = run.ReceivedPackets();
    const auto whileOpen = Between(packets, stamps[0], stamps[1]);
    // Reads only: no write went out.
    std::vector<Packet> expected;
    for (unsigned candidate = 0; candidate <= 3; ++candidate) {
        expected.push_back({0xFF, 0xFF, 0x04, 0x20, 0x70, candidate, 0x01, 0xB0});
    }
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

// A paged scan of a CV holding 200 is stopped with Escape after a few candidates; the dialog
// stays open with no value and says so.
TEST(ProgrammingDialogRun, EscapeStopsAPagedScanAndShowsNoValue) {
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
    EXPECT_TRUE(Shows(shown, 1032, "")) << shown;
    EXPECT_TRUE(Shows(shown, 1031, "1")) << shown;
    EXPECT_TRUE(SaysInLine(shown, "Abgebrochen: kein Wert gelesen.")) << shown;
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

// A first "Senden" wrote the value field's "0" into CV 1, the loco's address. The field opens
// empty and the write is refused. A direct read of CV 29 is then stopped with "Abbrechen",
// which stands where "Schließen" stood: no more packets, no value, the dialog stays.
TEST(ProgrammingDialogRun, AFirstSendWroteZeroIntoTheAddressAndOnlyEscapeStoppedARead) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    const std::string stamp = run.StampPath().string();
    const auto afterSend = run.Folder() / "send.txt";
    const auto afterCancel = run.Folder() / "cancel.txt";
    run.StartDesk("1500 command 32779;1800 click 1033;2000 dump " + afterSend.string() +
                  ";2100 field 1031 29;2200 click 1034;2500 button Abbrechen;2500 stamp " + stamp +
                  ";4500 dump " + afterCancel.string() + ";4600 key Escape;5000 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string sent = ReadDump(afterSend);
    EXPECT_TRUE(Shows(sent, 1032, "")) << sent;
    EXPECT_TRUE(SaysInLine(sent, "Bitte für „CV Inhalt“ eine Zahl von 0 bis 255 eingeben."))
        << sent;
    const std::string cancelled = ReadDump(afterCancel);
    EXPECT_TRUE(SaysInLine(cancelled, "Abgebrochen: kein Wert gelesen.")) << cancelled;
    EXPECT_TRUE(Shows(cancelled, 1032, "")) << cancelled;
    EXPECT_TRUE(Shows(cancelled, 1036, "????????")) << cancelled;
    EXPECT_NE(cancelled.find("LOK Programmierung"), std::string::npos) << cancelled;

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 1u);
    int reads = 0;
    int afterStop = 0;
    for (const auto& packet : run.ReceivedPackets()) {
        if (!IsProgrammingPacket(packet.bytes)) continue;
        // No write: every programming packet is a verify of CV 29.
        const unsigned bit = packet.bytes[6] & 7;
        EXPECT_EQ(packet.bytes, DirectVerifyBit(29, bit, (packet.bytes[6] >> 3) & 1));
        ++reads;
        if (packet.ms > stamps[0] + 20) ++afterStop;
    }
    EXPECT_GE(reads, 1);
    EXPECT_LT(reads, 16);
    EXPECT_EQ(afterStop, 0);
}

// A station that answers nothing: the read shows no value, unknown bits and the reason; the
// dialog opens again as it was left.
TEST(ProgrammingDialogRun, AReadWithTheStationMutedShowsNoValueAndTheReason) {
    DeskRun run;
    const std::string device = run.StartSimulator({"--no-answer"});
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    const auto read = run.Folder() / "read.txt";
    const auto reopened = run.Folder() / "reopened.txt";
    run.StartDesk("1500 command 32779;1800 field 1031 29;1900 click 1034;3500 dump " +
                  read.string() + ";3600 key Escape;4000 command 32779;4300 dump " +
                  reopened.string() + ";4400 key Escape;5000 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string shown = ReadDump(read);
    EXPECT_TRUE(Shows(shown, 1032, "")) << shown;
    EXPECT_TRUE(Shows(shown, 1036, "????????")) << shown;
    EXPECT_TRUE(Shows(shown, 1035, "????????")) << shown;
    EXPECT_TRUE(SaysInLine(shown, "Keine Antwort der Zentrale: kein Wert gelesen.")) << shown;
    const std::string again = ReadDump(reopened);
    EXPECT_TRUE(Shows(again, 1031, "29")) << again;
    EXPECT_TRUE(Shows(again, 1032, "")) << again;
}

// CV 7, the decoder's version, is read only: the station answers the write negative, and the
// dialog says so; a write to CV 3 is confirmed.
TEST(ProgrammingDialogRun, AWriteRefusedByTheStationIsReported) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    const auto refused = run.Folder() / "refused.txt";
    const auto confirmed = run.Folder() / "confirmed.txt";
    run.StartDesk("1500 command 32779;1800 field 1031 7;1800 field 1032 5;1900 click 1033;" +
                  std::string("2400 dump ") + refused.string() +
                  ";2500 field 1031 3;2600 click 1033;3100 dump " + confirmed.string() +
                  ";3200 key Escape;3500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string afterRefusal = ReadDump(refused);
    EXPECT_TRUE(
        SaysInLine(afterRefusal, "Schreiben abgelehnt: der Decoder hat den Wert nicht übernommen."))
        << afterRefusal;
    const std::string afterWrite = ReadDump(confirmed);
    EXPECT_TRUE(SaysInLine(afterWrite, "Schreiben von der Zentrale bestätigt.")) << afterWrite;
    int writes = 0;
    for (const auto& packet : run.ReceivedPackets()) writes += IsProgrammingPacket(packet.bytes);
    EXPECT_EQ(writes, 2);
}

// The station answers 300 ms late, so the answer to one write arrives while the next is still
// going out. It cannot answer that one, which the station has not got in full: it is thrown
// away as stray, the monitor shows it so, and the write is not counted as confirmed.
TEST(ProgrammingDialogRun, ALateAnswerDoesNotConfirmTheNextWrite) {
    DeskRun run;
    const std::string device = run.StartSimulator({"--delay", "300"});
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    constexpr int Writes = 5;
    constexpr int FirstValue = 10;
    std::string script = "200 command 32791;1500 command 32779;1800 field 1031 3;";
    std::vector<std::filesystem::path> dumps;
    for (int k = 0; k < Writes; ++k) {
        const int at = 2000 + 340 * k;
        dumps.push_back(run.Folder() / ("write" + std::to_string(k) + ".txt"));
        script += std::to_string(at - 100) + " field 1032 " + std::to_string(FirstValue + k) + ";" +
                  std::to_string(at) + " click 1033;" + std::to_string(at + 200) + " dump " +
                  dumps.back().string() + ";";
    }
    script += "4500 key Escape;5000 dump " + run.DumpPath().string() + ";5500 close";
    run.StartDesk(script);
    ASSERT_TRUE(run.Desk().Wait(60s));

    // Each write, as the station got it, and when its answer went out.
    std::vector<ReceivedPacket> writes;
    for (const auto& packet : run.ReceivedPackets()) {
        if (IsProgrammingPacket(packet.bytes)) writes.push_back(packet);
    }
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(Writes));
    std::vector<double> answered;
    for (const auto& logged : run.SimulatorLog()) {
        if (!logged.received && logged.byte == '!' && logged.ms > writes.front().ms) {
            answered.push_back(logged.ms);
        }
    }
    const std::vector<LinkExchange> rows = [&] {
        std::vector<LinkExchange> parsed;
        std::istringstream lines(run.DumpText());
        std::string line;
        const std::string head = "  row \"";
        while (std::getline(lines, line)) {
            if (line.rfind(head, 0) != 0) continue;
            if (auto row =
                    TrafficLine::Parse(line.substr(head.size(), line.size() - head.size() - 1)))
                parsed.push_back(*row);
        }
        return parsed;
    }();

    int overlapped = 0;
    for (int k = 1; k < Writes; ++k) {
        const ReceivedPacket& write = writes[static_cast<std::size_t>(k)];
        // Did the answer to the write before arrive while this one went out?
        bool during = false;
        for (double at : answered) during |= at > write.ms && at < write.lastMs;
        if (!during) continue;
        ++overlapped;
        const std::string shown = ReadDump(dumps[static_cast<std::size_t>(k)]);
        EXPECT_TRUE(
            SaysInLine(shown, "Keine Antwort der Zentrale: ob geschrieben wurde, ist unbekannt."))
            << "write " << k << "\n"
            << shown;
        bool listed = false;
        for (const LinkExchange& row : rows) {
            if (row.SentCount != 8 || row.Sent[4] != 0x7C ||
                row.Sent[6] != static_cast<uint8_t>(FirstValue + k))
                continue;
            listed = true;
            EXPECT_GE(row.FlushedCount, 1) << "write " << k;
            EXPECT_NE(row.End, LinkExchange::AnswerEnd::Complete) << "write " << k;
        }
        EXPECT_TRUE(listed) << "write " << k;
    }
    // Writes 340 ms apart put the answer 300 ms after one write well inside the next.
    EXPECT_GE(overlapped, 1);
}
