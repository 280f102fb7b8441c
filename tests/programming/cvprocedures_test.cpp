// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "commandstationlink.h"
#include "cvfieldcheck.h"
#include "decoderprogrammer.h"
#include "manualtickclock.h"
#include "programmingfakes.h"
#include "simulatedstation.h"

namespace {
using Bytes = ProgrammingTrack::Bytes;
using P = CDecoderProgrammer;

const Bytes Positive = {'!', 1};
const Bytes Negative = {'!', 0};
constexpr auto Read = ReadOutcome::Read;

Bytes Build(int (*builder)(uint8_t*, int, int), int cv, int value) {
    uint8_t buffer[P::MaxMessageLength];
    return Bytes(buffer, buffer + builder(buffer, cv, value));
}
Bytes DirectVerify(int cv, int bit, int value) {
    uint8_t buffer[P::MaxMessageLength];
    return Bytes(buffer, buffer + P::DirectVerifyBit(buffer, cv, bit, value));
}
Bytes Simple(int (*builder)(uint8_t*, int), int value) {
    uint8_t buffer[P::MaxMessageLength];
    return Bytes(buffer, buffer + builder(buffer, value));
}

// The programmer on a real link over a track that answers like the simulator's decoder, unless
// a test gives its own answers.
class CvProcedures : public testing::Test {
protected:
    CvProcedures() { link.LinkOpen = 1; }

    void AnswerWith(ProgrammingTrack::Answer a) { answer = std::move(a); }
    SimulatedDecoder& Decoder() { return station.Decoder(); }

    ManualTickClock clock;
    SimulatedStation station;
    ProgrammingTrack::Answer answer = [this](const Bytes& packet) {
        Bytes reply;
        for (uint8_t byte : packet) reply = station.Receive(byte, 0);
        return reply;
    };
    ProgrammingTrack track{clock, [this](const Bytes& packet) { return answer(packet); }};
    CommandStationLink link{track, clock};
    CountingEscapeKey escape;
    P programmer{link, escape};
    RecordingValueWindow window;
    RecordingProgressBar progress;
    std::optional<int> value = -1;
    std::string ones = "unset";
    std::string zeros = "unset";
};

TEST_F(CvProcedures, DirectReadVerifiesEveryBitAsOneThenZero) {
    Decoder().SetCv(1, 3);
    EXPECT_EQ(programmer.ReadCv(P::DirectMode, 1, value, ones, zeros, &window, &progress), Read);

    EXPECT_EQ(value, 3);
    EXPECT_EQ(ones, "00000011");
    EXPECT_EQ(zeros, "11111100");
    std::vector<Bytes> expected;
    for (int bit = 0; bit < 8; ++bit) {
        expected.push_back(DirectVerify(1, bit, 1));
        expected.push_back(DirectVerify(1, bit, 0));
    }
    EXPECT_EQ(track.packets, expected);
    EXPECT_EQ(progress.maximum, 15);
    EXPECT_EQ(progress.steps, 16);
    EXPECT_EQ(progress.position, 0);
    // A direct read does not use the value window.
    EXPECT_TRUE(window.texts.empty());
}

TEST_F(CvProcedures, EveryByteLeavesAtLeastTenMillisecondsAfterTheOneBefore) {
    programmer.ReadCv(P::DirectMode, 29, value, ones, zeros, nullptr, nullptr);
    ASSERT_EQ(track.byteTicks.size(), 16u * 8u);
    for (std::size_t i = 1; i < track.byteTicks.size(); ++i) {
        EXPECT_GE(track.byteTicks[i] - track.byteTicks[i - 1], 10u) << "byte " << i;
    }
    EXPECT_EQ(value, 6);
}

TEST_F(CvProcedures, PagedScanShowsEachCandidateAndStopsAtThePositiveOne) {
    Decoder().SetCv(1, 3);
    EXPECT_EQ(programmer.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress), Read);

