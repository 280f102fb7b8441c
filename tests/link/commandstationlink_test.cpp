// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandstationlink.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakeserialtransport.h"
#include "manualtickclock.h"

namespace {
constexpr uint8_t LocoPacket[] = {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00};

// Counts the bytes a watcher is shown as flushed.
class FlushCounter : public LinkTrafficObserver {
public:
    void SendStarting() override {}
    void Flushed(const uint8_t*, int count) override { flushed += count; }
    void ByteSent(uint8_t) override {}
    void Received(const uint8_t*, int, bool) override {}
    int flushed = 0;
};

class CommandStationLinkTest : public testing::Test {
protected:
    CommandStationLinkTest() { link.LinkOpen = 1; }

    ManualTickClock clock{1000};
    FakeSerialTransport port{clock};
    CommandStationLink link{port, clock};
};

TEST_F(CommandStationLinkTest, EveryByteFollowsAGapOfTenMillisecondsTheFirstToo) {
    ASSERT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 1);

    ASSERT_EQ(port.written.size(), sizeof LocoPacket);
    uint32_t previous = 1000;
    for (std::size_t i = 0; i < port.written.size(); ++i) {
        EXPECT_EQ(port.written[i].byte, LocoPacket[i]);
        EXPECT_EQ(port.written[i].tick - previous, 10u) << "byte " << i;
        previous = port.written[i].tick;
    }
}

// A line whose flush and writes take time, as a real one's do, watched by a watcher that takes
// time too.
class SlowTransport : public FakeSerialTransport {
public:
    SlowTransport(ManualTickClock& clock, uint32_t flushMs, uint32_t writeMs)
        : FakeSerialTransport(clock), clock_(clock), flushMs_(flushMs), writeMs_(writeMs) {}
    int Write(const uint8_t* buffer, int n) override {
        const int result = FakeSerialTransport::Write(buffer, n);
        clock_.Advance(writeMs_);
        return result;
    }
    void DiscardWaiting() override {
        FakeSerialTransport::DiscardWaiting();
        clock_.Advance(flushMs_);
    }

private:
    ManualTickClock& clock_;
    uint32_t flushMs_;
    uint32_t writeMs_;
};

class SlowWatcher : public FlushCounter {
public:
    explicit SlowWatcher(ManualTickClock& clock) : clock_(clock) {}
    void ByteSent(uint8_t) override { clock_.Advance(2); }

private:
    ManualTickClock& clock_;
};

// Each byte is due 10 ms after the write before it ended, the first 10 ms after the send
// began: the flush before the packet and the watcher between bytes lie within the gap instead
// of stretching it, and no gap is shorter. The flush just before the last byte must come after
// its wait, so that one gap is longer by the flush.
TEST(CommandStationLinkPacing, TheSendersOwnWorkLiesWithinTheGap) {
    constexpr uint32_t FlushMs = 4;
    constexpr uint32_t WriteMs = 3;
    ManualTickClock clock{1000};
    SlowTransport port(clock, FlushMs, WriteMs);
    CommandStationLink link(port, clock);
    link.LinkOpen = 1;
    SlowWatcher watcher(clock);
    link.SetTrafficObserver(&watcher);

    ASSERT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 1);

    ASSERT_EQ(port.written.size(), sizeof LocoPacket);
    EXPECT_EQ(port.written[0].tick, 1010u);
    for (std::size_t i = 1; i < port.written.size(); ++i) {
        const uint32_t gap = port.written[i].tick - (port.written[i - 1].tick + WriteMs);
        EXPECT_EQ(gap, i + 1 < port.written.size() ? 10u : 10u + FlushMs) << "byte " << i;
    }
}

TEST_F(CommandStationLinkTest, ClosedLinkSendsNothingReadsNothingAndDoesNotWait) {
    link.LinkOpen = 0;
    port.Queue({'x'});

    EXPECT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 0);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(port.incoming.size(), 1u);
    EXPECT_EQ(clock.Ticks(), 1000u);
}

TEST_F(CommandStationLinkTest, AGoneDeviceSendsNothingAndDoesNotWait) {
    port.gone = true;
    EXPECT_TRUE(link.DeviceGone());
    EXPECT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 0);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(clock.Ticks(), 1000u);
}

