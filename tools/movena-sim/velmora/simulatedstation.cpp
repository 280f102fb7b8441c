// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatedstation.h"

namespace {
// Mode and closing codes of the programming packets.
constexpr uint8_t DirectMode = 0x11;
constexpr uint8_t PagedVerifyMode = 0x20;
constexpr uint8_t PagedWriteMode = 0x21;
constexpr uint8_t SimpleVerifyMode = 0x30;
constexpr uint8_t SimpleWriteMode = 0x31;
constexpr uint8_t DirectVerifyClosing = 0xA0;
constexpr uint8_t DirectWriteClosing = 0xA1;
constexpr uint8_t PagedVerifyClosing = 0xB0;
constexpr uint8_t PagedWriteClosing = 0xB1;
constexpr uint8_t SimpleVerifyClosing = 0xC0;
constexpr uint8_t SimpleWriteClosing = 0xC1;
// Service-mode register instruction: 0111 KRRR, K = 1 writes.
constexpr uint8_t RegisterVerify = 0x70;
constexpr uint8_t RegisterWrite = 0x78;
constexpr uint8_t VersionQueryTail = 0x99;
}  // namespace

// Each byte goes to the framer. Only a byte that completes a packet yields an answer, and every
// other byte gives an empty vector.
std::vector<uint8_t> SimulatedStation::Receive(uint8_t byte, int64_t nowUs) {
    if (!framer_.Take(byte, nowUs)) return {};
    std::vector<uint8_t> answer = Answer(framer_.Packet());
    // A muted station still takes the packet, updating the loco table, the decoder and the
    // counters. Only the answer bytes are thrown away.
    if (muted_) answer.clear();
    return answer;
}

// Reports the change flag and clears it, so each change is reported once.
bool SimulatedStation::TakeLocosChanged() {
    const bool changed = locosChanged_;
    locosChanged_ = false;
    return changed;
}

std::vector<uint8_t> SimulatedStation::Answer(const std::vector<uint8_t>& packet) {
    // The indices read below rely on PacketLength giving kind 2 at least 5 bytes, kind 3 at least
    // 7 and kind 4 at least 8.
    switch (packet[2]) {
        case 2:
            // Only FF FF 02 99 99 is a version query. Any other tail gets the refusal.
            if (packet[3] != VersionQueryTail || packet[4] != VersionQueryTail) return Refuse();
            ++packetsTaken_;
            return {versionByte_};
        case 3:
            return AnswerLocoOrSimple(packet);
        default:
            return AnswerServiceMode(packet);
    }
}

std::vector<uint8_t> SimulatedStation::AnswerLocoOrSimple(const std::vector<uint8_t>& packet) {
    const uint8_t mode = packet[3];
    const uint8_t value = packet[5];
    // Simple mode always works on CV 1: 30 70 value C0 verifies it and 31 78 value C1 writes it.
    // For example, FF FF 03 31 78 2A C1 sets CV 1 to 42 and answers the acknowledge byte, then 01.
    if (mode == SimpleVerifyMode && packet[4] == RegisterVerify &&
        packet[6] == SimpleVerifyClosing) {
        return Result(decoder_.VerifyByte(1, value));
    }
    if (mode == SimpleWriteMode && packet[4] == RegisterWrite && packet[6] == SimpleWriteClosing) {
        return Result(decoder_.WriteByte(1, value));
    }
    // Every other kind-3 packet is treated as a loco command (slot, address, speed byte) and must
    // end in 00. A simple-mode packet with a wrong tail lands here and is refused unless its last
    // byte is 00.
    if (packet[6] != 0x00) return Refuse();

    // For example, FF FF 03 01 05 35 00 records address 5 in slot 1 with step 5, light on and
    // forward.
    if (locos_.Apply(packet[3], packet[4], packet[5])) locosChanged_ = true;
    ++packetsTaken_;
    return {acknowledgeByte_};
}

std::vector<uint8_t> SimulatedStation::AnswerServiceMode(const std::vector<uint8_t>& packet) {
    const uint8_t mode = packet[3];
    const uint8_t instruction = packet[4];
    // Paged and direct packets both close at index 7. Paged packets carry the value at index 5 and
    // the page at index 6.
    const uint8_t closing = packet[7];
    if (mode == DirectMode) return AnswerDirect(instruction, packet[5], packet[6], closing);

    // The low three instruction bits hold the register and are masked off for the comparison.
    // Mode, closing and instruction must all agree on verify or on write.
    const bool verify = mode == PagedVerifyMode && closing == PagedVerifyClosing &&
                        (instruction & 0xF8) == RegisterVerify;
    const bool write = mode == PagedWriteMode && closing == PagedWriteClosing &&
                       (instruction & 0xF8) == RegisterWrite;
    if (!verify && !write) return Refuse();
    // For example, instruction 0x7A (write register 3) on page 2 gives CV 7, which is read only,
    // so the write is answered negative.
    const int cv = SimulatedDecoder::RegisterCv(instruction & 7, packet[6]);
    const uint8_t value = packet[5];
    return Result(verify ? decoder_.VerifyByte(cv, value) : decoder_.WriteByte(cv, value));
}

// Direct mode instructions: 0111 CCAA, AA the two high bits of CV-1, CC 01 verify byte,
// 11 write byte, 10 bit manipulation with the data byte 111K DBBB (K = 1 writes bit B as D).
std::vector<uint8_t> SimulatedStation::AnswerDirect(uint8_t instruction, uint8_t cvLow,
                                                    uint8_t data, uint8_t closing) {
    // The high nibble must be 0111, and the closing must be one of the two direct codes. Either
    // closing is accepted for any instruction kind.
    if ((instruction & 0xF0) != 0x70) return Refuse();
    const bool verifyClosing = closing == DirectVerifyClosing;
    if (!verifyClosing && closing != DirectWriteClosing) return Refuse();

    // The CV is the ten-bit address plus one. For example, instruction 0x7C with cvLow 0x1C is a
    // byte write (CC 11) to CV 29.
    const int cv = (((instruction & 0x03) << 8) | cvLow) + 1;
    switch ((instruction >> 2) & 0x03) {
        case 1:
            return Result(decoder_.VerifyByte(cv, data));
        case 3:
            return Result(decoder_.WriteByte(cv, data));
        case 2: {
            // Bit manipulation needs 111 in the top three data bits. For example, data 0xF9 writes
            // bit 1 as 1, and 0xE9 verifies that bit 1 is 1.
            if ((data & 0xE0) != 0xE0) return Refuse();
            const int bit = data & 0x07;
            const int value = (data >> 3) & 1;
            if ((data & 0x10) != 0) return Result(decoder_.WriteBit(cv, bit, value));
            return Result(decoder_.VerifyBit(cv, bit, value));
        }
        // CC 00 has no meaning here and is refused.
        default:
            return Refuse();
    }
}

// Every programming packet that is taken gets two bytes: the acknowledge byte, which --answer-byte
// or answer can change, then 01 or 00.
std::vector<uint8_t> SimulatedStation::Result(bool positive) {
    ++packetsTaken_;
    return {acknowledgeByte_, static_cast<uint8_t>(positive ? 1 : 0)};
}

// Refusals are counted apart from taken packets. Every path to a refusal returns before the
// decoder or the loco table is touched.
std::vector<uint8_t> SimulatedStation::Refuse() {
    ++packetsRefused_;
    return {Refusal};
}