    EXPECT_EQ(value, 3);
    EXPECT_EQ(window.texts, (std::vector<std::string>{"0 ?", "1 ?", "2 ?", "3 ?", "3"}));
    EXPECT_EQ(track.packets,
              (std::vector<Bytes>{Build(P::PagedVerify, 1, 0), Build(P::PagedVerify, 1, 1),
                                  Build(P::PagedVerify, 1, 2), Build(P::PagedVerify, 1, 3)}));
    EXPECT_EQ(progress.maximum, 255);
    EXPECT_EQ(progress.steps, 4);
    EXPECT_EQ(progress.position, 0);
    // Only a direct read writes the patterns.
    EXPECT_EQ(ones, "unset");
    EXPECT_EQ(zeros, "unset");
}

TEST_F(CvProcedures, SimpleScanIgnoresTheCvAndNeverTriesZero) {
    Decoder().SetCv(1, 2);
    Decoder().SetCv(29, 0);
    EXPECT_EQ(programmer.ReadCv(P::SimpleMode, 29, value, ones, zeros, &window, &progress), Read);

    EXPECT_EQ(value, 2);
    EXPECT_EQ(window.texts, (std::vector<std::string>{"1 ?", "2 ?", "2"}));
    EXPECT_EQ(track.packets,
              (std::vector<Bytes>{Simple(P::SimpleVerify, 1), Simple(P::SimpleVerify, 2)}));
    EXPECT_EQ(progress.maximum, 99);
}

TEST_F(CvProcedures, ReadModesChooseTheirCv) {
    struct Case {
        int mode;
        Bytes firstPacket;
    };
    for (const Case& c : {Case{P::AddressOnlyMode, Build(P::PagedVerify, 1, 0)},
                          Case{P::RegisterMode, Build(P::PagedVerify, 5, 0)},
                          Case{P::PagedMode, Build(P::PagedVerify, 5, 0)},
                          Case{P::SimpleMode, Simple(P::SimpleVerify, 1)},
                          Case{0, DirectVerify(5, 0, 1)}, Case{16, DirectVerify(5, 0, 1)}}) {
        track.packets.clear();
        programmer.ReadCv(c.mode, 5, value, ones, zeros, nullptr, nullptr);
        ASSERT_FALSE(track.packets.empty()) << "mode " << c.mode;
        EXPECT_EQ(track.packets.front(), c.firstPacket) << "mode " << c.mode;
    }
}

TEST_F(CvProcedures, WriteModesBuildTheirPacket) {
    struct Case {
        int mode;
        int cv;
        std::vector<Bytes> packets;
        WriteOutcome outcome;
    };
    constexpr auto Confirmed = WriteOutcome::Confirmed;
    constexpr auto NotSent = WriteOutcome::NotSent;
    // Address only and simple mode do not use the CV number, whatever it is.
    for (const Case& c :
         {Case{P::DirectMode, 29, {Build(P::DirectWriteByte, 29, 44)}, Confirmed},
          Case{P::AddressOnlyMode, 5000, {Build(P::PagedWrite, 1, 44)}, Confirmed},
          Case{P::RegisterMode, 4, {Build(P::PagedWrite, 4, 44)}, Confirmed},
          Case{P::PagedMode, 29, {Build(P::PagedWrite, 29, 44)}, Confirmed},
          Case{P::SimpleMode, 0, {Simple(P::SimpleWrite, 44)}, Confirmed}, Case{0, 29, {}, NotSent},
          Case{10, 29, {}, NotSent}, Case{-11, 29, {}, NotSent}}) {
        track.packets.clear();
        EXPECT_EQ(programmer.WriteCv(c.mode, c.cv, 44), c.outcome) << "mode " << c.mode;
        EXPECT_EQ(track.packets, c.packets) << "mode " << c.mode;
    }
    EXPECT_EQ(Decoder().Cv(29), 44);
    EXPECT_EQ(Decoder().Cv(4), 44);
    EXPECT_EQ(Decoder().Cv(1), 44);
}

