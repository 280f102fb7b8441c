// SPDX-License-Identifier: GPL-3.0-or-later
#include "locopacket.h"

#include <gtest/gtest.h>

#include <array>

#include "throttleslot.h"

namespace {
using Packet = LocoPacket::Bytes;

struct LocoCase {
    const char* name;
    int slotNumber;
    uint8_t address;
    uint8_t speedStep;
    int direction;
    int headlight;
    uint8_t speedByte;
    Packet packet;
};

// Short case names in the test list instead of a byte dump.
void PrintTo(const LocoCase& c, std::ostream* os) { *os << c.name; }

class LocoCommand : public testing::TestWithParam<LocoCase> {};

TEST_P(LocoCommand, BuildsTheSevenBytes) {
    const LocoCase& c = GetParam();
    LocoState state;
    state.Address = c.address == LocoPacket::EmptyAddress ? LocoState::NoLoco : c.address;
    state.Speed = c.speedStep;
    state.Direction = c.direction;
    state.Functions = c.headlight == 1 ? LocoState::LightFunction : 0;

    EXPECT_EQ(LocoPacket::SpeedByte(state), c.speedByte);
    Packet packet{};
    ASSERT_EQ(LocoPacket::Build(state, c.slotNumber, packet.data()), 1);
    EXPECT_EQ(packet, c.packet);
}

// One case a row, as the table it is.
// clang-format off
// name, slot number, address, speed step, direction, headlight, speed byte, packet
INSTANTIATE_TEST_SUITE_P(Vectors, LocoCommand, testing::Values(
    LocoCase{"Slot2ForwardLightStep5",   2,   3,  5, 1, 1, 0x75, {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00}},
    LocoCase{"Slot0ReverseDarkStop",     0,  98,  0, 0, 0, 0x40, {0xFF, 0xFF, 0x03, 0x00, 0x62, 0x40, 0x00}},
    LocoCase{"StopForwardLightOn",       1,   7,  0, 1, 1, 0x70, {0xFF, 0xFF, 0x03, 0x01, 0x07, 0x70, 0x00}},
    LocoCase{"FullSpeedReverseLightOff", 7,  99, 14, 0, 0, 0x4E, {0xFF, 0xFF, 0x03, 0x07, 0x63, 0x4E, 0x00}},
    LocoCase{"EmptySlotGoesOutAs255",     4, 255,  0, 1, 1, 0x70, {0xFF, 0xFF, 0x03, 0x04, 0xFF, 0x70, 0x00}},
    LocoCase{"HighestSlotNumber9",       9,   3,  5, 1, 1, 0x75, {0xFF, 0xFF, 0x03, 0x09, 0x03, 0x75, 0x00}}),
    [](const testing::TestParamInfo<LocoCase>& param) { return param.param.name; });
// clang-format on

TEST(LocoCommandRefusal, SlotNumberOutside0To9WritesNothing) {
    LocoState state;
    state.Address = 3;
    for (const int slotNumber : {10, -1, 127, 128}) {
        Packet packet;
        packet.fill(0xAA);
        EXPECT_EQ(LocoPacket::Build(state, slotNumber, packet.data()), 0) << slotNumber;
        for (const uint8_t b : packet) EXPECT_EQ(b, 0xAA) << slotNumber;
    }
}
}  // namespace

// An empty panel goes out as the station's own "no loco", 255, whatever the desk calls it; an
// address the byte cannot hold goes out so too, never cut short to another loco's (1234 would
// drive 210).
TEST(LocoCommandAddress, AnEmptyPanelAndAnAddressBeyondTheByteGoOutAs255) {
    const ThrottleSlot empty;
    Packet packet{};
    ASSERT_EQ(LocoPacket::Build(empty.State(), 0, packet.data()), 1);
    EXPECT_EQ(packet[4], 0xFF);
    for (const int address : {255, 256, 466, 1234, 10239}) {
        LocoState state;
        state.Address = address;
        ASSERT_EQ(LocoPacket::Build(state, 0, packet.data()), 1);
        EXPECT_EQ(packet[4], 0xFF) << address;
    }
}
