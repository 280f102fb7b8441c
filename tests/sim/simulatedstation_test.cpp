// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatedstation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The packets as the desk builds them.
Bytes LocoCommand(uint8_t slot, uint8_t address, uint8_t speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}
const Bytes VersionQuery = {0xFF, 0xFF, 0x02, 0x99, 0x99};

uint8_t CvLow(int cv) { return static_cast<uint8_t>(cv - 1); }
Bytes DirectVerifyBit(int cv, int bit, int value) {
    return {0xFF, 0xFF, 0x04, 0x11, 0x78, CvLow(cv), static_cast<uint8_t>(0xE0 | value * 8 | bit),
            0xA0};
}
Bytes DirectWriteByte(int cv, uint8_t value) {
    return {0xFF, 0xFF, 0x04, 0x11, 0x7C, CvLow(cv), value, 0xA1};
}
struct RegisterAndPage {
    uint8_t reg, page;
};
RegisterAndPage RegisterOf(int cv) {
    const int c = cv & 0xFF;
    if (c <= 8) return {static_cast<uint8_t>((c - 1) & 7), 1};
    return {static_cast<uint8_t>((c - 1) % 4), static_cast<uint8_t>((c - 1) / 4 + 1)};
}
Bytes PagedVerify(int cv, uint8_t value) {
    const auto [reg, page] = RegisterOf(cv);
    return {0xFF, 0xFF, 0x04, 0x20, static_cast<uint8_t>(0x70 | reg), value, page, 0xB0};
}
Bytes PagedWrite(int cv, uint8_t value) {
    const auto [reg, page] = RegisterOf(cv);
    return {0xFF, 0xFF, 0x04, 0x21, static_cast<uint8_t>(0x78 | reg), value, page, 0xB1};
}
Bytes SimpleVerify(uint8_t value) { return {0xFF, 0xFF, 0x03, 0x30, 0x70, value, 0xC0}; }
Bytes SimpleWrite(uint8_t value) { return {0xFF, 0xFF, 0x03, 0x31, 0x78, value, 0xC1}; }

const Bytes Acknowledged = {'!'};
const Bytes Positive = {'!', 0x01};
const Bytes Negative = {'!', 0x00};
const Bytes Refused = {'?'};

class SimulatedStationTest : public ::testing::Test {
protected:
    // Feeds the bytes 10 ms apart, as the desk paces them, and collects every answer.
    Bytes Send(const Bytes& bytes) {
        Bytes answers;
        for (uint8_t byte : bytes) {
            nowUs_ += 10'000;
            const Bytes answer = station_.Receive(byte, nowUs_);
            answers.insert(answers.end(), answer.begin(), answer.end());
        }
        return answers;
    }
    void Wait(int64_t us) { nowUs_ += us; }

    // The read procedures of the desk, as sequences of verify packets.
    int ReadDirect(int cv) {
        int value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const Bytes one = Send(DirectVerifyBit(cv, bit, 1));
            const Bytes zero = Send(DirectVerifyBit(cv, bit, 0));
            EXPECT_NE(one, zero) << "CV " << cv << " bit " << bit << " answered inconsistently";
            if (one == Positive) value |= 1 << bit;
        }
        return value;
    }
    int ScanPaged(int cv) {
        for (int candidate = 0; candidate <= 255; ++candidate) {
            if (Send(PagedVerify(cv, static_cast<uint8_t>(candidate))) == Positive) {
                return candidate;
            }
        }
        return -1;
    }
    int ScanSimple() {
        for (int candidate = 1; candidate <= 99; ++candidate) {
            if (Send(SimpleVerify(static_cast<uint8_t>(candidate))) == Positive) return candidate;
        }
        return -1;
    }

    SimulatedStation station_;
    int64_t nowUs_ = 0;
};