// A CV number or value that a mode's packet cannot carry was once cut to its low byte: CV 257
// wrote CV 1, the loco's address. Now it is refused before a byte goes out; at the ends of the
// range the packet reaches exactly the CV asked for. Simple mode writes only the addresses 1 to
// 99 that its read tries: 0 or 100 written could never be read back.
TEST_F(CvProcedures, EveryModeRefusesCvAndValueBeyondItsEndsBeforeAnyByte) {
    struct Case {
        int mode;
        int cv;
        int value;
        bool sent;
        int reaches;  // the CV the decoder finds written, when sent; 0: a read-only one
    };
    const Case cases[] = {
        {P::DirectMode, 1, 0, true, 1},         {P::DirectMode, 256, 255, true, 256},
        {P::DirectMode, 0, 42, false, 0},       {P::DirectMode, 257, 42, false, 0},
        {P::DirectMode, 1030, 42, false, 0},    {P::DirectMode, 1, 256, false, 0},
        {P::DirectMode, 1, -1, false, 0},       {P::DirectMode, 1, 300, false, 0},
        {P::RegisterMode, 1, 9, true, 1},       {P::RegisterMode, 8, 9, true, 0},
        {P::RegisterMode, 0, 9, false, 0},      {P::RegisterMode, 9, 9, false, 0},
        {P::RegisterMode, 2, 256, false, 0},    {P::PagedMode, 1, 9, true, 1},
        {P::PagedMode, 300, 9, true, 300},      {P::PagedMode, 1020, 255, true, 1020},
        {P::PagedMode, 0, 9, false, 0},         {P::PagedMode, 1021, 9, false, 0},
        {P::PagedMode, 2, 256, false, 0},       {P::AddressOnlyMode, 99999, 255, true, 1},
        {P::AddressOnlyMode, 1, 256, false, 0}, {P::SimpleMode, -5, 1, true, 1},
        {P::SimpleMode, 1, 99, true, 1},        {P::SimpleMode, 1, 256, false, 0},
        {P::SimpleMode, 1, 0, false, 0},        {P::SimpleMode, 1, 100, false, 0},
    };
    for (const Case& c : cases) {
        SimulatedStation fresh;
        station = fresh;
        track.packets.clear();
        const WriteOutcome outcome = programmer.WriteCv(c.mode, c.cv, c.value);
        const std::string what = "mode " + std::to_string(c.mode) + " CV " + std::to_string(c.cv) +
                                 " = " + std::to_string(c.value);
        if (!c.sent) {
            EXPECT_EQ(outcome, WriteOutcome::NotSent) << what;
            EXPECT_TRUE(track.packets.empty()) << what;
            EXPECT_EQ(Decoder().Cv(1), 3) << what;
            continue;
        }
        EXPECT_EQ(track.packets.size(), 1u) << what;
        if (c.reaches == 0) {
            EXPECT_EQ(outcome, WriteOutcome::Refused) << what;
            continue;
        }
        EXPECT_EQ(outcome, WriteOutcome::Confirmed) << what;
        EXPECT_EQ(Decoder().Cv(c.reaches), c.value) << what;
    }
    // A read asks only about the CV number.
    for (const Case& c : cases) {
        track.packets.clear();
        CountingEscapeKey stopAtOnce(0);
        P reader(link, stopAtOnce);
        const ReadOutcome outcome =
            reader.ReadCv(c.mode, c.cv, value, ones, zeros, nullptr, nullptr);
        const bool cvFits = c.sent || !CvValueRangeOf(c.mode).Holds(c.value);
        EXPECT_EQ(outcome == ReadOutcome::NotSent, !cvFits) << "mode " << c.mode << " CV " << c.cv;
        if (!cvFits) {
            EXPECT_TRUE(track.packets.empty()) << "mode " << c.mode << " CV " << c.cv;
        }
    }
}

TEST_F(CvProcedures, WriteSaysWhetherTheStationConfirmedRefusedOrDidNotAnswer) {
    struct Case {
        Bytes reply;
        bool gone;
        WriteOutcome outcome;
    };
    for (const Case& c :
         {Case{Positive, false, WriteOutcome::Confirmed},
          Case{{'!', 7}, false, WriteOutcome::Confirmed},
          Case{Negative, false, WriteOutcome::Refused},
          Case{{'?', 1}, false, WriteOutcome::NoAnswer}, Case{{'!'}, false, WriteOutcome::NoAnswer},
          Case{{}, false, WriteOutcome::NoAnswer}, Case{{}, true, WriteOutcome::ConnectionLost}}) {
        track.gone = false;
        AnswerWith([this, &c](const Bytes&) {
            track.gone = c.gone;
            return c.reply;
        });
        track.packets.clear();
        EXPECT_EQ(programmer.WriteCv(P::DirectMode, 1, 3), c.outcome);
        // Nothing is retried.
        EXPECT_EQ(track.packets.size(), 1u);
    }
}

