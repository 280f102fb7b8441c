// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "commandstationlink.h"
#include "decoderprogrammer.h"
#include "manualtickclock.h"
#include "programmingfakes.h"
#include "simulatedstation.h"

namespace {
using Bytes = ProgrammingTrack::Bytes;
using P = CDecoderProgrammer;

const Bytes Positive = {'!', 1};
const Bytes Negative = {'!', 0};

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
    int value = -1;
    std::string ones = "unset";
    std::string zeros = "unset";
};

TEST_F(CvProcedures, DirectReadVerifiesEveryBitAsOneThenZero) {
    Decoder().SetCv(1, 3);
    EXPECT_EQ(programmer.ReadCv(P::DirectMode, 1, value, ones, zeros, &window, &progress), 1);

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
    EXPECT_EQ(programmer.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress), 1);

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
    EXPECT_EQ(programmer.ReadCv(P::SimpleMode, 29, value, ones, zeros, &window, &progress), 1);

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

TEST_F(CvProcedures, WriteModesBuildTheirPacketFromTheLowBytes) {
    struct Case {
        int mode;
        std::vector<Bytes> packets;
        int result;
    };
    // CV 285 is CV 29 and value 300 is 44 once cut to 8 bits.
    for (const Case& c : {Case{P::DirectMode, {Build(P::DirectWriteByte, 29, 44)}, 1},
                          Case{P::AddressOnlyMode, {Build(P::PagedWrite, 1, 44)}, 1},
                          Case{P::RegisterMode, {Build(P::PagedWrite, 29, 44)}, 1},
                          Case{P::PagedMode, {Build(P::PagedWrite, 29, 44)}, 1},
                          Case{P::SimpleMode, {Simple(P::SimpleWrite, 44)}, 1}, Case{0, {}, 0},
                          Case{10, {}, 0}, Case{-11, {}, 0}}) {
        track.packets.clear();
        EXPECT_EQ(programmer.WriteCv(c.mode, 285, 300), c.result) << "mode " << c.mode;
        EXPECT_EQ(track.packets, c.packets) << "mode " << c.mode;
    }
    EXPECT_EQ(Decoder().Cv(29), 44);
    EXPECT_EQ(Decoder().Cv(1), 44);
}

TEST_F(CvProcedures, WriteSucceedsOnlyOnAnAcknowledgedPositiveResult) {
    struct Case {
        Bytes reply;
        int result;
    };
    for (const Case& c : {Case{Positive, 1}, Case{{'!', 7}, 1}, Case{Negative, 0},
                          Case{{'?', 1}, 0}, Case{{'!'}, 0}, Case{{}, 0}}) {
        AnswerWith([&c](const Bytes&) { return c.reply; });
        track.packets.clear();
        EXPECT_EQ(programmer.WriteCv(P::DirectMode, 1, 3), c.result);
        // Nothing is retried.
        EXPECT_EQ(track.packets.size(), 1u);
    }
}

TEST_F(CvProcedures, ScanWithoutPositiveAnswerTriesEveryCandidate) {
    AnswerWith([](const Bytes&) { return Negative; });
    struct Case {
        int mode;
        std::size_t packets;
        const char* lastTried;
    };
    for (const Case& c : {Case{P::PagedMode, 256, "255 ?"}, Case{P::SimpleMode, 99, "99 ?"}}) {
        track.packets.clear();
        window.texts.clear();
        EXPECT_EQ(programmer.ReadCv(c.mode, 1, value, ones, zeros, &window, &progress), 0);
        EXPECT_EQ(track.packets.size(), c.packets);
        EXPECT_EQ(value, 0);
        ASSERT_GE(window.texts.size(), 2u);
        EXPECT_EQ(window.texts[window.texts.size() - 2], c.lastTried);
        EXPECT_EQ(window.texts.back(), "0");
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

        EXPECT_EQ(stoppable.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress), 0);
        EXPECT_EQ(track.packets.size(), static_cast<std::size_t>(upFor));
        EXPECT_EQ(window.texts.back(), "0");
        EXPECT_EQ(value, 0);
        EXPECT_EQ(progress.position, 0);
    }
}

TEST_F(CvProcedures, EscapeDoesNotStopADirectRead) {
    CountingEscapeKey down(0);
    P direct(link, down);
    EXPECT_EQ(direct.ReadCv(P::DirectMode, 29, value, ones, zeros, &window, &progress), 1);
    EXPECT_EQ(value, 6);
}

// Bits 0 to 2 read 1, 0, 1; bit 3 then goes wrong in the way the case says.
TEST_F(CvProcedures, DirectReadFailingAtBitThreeKeepsTheBitsDecidedAndUnknownPatterns) {
    struct Case {
        const char* name;
        Bytes bitThreeOne;
        Bytes bitThreeZero;
        std::size_t packets;
    };
    for (const Case& c :
         {Case{"no answer", {}, Negative, 7}, Case{"refused", {'?'}, Negative, 7},
          Case{"no result byte", {'!'}, Negative, 7}, Case{"both positive", Positive, Positive, 8},
          Case{"both negative", Negative, Negative, 8}}) {
        AnswerWith([&c](const Bytes& packet) {
            const int bit = packet[6] & 7;
            const int asked = (packet[6] >> 3) & 1;
            if (bit == 3) return asked == 1 ? c.bitThreeOne : c.bitThreeZero;
            const int holds = (0b101 >> bit) & 1;
            return holds == asked ? Positive : Negative;
        });
        track.packets.clear();
        progress = RecordingProgressBar();

        EXPECT_EQ(programmer.ReadCv(P::DirectMode, 1, value, ones, zeros, &window, &progress), 0)
            << c.name;
        EXPECT_EQ(value, 5) << c.name;
        EXPECT_EQ(ones, "????????") << c.name;
        EXPECT_EQ(zeros, "????????") << c.name;
        EXPECT_EQ(track.packets.size(), c.packets) << c.name;
        EXPECT_EQ(progress.position, 0) << c.name;
    }
}

TEST_F(CvProcedures, WithoutLinkAWriteFailsAtOnceAndAReadAfterTenMilliseconds) {
    link.LinkOpen = 0;
    const uint32_t start = clock.Ticks();
    EXPECT_EQ(programmer.WriteCv(P::DirectMode, 1, 3), 0);
    EXPECT_EQ(clock.Ticks(), start);

    EXPECT_EQ(programmer.ReadCv(P::DirectMode, 1, value, ones, zeros, &window, &progress), 0);
    EXPECT_EQ(clock.Ticks() - start, 10u);
    EXPECT_EQ(ones, "????????");

    EXPECT_EQ(programmer.ReadCv(P::PagedMode, 1, value, ones, zeros, &window, &progress), 0);
    EXPECT_EQ(window.texts, (std::vector<std::string>{"0 ?", "0"}));
    EXPECT_TRUE(track.packets.empty());
}

TEST_F(CvProcedures, ReadWorksWithoutDisplays) {
    EXPECT_EQ(programmer.ReadCv(P::PagedMode, 29, value, ones, zeros, nullptr, nullptr), 1);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(programmer.ReadCv(P::SimpleMode, 0, value, ones, zeros, nullptr, nullptr), 1);
    EXPECT_EQ(value, 3);
}

}  // namespace