// A transport whose every write is refused: the paced send goes on regardless.
class RefusingTransport : public FakeSerialTransport {
public:
    using FakeSerialTransport::FakeSerialTransport;
    int Write(const uint8_t* buffer, int n) override {
        FakeSerialTransport::Write(buffer, n);
        return 0;
    }
};

TEST(CommandStationLinkWriteErrors, RefusedWritesDoNotStopThePacket) {
    ManualTickClock clock;
    RefusingTransport port(clock);
    CommandStationLink link(port, clock);
    link.LinkOpen = 1;

    EXPECT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 1);
    EXPECT_EQ(port.WrittenBytes(),
              std::vector<uint8_t>(std::begin(LocoPacket), std::end(LocoPacket)));
}

// However many stray bytes wait, none of them is taken for the answer to the next packet.
TEST_F(CommandStationLinkTest, FlushDiscardsEveryWaitingByteSoOnlyTheRealAnswerCounts) {
    for (const int stray : {3, 256, 300, 65536}) {
        port.incoming.assign(static_cast<std::size_t>(stray), '?');
        port.written.clear();
        ASSERT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 1);
        EXPECT_TRUE(port.incoming.empty()) << stray;
        EXPECT_EQ(port.written.size(), sizeof LocoPacket) << stray;

        port.Queue({CommandStationLink::Acknowledge});
        uint8_t answer = 0;
        EXPECT_EQ(link.ReceiveTimed(&answer, 1, 20), 1);
        EXPECT_EQ(answer, CommandStationLink::Acknowledge) << stray;
    }
}

// A station whose late answer to an earlier packet arrives after the given byte of the packet
// now going out.
class LateAnswerTransport : public FakeSerialTransport {
public:
    using FakeSerialTransport::FakeSerialTransport;
    int Write(const uint8_t* buffer, int n) override {
        const int result = FakeSerialTransport::Write(buffer, n);
        if (written.size() == arrivesAfter)
            incoming.insert(incoming.end(), late.begin(), late.end());
        return result;
    }
    std::size_t arrivesAfter = 0;
    std::vector<uint8_t> late;
};

// What arrives while a packet goes out cannot answer it: the station has not got it all yet.
// It is thrown away just before the last byte, and a watcher is shown it as flushed; what comes
// after the last byte is the answer.
TEST(CommandStationLinkLateAnswer, BytesArrivingBeforeTheLastByteAreNotTheAnswer) {
    struct Case {
        std::size_t arrivesAfter;
        std::vector<uint8_t> late;
        bool acknowledged;
        int flushed;
    };
    for (const Case& c :
         {Case{1, {'!'}, false, 1}, Case{6, {'!', 1}, false, 2}, Case{7, {'!'}, true, 0}}) {
        ManualTickClock clock;
        LateAnswerTransport port(clock);
        port.arrivesAfter = c.arrivesAfter;
        port.late = c.late;
        CommandStationLink link(port, clock);
        link.LinkOpen = 1;
        FlushCounter watcher;
        link.SetTrafficObserver(&watcher);

        ASSERT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 1);
        uint8_t answer = 0;
        EXPECT_EQ(link.ReceiveTimed(&answer, 1, 20) == 1, c.acknowledged) << c.arrivesAfter;
        EXPECT_EQ(watcher.flushed, c.flushed) << c.arrivesAfter;
        // Nothing on the wire changes.
        EXPECT_EQ(port.WrittenBytes(),
                  std::vector<uint8_t>(std::begin(LocoPacket), std::end(LocoPacket)));
        EXPECT_EQ(port.written.back().tick - port.written.front().tick, 60u);
    }
}

struct LocoAnswerCase {
    const char* name;
    std::vector<uint8_t> answer;
    int received;
    bool acknowledged;
};

// Short case names in the test list instead of a byte dump.
void PrintTo(const LocoAnswerCase& c, std::ostream* os) { *os << c.name; }

class LocoAnswer : public CommandStationLinkTest,
                   public testing::WithParamInterface<LocoAnswerCase> {};

