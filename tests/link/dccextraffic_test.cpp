// SPDX-License-Identifier: GPL-3.0-or-later
// A DCC-EX station's lines in the traffic monitor's rows: both ways, diagnostics and text
// outside frames included, each with its meaning, over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandstationlink.h"
#include "dccexfamily.h"
#include "pseudoterminal.h"
#include "rs232doc.h"
#include "steadytickclock.h"
#include "trafficline.h"
#include "trafficrecorder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Row {
    std::string sent;
    std::string answer;
    std::string kind;
    std::string meaning;
};

Row RowOf(const LinkExchange& e) {
    return {TrafficLine::Field(e, TrafficLine::SentColumn),
            TrafficLine::Field(e, TrafficLine::AnswerColumn),
            TrafficLine::Field(e, TrafficLine::EndColumn),
            TrafficLine::Field(e, TrafficLine::MeaningColumn)};
}

}  // namespace

TEST(DccExTraffic, LinesBothWaysWithTheirMeaning) {
    PseudoTerminal station;
    ASSERT_TRUE(station.IsOpen());
    CRs232Doc channel;
    channel.SetDevice(station.SlavePath());
    channel.Configure(1, 115200, 8, 'N', 1, 0);
    ASSERT_EQ(channel.Open(), 1);
    SteadyTickClock clock;
    CommandStationLink link(channel, clock);
    link.LinkOpen = 1;
    TrafficRecorder recorder(link, clock);
    recorder.AddListener();
    DccExFamily family;
    const StationFamily::Tell ignore = [](const StationEvent&) {};

    // The boot: a diagnostic over two lines that holds ">", the banner, a refusal, chatter.
    station.WriteMaster(
        Bytes("<* License GPLv3 fsf.org\n(c) dcc-ex.com > *>\n"
              "<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>\n"
              "<X>\nAT+GMR\n<p1 MAIN>\n"));
    for (int look = 0; look < 50 && recorder.NextNumber() < 6; ++look) {
        family.Listen(link, ignore);
        clock.Pause(10);
    }
    LocoState loco;
    loco.Address = 3;
    loco.Speed = 63;
    loco.Direction = 1;
    loco.Functions = LocoState::LightFunction;
    family.SendState(link, 0, loco, false);

    std::vector<Row> rows;
    for (uint64_t n = recorder.FirstKept(); n < recorder.NextNumber(); ++n) {
        rows.push_back(RowOf(recorder.At(n)));
    }
    const std::vector<Row> expected = {
        {"-", "<* License GPLv3 fsf.org (c) dcc-ex.com > *>", "Diagnose", "Meldung der Zentrale"},
        {"-", "<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>", "Zeile empfangen",
         "Zentrale: DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD"},
        // Seen unasked, the banner is followed by the family's question for the power state.
        {"<s>", "-", "Zeile gesendet", "Zustand der Zentrale erfragt"},
        {"-", "<X>", "Zeile empfangen", "Zentrale meldet Fehler"},
        {"-", "AT+GMR", "Text außerhalb", "Text außerhalb der Meldungen"},
        {"-", "<p1 MAIN>", "Zeile empfangen", "Gleisspannung Hauptgleis ein"},
        {"<t 3 63 1>", "-", "Zeile gesendet", "Lok 3: Fahrstufe 63 von 126 vorwärts"},
        {"<F 3 0 1>", "-", "Zeile gesendet", "Lok 3: F0 ein"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].sent, expected[i].sent) << i;
        EXPECT_EQ(rows[i].answer, expected[i].answer) << i;
        EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
        EXPECT_EQ(rows[i].meaning, expected[i].meaning) << i;
    }
}

// A saved line row reads back as it was, also one longer than the row keeps; the first
// family's rows keep their form.
TEST(DccExTraffic, SavedLineRowsReadBack) {
    std::vector<LinkExchange> rows;
    auto line = [&rows](LinkExchange::LineKind kind, const std::string& text, uint16_t length) {
        LinkExchange e;
        e.StartMs = static_cast<uint32_t>(rows.size() * 7);
        e.Line = kind;
        e.LineCount = static_cast<uint8_t>(text.size());
        e.LineLength = length;
        std::copy(text.begin(), text.end(), e.LineText.begin());
        rows.push_back(e);
    };
    line(LinkExchange::LineKind::Sent, "<t 3 27 1>", 10);
    line(LinkExchange::LineKind::Reply, "l 3 0 156 0", 11);
    line(LinkExchange::LineKind::Diagnostic, std::string(LinkExchange::MaxLine, 'x'), 2000);
    line(LinkExchange::LineKind::Stray, "", 0);
    line(LinkExchange::LineKind::Dropped, "<t 3 3 3 3 3", 300);
    const auto read = TrafficLine::ParseFile(TrafficLine::FormatFile(rows));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, rows);
    EXPECT_NE(TrafficLine::Format(rows[2]).find("x…"), std::string::npos);
}