TEST_F(CvProcedures, AWriteToAReadOnlyCvIsRefusedByTheDecoder) {
    EXPECT_EQ(programmer.WriteCv(P::DirectMode, 7, 5), WriteOutcome::Refused);
    EXPECT_EQ(Decoder().Cv(7), 0x10);
    EXPECT_EQ(programmer.WriteCv(P::DirectMode, 3, 9), WriteOutcome::Confirmed);
}

TEST_F(CvProcedures, ScanWithoutPositiveAnswerTriesEveryCandidateAndShowsNoValue) {
    AnswerWith([](const Bytes&) { return Negative; });
    struct Case {
        int mode;
        std::size_t packets;
        const char* lastTried;
    };
    for (const Case& c : {Case{P::PagedMode, 256, "255 ?"}, Case{P::SimpleMode, 99, "99 ?"}}) {
        track.packets.clear();
        window.texts.clear();
        EXPECT_EQ(programmer.ReadCv(c.mode, 1, value, ones, zeros, &window, &progress),
                  ReadOutcome::NothingConfirmed);
        EXPECT_EQ(track.packets.size(), c.packets);
        EXPECT_EQ(value, std::nullopt);
        ASSERT_GE(window.texts.size(), 2u);
        EXPECT_EQ(window.texts[window.texts.size() - 2], c.lastTried);
        EXPECT_EQ(window.texts.back(), "");
        EXPECT_EQ(progress.position, 0);
    }
}

TEST_F(CvProcedures, EscapeStopsAScanBeforeTheNextCandidate) {
    for (int upFor : {0, 3}) {
        CountingEscapeKey key(upFor);
        P stoppable(link, key);
        track.packets.clear();
        window.texts.clear();
        Decoder().SetCv(1, 200);

        EXPECT_EQ(stoppable.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress),
                  ReadOutcome::Stopped);
        EXPECT_EQ(track.packets.size(), static_cast<std::size_t>(upFor));
        EXPECT_EQ(window.texts.back(), "");
        EXPECT_EQ(value, std::nullopt);
        EXPECT_EQ(progress.position, 0);
    }
}

// A direct read could not be stopped: "Abbrechen" and Escape waited for all of its 16 packets.
// Now it ends before its next packet, with no value and unknown bits.
TEST_F(CvProcedures, EscapeDidNotStopADirectRead) {
    for (int upFor : {0, 3}) {
        CountingEscapeKey key(upFor);
        P direct(link, key);
        track.packets.clear();
        EXPECT_EQ(direct.ReadCv(P::DirectMode, 29, value, ones, zeros, &window, &progress),
                  ReadOutcome::Stopped);
        EXPECT_EQ(track.packets.size(), static_cast<std::size_t>(upFor));
        EXPECT_EQ(value, std::nullopt);
        EXPECT_EQ(ones, P::UnknownPattern);
        EXPECT_EQ(zeros, P::UnknownPattern);
        EXPECT_EQ(progress.position, 0);
    }
}

// Bits 0 to 2 read 1, 0, 1; bit 3 then goes wrong in the way the case says. Once the value
// 5 was left behind, indistinguishable from a CV that holds 5.
TEST_F(CvProcedures, DirectReadFailingAtBitThreeShowsNoValueAndSaysWhy) {
    struct Case {
        const char* name;
        Bytes bitThreeOne;
        Bytes bitThreeZero;
        bool goneAtBitThree;
        std::size_t packets;
        ReadOutcome outcome;
    };
    for (const Case& c :
         {Case{"no answer", {}, Negative, false, 7, ReadOutcome::NoAnswer},
          Case{"refused", {'?'}, Negative, false, 7, ReadOutcome::NoAnswer},
          Case{"no result byte", {'!'}, Negative, false, 7, ReadOutcome::NoAnswer},
          Case{"both positive", Positive, Positive, false, 8, ReadOutcome::NothingConfirmed},
          Case{"both negative", Negative, Negative, false, 8, ReadOutcome::NothingConfirmed},
          Case{"device gone", {}, {}, true, 7, ReadOutcome::ConnectionLost}}) {
        track.gone = false;
        AnswerWith([this, &c](const Bytes& packet) {
            const int bit = packet[6] & 7;
            const int asked = (packet[6] >> 3) & 1;
            if (bit == 3) {
                if (c.goneAtBitThree) track.gone = true;
                return asked == 1 ? c.bitThreeOne : c.bitThreeZero;
            }
            const int holds = (0b101 >> bit) & 1;
            return holds == asked ? Positive : Negative;
        });
        track.packets.clear();
        progress = RecordingProgressBar();

        EXPECT_EQ(programmer.ReadCv(P::DirectMode, 1, value, ones, zeros, &window, &progress),
                  c.outcome)
            << c.name;
        EXPECT_EQ(value, std::nullopt) << c.name;
        EXPECT_EQ(ones, "????????") << c.name;
        EXPECT_EQ(zeros, "????????") << c.name;
        EXPECT_EQ(track.packets.size(), c.packets) << c.name;
        EXPECT_EQ(progress.position, 0) << c.name;
    }
}

