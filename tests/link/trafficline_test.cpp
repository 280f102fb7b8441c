// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchangemeaning.h"

namespace {

LinkExchange Exchange(std::vector<uint8_t> sent, std::vector<uint8_t> answer,
                      LinkExchange::AnswerEnd end, std::vector<uint8_t> flushed = {},
                      int flushedCount = -1) {
    LinkExchange e;
    e.StartMs = 12345;
    e.SentCount = static_cast<uint8_t>(sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        e.Sent[i] = sent[i];
        if (i > 0) e.GapMs[i] = static_cast<uint16_t>(10 + i % 2);
    }
    e.AnswerCount = static_cast<uint8_t>(answer.size());
    for (std::size_t i = 0; i < answer.size(); ++i) e.Answer[i] = answer[i];
    e.End = end;
    e.AnswerMs = end == LinkExchange::AnswerEnd::NotAwaited ? 0 : 3;
    e.FlushedCount = static_cast<uint16_t>(flushedCount < 0 ? flushed.size() : flushedCount);
    for (std::size_t i = 0; i < flushed.size(); ++i) e.Flushed[i] = flushed[i];
    return e;
}

using End = LinkExchange::AnswerEnd;

// The loco definitions of the test: address 3 runs 8 km/h per step.
int Kmh(int address, int step) { return address == 3 ? step * 8 : -1; }

TEST(ExchangeMeaning, NamesEveryPacketTheProgramSends) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00},
         "Lok: Regler 3, Adresse 3, vorwärts, Licht an, Fahrstufe 5, 40 km/h"},
        {{0xFF, 0xFF, 0x03, 0x00, 0x62, 0x40, 0x00},
         "Lok: Regler 1, Adresse 98, rückwärts, Licht aus, Fahrstufe 0"},
        {{0xFF, 0xFF, 0x03, 0x07, 0xFF, 0x70, 0x00},
         "Lok: Regler 8, Adresse 255 (leer), vorwärts, Licht an, Fahrstufe 0"},
        {{0xFF, 0xFF, 0x02, 0x99, 0x99}, "Versionsabfrage"},
        {{0xFF, 0xFF, 0x04, 0x11, 0x78, 0x1C, 0xED, 0xA0},
         "Programmieren direkt: CV 29, Bit 5 = 1 prüfen"},
        {{0xFF, 0xFF, 0x04, 0x11, 0x78, 0x1C, 0xE5, 0xA0},
         "Programmieren direkt: CV 29, Bit 5 = 0 prüfen"},
        {{0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 0x03, 0xA1},
         "Programmieren direkt: CV 1 = 3 schreiben"},
        {{0xFF, 0xFF, 0x04, 0x11, 0x7C, 0xFF, 0x03, 0xA1},
         "Programmieren direkt: CV 256 = 3 schreiben"},
        {{0xFF, 0xFF, 0x04, 0x20, 0x75, 0x0A, 0x01, 0xB0},
         "Programmieren Register/Seite: CV 6 (Register 6, Seite 1) = 10 prüfen"},
        {{0xFF, 0xFF, 0x04, 0x20, 0x70, 0x06, 0x08, 0xB0},
         "Programmieren Register/Seite: CV 29 (Register 1, Seite 8) = 6 prüfen"},
        {{0xFF, 0xFF, 0x04, 0x21, 0x7A, 0x07, 0x40, 0xB1},
         "Programmieren Register/Seite: CV 255 (Register 3, Seite 64) = 7 schreiben"},
        {{0xFF, 0xFF, 0x04, 0x21, 0x78, 0x03, 0x01, 0xB1},
         "Programmieren Register/Seite: CV 1 (Register 1, Seite 1) = 3 schreiben"},
        {{0xFF, 0xFF, 0x03, 0x30, 0x70, 0x03, 0xC0}, "Programmieren einfach: Adresse = 3 prüfen"},
        {{0xFF, 0xFF, 0x03, 0x31, 0x78, 0x03, 0xC1},
         "Programmieren einfach: Adresse = 3 schreiben"},
        {{}, "nichts gesendet: Schnittstelle nicht offen"},
        {{0xFF, 0xFF, 0x03, 0x02}, "unbekanntes Paket"},
        {{0xFE, 0xFF, 0x02, 0x99, 0x99}, "unbekanntes Paket"},
        {{0xFF, 0xFF, 0x04, 0x55, 0x00, 0x00, 0x00, 0x00}, "unbekanntes Paket"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            DescribePacket(DecodePacket(c.bytes.data(), static_cast<int>(c.bytes.size()), Kmh)),
            c.text);
    }
    const uint8_t loco[] = {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00};
    EXPECT_EQ(DecodePacket(loco, 7, Kmh), (PacketMeaning{.kind = PacketMeaning::Kind::LocoCommand,
                                                         .slot = 2,
                                                         .address = 3,
                                                         .direction = 1,
                                                         .light = 1,
                                                         .step = 5,
                                                         .kmh = 40}));
}