TEST_P(LocoAnswer, OnlyAnExclamationMarkInTimeAcknowledges) {
    const LocoAnswerCase& c = GetParam();
    ASSERT_EQ(link.SendPaced(LocoPacket, sizeof LocoPacket), 1);
    port.incoming.assign(c.answer.begin(), c.answer.end());

    const uint32_t start = clock.Ticks();
    uint8_t answer = 0;
    EXPECT_EQ(link.ReceiveTimed(&answer, 1, 20), c.received);
    EXPECT_EQ(c.received == 1 && answer == CommandStationLink::Acknowledge, c.acknowledged);
    if (c.received == 0) {
        // It waited the whole time-out, and not much more.
        EXPECT_GE(clock.Ticks() - start, 20u);
        EXPECT_LE(clock.Ticks() - start, 25u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LocoAnswer,
                         testing::Values(LocoAnswerCase{"Exclamation", {'!'}, 1, true},
                                         LocoAnswerCase{"Question", {'?'}, 1, false},
                                         LocoAnswerCase{"Nothing", {}, 0, false}),
                         [](const auto& param) { return param.param.name; });

TEST_F(CommandStationLinkTest, ReceiveWithTimeoutZeroReadsNothing) {
    port.Queue({'!'});
    uint8_t answer = 0;
    EXPECT_EQ(link.ReceiveTimed(&answer, 1, 0), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(port.incoming.size(), 1u);
}

TEST_F(CommandStationLinkTest, ReceiveShortOfCountFailsButKeepsWhatCame) {
    port.Queue({0x10});
    uint8_t buffer[2] = {0, 0};
    EXPECT_EQ(link.ReceiveTimed(buffer, 2, 100), 0);
    EXPECT_EQ(buffer[0], 0x10);
}

TEST_F(CommandStationLinkTest, ReceiveWaitsItsTimeAcrossTheWrapOfTheTick) {
    clock.Set(0xFFFFFFF0u);
    uint8_t answer = 0;
    EXPECT_EQ(link.ReceiveTimed(&answer, 1, 100), 0);
    EXPECT_GE(clock.Ticks() - 0xFFFFFFF0u, 100u);
    EXPECT_LE(clock.Ticks() - 0xFFFFFFF0u, 105u);
}

struct ProgrammingAnswerCase {
    const char* name;
    std::vector<uint8_t> answer;
    int returned;
    int result;  // -1: left untouched
};

void PrintTo(const ProgrammingAnswerCase& c, std::ostream* os) { *os << c.name; }

class ProgrammingAnswer : public CommandStationLinkTest,
                          public testing::WithParamInterface<ProgrammingAnswerCase> {};

TEST_P(ProgrammingAnswer, NeedsExclamationThenResultByte) {
    const ProgrammingAnswerCase& c = GetParam();
    port.incoming.assign(c.answer.begin(), c.answer.end());
    int result = -1;
    EXPECT_EQ(link.ReadProgrammingAnswer(result), c.returned);
    EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProgrammingAnswer,
    testing::Values(ProgrammingAnswerCase{"Negative", {'!', 0x00}, 1, 0},
                    ProgrammingAnswerCase{"Positive", {'!', 0x01}, 1, 1},
                    ProgrammingAnswerCase{"AnyNonZeroIsPositive", {'!', 0xFE}, 1, 1},
                    ProgrammingAnswerCase{"NoResultByte", {'!'}, 0, -1},
                    ProgrammingAnswerCase{"WrongFirstByte", {'?', 0x01}, 0, -1},
                    ProgrammingAnswerCase{"Silence", {}, 0, -1}),
    [](const auto& param) { return param.param.name; });

TEST_F(CommandStationLinkTest, ProgrammingAnswerWaits10ThenUpTo500Milliseconds) {
    int result = -1;
    uint32_t start = clock.Ticks();
    EXPECT_EQ(link.ReadProgrammingAnswer(result), 0);
    EXPECT_GE(clock.Ticks() - start, 10u);
    EXPECT_LT(clock.Ticks() - start, 500u);

    port.Queue({'!'});
    start = clock.Ticks();
    EXPECT_EQ(link.ReadProgrammingAnswer(result), 0);
    EXPECT_GE(clock.Ticks() - start, 500u);
    EXPECT_LE(clock.Ticks() - start, 510u);
}
}  // namespace