TEST_F(SimulatedStationTest, AnswersEveryPacketKind) {
    struct Case {
        const char* name;
        Bytes packet;
        Bytes answer;
    };
    const Case cases[] = {
        {"loco command", LocoCommand(2, 3, 0x75), Acknowledged},
        {"loco command for an empty slot", LocoCommand(9, 255, 0x70), Acknowledged},
        {"version query", VersionQuery, {0x12}},
        {"direct verify bit 2 of CV 29 is 1", DirectVerifyBit(29, 2, 1), Positive},
        {"direct verify bit 5 of CV 29 is 1", DirectVerifyBit(29, 5, 1), Negative},
        {"direct verify bit 5 of CV 29 is 0", DirectVerifyBit(29, 5, 0), Positive},
        {"direct write CV 1", DirectWriteByte(1, 3), Positive},
        {"direct write read-only CV 7", DirectWriteByte(7, 1), Negative},
        {"paged verify CV 6 holds 10", PagedVerify(6, 10), Negative},
        {"paged verify CV 29 holds 6", PagedVerify(29, 6), Positive},
        {"paged write CV 1", PagedWrite(1, 3), Positive},
        {"simple verify 3", SimpleVerify(3), Positive},
        {"simple verify 4", SimpleVerify(4), Negative},
        {"simple write", SimpleWrite(3), Positive},
        // Forms the desk does not send but a service-mode instruction allows: verify byte,
        // bit write, and CVs above 256 with their two high bits in the instruction.
        {"direct verify byte CV 29", {0xFF, 0xFF, 0x04, 0x11, 0x74, 0x1C, 0x06, 0xA0}, Positive},
        {"direct write bit 7 of CV 1", {0xFF, 0xFF, 0x04, 0x11, 0x78, 0x00, 0xFF, 0xA1}, Positive},
        {"direct write CV 1000", {0xFF, 0xFF, 0x04, 0x11, 0x7F, 0xE7, 0x42, 0xA1}, Positive},
        {"loco command with a bad last byte", {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x01}, Refused},
        {"version query with a bad tail", {0xFF, 0xFF, 0x02, 0x99, 0x98}, Refused},
        {"unknown programming mode", {0xFF, 0xFF, 0x04, 0x55, 0x70, 0x00, 0x01, 0xB0}, Refused},
        {"paged verify with a write closing", {0xFF, 0xFF, 0x04, 0x20, 0x70, 3, 1, 0xB1}, Refused},
        {"paged write with a verify instruction",
         {0xFF, 0xFF, 0x04, 0x21, 0x70, 3, 1, 0xB1},
         Refused},
        {"reserved direct instruction", {0xFF, 0xFF, 0x04, 0x11, 0x70, 0x00, 0x03, 0xA0}, Refused},
        {"direct bit instruction without 111 lead",
         {0xFF, 0xFF, 0x04, 0x11, 0x78, 0, 0x05, 0xA0},
         Refused},
    };
    for (const Case& c : cases) {
        station_ = SimulatedStation();
        const Bytes head(c.packet.begin(), c.packet.end() - 1);
        EXPECT_TRUE(Send(head).empty()) << c.name << ": answered before the packet was complete";
        EXPECT_EQ(Send({c.packet.back()}), c.answer) << c.name;
    }
}

TEST_F(SimulatedStationTest, WritesTakeEffectOnTheDecoder) {
    Send({0xFF, 0xFF, 0x04, 0x11, 0x7F, 0xE7, 0x42, 0xA1});
    EXPECT_EQ(station_.Decoder().Cv(1000), 0x42);
    Send({0xFF, 0xFF, 0x04, 0x11, 0x78, 0x00, 0xFF, 0xA1});
    EXPECT_EQ(station_.Decoder().Cv(1), 0x83);
    Send(DirectWriteByte(7, 1));
    EXPECT_EQ(station_.Decoder().Cv(7), 0x10);
}

TEST_F(SimulatedStationTest, EveryModeReadsBackWhatAnyModeWrote) {
    // The CVs where register and page change their pattern: page 1's registers, the first
    // paged window, CV 29, the last CV the desk can name. CV 7 and 8 are read only.
    EXPECT_EQ(ScanPaged(7), 0x10);
    EXPECT_EQ(ScanPaged(8), 13);
    for (int cv : {1, 4, 5, 6, 9, 29, 255}) {
        const auto value = static_cast<uint8_t>(cv * 7 + 1);
        ASSERT_EQ(Send(PagedWrite(cv, value)), Positive) << "CV " << cv;
        EXPECT_EQ(ReadDirect(cv), value) << "CV " << cv << " written in paged mode";
        EXPECT_EQ(ScanPaged(cv), value) << "CV " << cv;

        ASSERT_EQ(Send(DirectWriteByte(cv, static_cast<uint8_t>(value + 1))), Positive);
        EXPECT_EQ(ScanPaged(cv), value + 1) << "CV " << cv << " written in direct mode";
    }
    ASSERT_EQ(Send(SimpleWrite(42)), Positive);
    EXPECT_EQ(ScanSimple(), 42);
    EXPECT_EQ(ReadDirect(1), 42);
    EXPECT_EQ(ScanPaged(1), 42);
}

