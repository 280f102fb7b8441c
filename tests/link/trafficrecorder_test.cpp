// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficrecorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "commandstationlink.h"
#include "fakeserialtransport.h"
#include "manualtickclock.h"

namespace {

const std::vector<uint8_t> Loco = {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00};
const std::vector<uint8_t> DirectWrite = {0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 0x03, 0xA1};

class TrafficRecorderTest : public ::testing::Test {
protected:
    TrafficRecorderTest() { link.LinkOpen = 1; }

    // The desk's exchange: the packet, then one byte within 20 ms.
    void LocoExchange() {
        link.SendPaced(Loco.data(), static_cast<int>(Loco.size()));
        uint8_t answer = 0;
        link.ReceiveTimed(&answer, 1, 20);
    }
    LinkExchange Last() const { return recorder.At(recorder.NextNumber() - 1); }

    ManualTickClock clock{5000};
    FakeSerialTransport serial{clock};
    CommandStationLink link{serial, clock};
    TrafficRecorder recorder{link, clock};
};

TEST_F(TrafficRecorderTest, RecordsOnlyWhileSomebodyListens) {
    LocoExchange();
    EXPECT_EQ(recorder.NextNumber(), 0u);

    recorder.AddListener();
    recorder.AddListener();
    LocoExchange();
    recorder.RemoveListener();
    LocoExchange();  // one listener is left
    recorder.RemoveListener();
    LocoExchange();

    EXPECT_EQ(recorder.NextNumber(), 2u);
    EXPECT_EQ(serial.Packets().size(), 4u);
}

TEST_F(TrafficRecorderTest, KeepsBytesGapsAnswerAndStrayBytesOfEachExchange) {
    recorder.AddListener();
    clock.Advance(1000);
    serial.autoAnswer = '!';
    serial.Queue({0x21, 0x3F, 0x00});  // left over from earlier exchanges
    LocoExchange();

    LinkExchange expected;
    expected.StartMs = 1010;  // the first byte waits its 10 ms too
    expected.SentCount = 7;
    std::copy(Loco.begin(), Loco.end(), expected.Sent.begin());
    for (int i = 1; i < 7; ++i) expected.GapMs[static_cast<std::size_t>(i)] = 10;
    expected.AnswerCount = 1;
    expected.Answer[0] = '!';
    expected.End = LinkExchange::AnswerEnd::Complete;
    expected.FlushedCount = 3;
    expected.Flushed[0] = 0x21;
    expected.Flushed[1] = 0x3F;
    EXPECT_EQ(Last(), expected);

    // Silence: the wait runs out after 20 ms.
    serial.autoAnswer.reset();
    LocoExchange();
    EXPECT_EQ(Last().AnswerCount, 0);
    EXPECT_EQ(Last().End, LinkExchange::AnswerEnd::TimedOut);
    EXPECT_GE(Last().AnswerMs, 20);
    EXPECT_EQ(Last().FlushedCount, 0);
}

TEST_F(TrafficRecorderTest, ProgrammingAnswerAndItsMissingResult) {
    recorder.AddListener();
    int result = -1;
    for (bool withResult : {true, false}) {
        serial.autoAnswer = '!';
        link.SendPaced(DirectWrite.data(), static_cast<int>(DirectWrite.size()));
        if (withResult) serial.Queue({0x01});
        link.ReadProgrammingAnswer(result);
        const LinkExchange& e = Last();
        EXPECT_EQ(e.SentCount, 8);
        EXPECT_EQ(e.AnswerCount, withResult ? 2 : 1);
        EXPECT_EQ(e.Answer[0], '!');
        EXPECT_EQ(e.End, withResult ? LinkExchange::AnswerEnd::Complete
                                    : LinkExchange::AnswerEnd::TimedOut);
    }
}

TEST_F(TrafficRecorderTest, ASendOnAClosedLinkIsRecordedAsNothingSent) {
    recorder.AddListener();
    link.LinkOpen = 0;
    LocoExchange();
    EXPECT_EQ(recorder.NextNumber(), 1u);
    EXPECT_EQ(Last().SentCount, 0);
    EXPECT_EQ(Last().End, LinkExchange::AnswerEnd::TimedOut);
}

TEST_F(TrafficRecorderTest, HugeFlushIsCountedInFullAndKeptInPart) {
    recorder.AddListener();
    for (int i = 0; i < 300; ++i) serial.incoming.push_back(static_cast<uint8_t>(i));
    LocoExchange();
    // The flush takes everything waiting, so none of it passes for the answer.
    EXPECT_EQ(Last().FlushedCount, 300);
    EXPECT_EQ(Last().Flushed[15], 15);
    EXPECT_EQ(Last().End, LinkExchange::AnswerEnd::TimedOut);
}

TEST_F(TrafficRecorderTest, TheRingKeepsTheLastTenThousand) {
    recorder.AddListener();
    const uint8_t version[] = {0xFF, 0xFF, 0x02, 0x99, 0x99};
    for (std::size_t i = 0; i < TrafficRecorder::Capacity + 5; ++i) {
        clock.Advance(1);
        link.SendPaced(version, 5);
    }
    EXPECT_EQ(recorder.NextNumber(), TrafficRecorder::Capacity + 5);
    EXPECT_EQ(recorder.FirstKept(), 5u);
    EXPECT_EQ(recorder.At(5).StartMs + 1 + 50, recorder.At(6).StartMs);
    EXPECT_EQ(recorder.At(recorder.NextNumber() - 1).End, LinkExchange::AnswerEnd::NotAwaited);
}

}  // namespace