// The CV holds 200; the third candidate goes wrong in the way the case says.
TEST_F(CvProcedures, ScanFailingPartWayShowsNoValueAndSaysWhy) {
    struct Case {
        const char* name;
        Bytes third;
        bool gone;
        ReadOutcome outcome;
    };
    for (const Case& c : {Case{"no answer", {}, false, ReadOutcome::NoAnswer},
                          Case{"no result byte", {'!'}, false, ReadOutcome::NoAnswer},
                          Case{"device gone", {}, true, ReadOutcome::ConnectionLost}}) {
        track.gone = false;
        AnswerWith([this, &c](const Bytes& packet) {
            if (packet[5] < 2) return Negative;
            track.gone = c.gone;
            return c.third;
        });
        track.packets.clear();
        window.texts.clear();
        EXPECT_EQ(programmer.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress),
                  c.outcome)
            << c.name;
        EXPECT_EQ(value, std::nullopt) << c.name;
        EXPECT_EQ(track.packets.size(), 3u) << c.name;
        EXPECT_EQ(window.texts, (std::vector<std::string>{"0 ?", "1 ?", "2 ?", ""})) << c.name;
    }
}

TEST_F(CvProcedures, WithoutLinkNothingIsSentAndNothingWaitedFor) {
    link.LinkOpen = 0;
    const uint32_t start = clock.Ticks();
    EXPECT_EQ(programmer.WriteCv(P::DirectMode, 1, 3), WriteOutcome::ConnectionLost);
    EXPECT_EQ(programmer.ReadCv(P::DirectMode, 1, value, ones, zeros, &window, &progress),
              ReadOutcome::ConnectionLost);
    EXPECT_EQ(ones, "????????");
    EXPECT_EQ(value, std::nullopt);

    EXPECT_EQ(programmer.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress),
              ReadOutcome::ConnectionLost);
    EXPECT_EQ(window.texts, (std::vector<std::string>{"0 ?", ""}));
    EXPECT_TRUE(track.packets.empty());
    EXPECT_EQ(clock.Ticks(), start);
}

TEST_F(CvProcedures, ReadWorksWithoutDisplays) {
    EXPECT_EQ(programmer.ReadCv(P::PagedMode, 29, value, ones, zeros, nullptr, nullptr), Read);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(programmer.ReadCv(P::SimpleMode, 0, value, ones, zeros, nullptr, nullptr), Read);
    EXPECT_EQ(value, 3);
}

TEST(ProgrammingOutcomeTexts, EveryFailureSaysWhyInGerman) {
    EXPECT_EQ(WriteOutcomeText(WriteOutcome::Confirmed), "Schreiben von der Zentrale bestätigt.");
    EXPECT_NE(WriteOutcomeText(WriteOutcome::Refused).find("abgelehnt"), std::string::npos);
    EXPECT_NE(WriteOutcomeText(WriteOutcome::NoAnswer).find("Keine Antwort"), std::string::npos);
    EXPECT_NE(ReadOutcomeText(ReadOutcome::NoAnswer).find("Keine Antwort"), std::string::npos);
    EXPECT_NE(ReadOutcomeText(ReadOutcome::NothingConfirmed).find("Kein Wert bestätigt"),
              std::string::npos);
    EXPECT_NE(ReadOutcomeText(ReadOutcome::ConnectionLost).find("Keine Verbindung"),
              std::string::npos);
}

}  // namespace