TEST_F(SimulatedStationTest, ScansFindNothingWhereNoCandidateFits) {
    station_.Decoder().SetCv(1, 0);
    EXPECT_EQ(ScanSimple(), -1);  // the simple scan never tries 0
    station_.Decoder().SetCv(1, 200);
    EXPECT_EQ(ScanSimple(), -1);
    EXPECT_EQ(ScanPaged(1), 200);
}

TEST_F(SimulatedStationTest, FindsTheNextPacketAfterGarbage) {
    // Lone bytes, a lone FF, a run of FF, an unknown kind: none of them may swallow the packet
    // that follows.
    EXPECT_EQ(Send({0x00, 0x12, 0xFF, 0x21, 0xFF, 0x00}), Bytes{});
    EXPECT_EQ(Send(LocoCommand(1, 4, 0x40)), Acknowledged);
    EXPECT_EQ(Send({0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x99, 0x99}), Bytes{0x12});
    EXPECT_EQ(Send({0xFF, 0xFF, 0x07}), Bytes{});
    EXPECT_EQ(Send(VersionQuery), Bytes{0x12});
    // FF inside a packet is data.
    EXPECT_EQ(Send(DirectWriteByte(256, 9)), Positive);
    EXPECT_EQ(station_.Decoder().Cv(256), 9);
    EXPECT_EQ(station_.BytesDropped(), 11);
}

TEST_F(SimulatedStationTest, DropsAPacketLeftUnfinished) {
    EXPECT_EQ(Send({0xFF, 0xFF, 0x03, 0x02}), Bytes{});
    Wait(PacketFramer::FrameTimeoutUs + 1);
    EXPECT_EQ(Send(LocoCommand(2, 3, 0x75)), Acknowledged);
    EXPECT_EQ(station_.Locos().Locos().count(3), 1u);
}

TEST_F(SimulatedStationTest, KeepsTheStateOfEveryLoco) {
    Send(LocoCommand(2, 3, 0x75));
    Send(LocoCommand(0, 98, 0x40));
    EXPECT_TRUE(station_.TakeLocosChanged());
    EXPECT_FALSE(station_.TakeLocosChanged());

    const auto& locos = station_.Locos().Locos();
    ASSERT_EQ(locos.size(), 2u);
    const LocoState& three = locos.at(3);
    EXPECT_EQ(three.SpeedStep, 5);
    EXPECT_EQ(three.Direction, 1);
    EXPECT_EQ(three.Headlight, 1);
    EXPECT_EQ(three.LastSlot, 2);
    const LocoState& ninetyEight = locos.at(98);
    EXPECT_EQ(ninetyEight.SpeedStep, 0);
    EXPECT_EQ(ninetyEight.Direction, 0);
    EXPECT_EQ(ninetyEight.Headlight, 0);

    // A refresh repeats the last command and changes nothing that is shown.
    Send(LocoCommand(2, 3, 0x75));
    EXPECT_FALSE(station_.TakeLocosChanged());
    EXPECT_EQ(locos.at(3).Commands, 2);
    // The same loco driven from another panel, full speed reverse without light.
    Send(LocoCommand(5, 3, 0x4E));
    EXPECT_TRUE(station_.TakeLocosChanged());
    EXPECT_EQ(locos.at(3).LastSlot, 5);
    EXPECT_EQ(locos.at(3).SpeedStep, 14);
    EXPECT_EQ(locos.at(3).Direction, 0);

    const std::string table = station_.Locos().Format();
    EXPECT_NE(table.find("      3    5   14 reverse   off    4E        3\n"), std::string::npos)
        << table;
}

TEST_F(SimulatedStationTest, MutedStationTakesPacketsButAnswersNothing) {
    station_.SetMuted(true);
    EXPECT_EQ(Send(LocoCommand(0, 7, 0x65)), Bytes{});
    EXPECT_EQ(Send(DirectWriteByte(3, 12)), Bytes{});
    EXPECT_EQ(Send(VersionQuery), Bytes{});
    EXPECT_EQ(station_.Locos().Locos().at(7).SpeedStep, 5);
    EXPECT_EQ(station_.Decoder().Cv(3), 12);
}

TEST_F(SimulatedStationTest, WrongAcknowledgeByteReplacesEveryExclamationMark) {
    station_.SetAcknowledgeByte('?');
    station_.SetVersionByte(0x10);
    EXPECT_EQ(Send(LocoCommand(0, 7, 0x65)), Bytes{'?'});
    EXPECT_EQ(Send(PagedVerify(29, 6)), (Bytes{'?', 0x01}));
    EXPECT_EQ(Send(VersionQuery), Bytes{0x10});
}

}  // namespace