TEST(ExchangeMeaning, ReadsTheAnswerAsItsSenderDoes) {
    const std::vector<uint8_t> loco = {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00};
    const std::vector<uint8_t> version = {0xFF, 0xFF, 0x02, 0x99, 0x99};
    const std::vector<uint8_t> program = {0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 0x03, 0xA1};
    struct Case {
        LinkExchange exchange;
        const char* text;
    };
    const Case cases[] = {
        {Exchange(loco, {'!'}, End::Complete), "bestätigt"},
        {Exchange(loco, {'?'}, End::Complete), "\"?\" statt \"!\""},
        {Exchange(loco, {0x00}, End::Complete), "0x00 statt \"!\""},
        {Exchange(loco, {}, End::TimedOut), "keine Antwort in der Zeit"},
        {Exchange(loco, {}, End::NotAwaited), "nicht abgewartet"},
        {Exchange(loco, {'!'}, End::Complete, {0x21, 0x21}),
         "bestätigt; vorher 2 fremde Bytes verworfen"},
        {Exchange(loco, {'!'}, End::Complete, {0x3F}),
         "bestätigt; vorher 1 fremdes Byte verworfen"},
        {Exchange(version, {0x10}, End::Complete), "Version 1.0"},
        {Exchange(version, {}, End::TimedOut), "keine Antwort in der Zeit"},
        {Exchange(program, {'!', 0x01}, End::Complete), "bestätigt, Ergebnis ja"},
        {Exchange(program, {'!', 0x00}, End::Complete), "bestätigt, Ergebnis nein"},
        {Exchange(program, {'!'}, End::TimedOut), "bestätigt, kein Ergebnis in der Zeit"},
        {Exchange(program, {'?'}, End::Complete), "\"?\" statt \"!\""},
        {Exchange(program, {}, End::TimedOut), "keine Antwort in der Zeit"},
    };
    for (const Case& c : cases) {
        const PacketMeaning::Kind kind =
            DecodePacket(c.exchange.Sent.data(), c.exchange.SentCount).kind;
        EXPECT_EQ(DescribeAnswer(c.exchange, kind), c.text);
    }
}

TEST(TrafficLine, OneExchangeALineInTheMonitorsColumns) {
    const LinkExchange e =
        Exchange({0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00}, {'!'}, End::Complete, {0x3F});
    EXPECT_EQ(TrafficLine::Format(e, Kmh),
              "12345\t11 10 11 10 11 10\tFF FF 03 02 03 75 00\t21\tvollständig\t3\t1: 3F\t"
              "Lok: Regler 3, Adresse 3, vorwärts, Licht an, Fahrstufe 5, 40 km/h\t"
              "bestätigt; vorher 1 fremdes Byte verworfen");
}

TEST(TrafficLine, EveryKindOfExchangeReadsBackExactly) {
    const std::vector<LinkExchange> exchanges = {
        Exchange({0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00}, {'!'}, End::Complete),
        Exchange({0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00}, {}, End::TimedOut, {0x21}),
        Exchange({0xFF, 0xFF, 0x03, 0x00, 0x01, 0x70, 0x00}, {}, End::NotAwaited),
        Exchange({0xFF, 0xFF, 0x02, 0x99, 0x99}, {0x10}, End::Complete),
        Exchange({0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 0x03, 0xA1}, {'!', 0x01}, End::Complete),
        Exchange({0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 0x03, 0xA1}, {'!'}, End::TimedOut),
        Exchange({}, {}, End::TimedOut),
        Exchange({0xFF}, {}, End::NotAwaited),
        Exchange({0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00}, {'!'}, End::Complete,
                 std::vector<uint8_t>(16, 0x21), 256),
    };
    for (const LinkExchange& e : exchanges) {
        const std::string line = TrafficLine::Format(e);
        EXPECT_EQ(TrafficLine::Parse(line), e) << line;
    }
    const std::string file = TrafficLine::FormatFile(exchanges, Kmh);
    EXPECT_EQ(file.rfind("# ", 0), 0u);
    EXPECT_EQ(TrafficLine::ParseFile(file), exchanges);
}

TEST(TrafficLine, ALineNotWrittenByTheMonitorIsRefusedWithItsNumber) {
    const std::string good =
        TrafficLine::Format(Exchange({0xFF, 0xFF, 0x02, 0x99, 0x99}, {0x10}, End::Complete));
    const char* const bad[] = {
        "",
        "12345",
        "x\t-\t-\t-\tZeitablauf\t0\t0",
        "1\t-\tFF FF 02 99 99\t-\tZeitablauf\t0\t0",                    // five bytes need four gaps
        "1\t10\tFF FFF\t-\tZeitablauf\t0\t0",                           // not a byte
        "1\t10\tFF FF\t-\tirgendwann\t0\t0",                            // no such end
        "1\t10\tFF FF\t-\tZeitablauf\t0\t2: 21",                        // two stray bytes, one kept
        "1\t10\tFF FF\t21 21 21 21 21 21 21 21 21\tvollständig\t0\t0",  // longer than kept
    };
    for (const char* line : bad) {
        EXPECT_EQ(TrafficLine::Parse(line), std::nullopt) << line;
        int badLine = 0;
        if (*line != '\0') {
            EXPECT_EQ(TrafficLine::ParseFile("# head\n" + good + "\n" + line + "\n", &badLine),
                      std::nullopt);
            EXPECT_EQ(badLine, 3);
        }
    }
    EXPECT_TRUE(TrafficLine::ParseFile("# nur Kopf\n\r\n\n").has_value());
}

}  // namespace
