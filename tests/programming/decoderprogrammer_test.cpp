// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoderprogrammer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;
using Builder = std::function<int(uint8_t*)>;

struct MessageCase {
    const char* name;
    Builder build;
    Bytes expected;
};

// Short case names in the test list instead of a byte dump.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ProgrammingMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(ProgrammingMessage, FillsTheBytesAndReturnsTheLength) {
    const MessageCase& c = GetParam();
    uint8_t buffer[CDecoderProgrammer::MaxMessageLength + 1];
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);

    const int length = c.build(buffer);
    ASSERT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(Bytes(buffer, buffer + length), c.expected);
    // Nothing beyond the packet is written.
    for (int i = length; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(buffer[i], 0xAA);
}

using P = CDecoderProgrammer;

INSTANTIATE_TEST_SUITE_P(
    Vectors, ProgrammingMessage,
    testing::Values(MessageCase{"DirectVerifyBitCv29Bit5Value1",
                                [](uint8_t* b) { return P::DirectVerifyBit(b, 29, 5, 1); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x78, 0x1C, 0xED, 0xA0}},
                    MessageCase{"DirectVerifyBitCv29Bit5Value0",
                                [](uint8_t* b) { return P::DirectVerifyBit(b, 29, 5, 0); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x78, 0x1C, 0xE5, 0xA0}},
                    MessageCase{"DirectVerifyBitCv1Bit0Value1",
                                [](uint8_t* b) { return P::DirectVerifyBit(b, 1, 0, 1); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x78, 0x00, 0xE8, 0xA0}},
                    MessageCase{"DirectVerifyBitCv256Bit7Value0",
                                [](uint8_t* b) { return P::DirectVerifyBit(b, 256, 7, 0); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x78, 0xFF, 0xE7, 0xA0}},
                    MessageCase{"DirectWriteByteCv1Value3",
                                [](uint8_t* b) { return P::DirectWriteByte(b, 1, 3); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x7C, 0x00, 0x03, 0xA1}},
                    MessageCase{"DirectWriteByteCv0WrapsToFF",
                                [](uint8_t* b) { return P::DirectWriteByte(b, 0, 7); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x7C, 0xFF, 0x07, 0xA1}},
                    MessageCase{"DirectWriteByteCv256",
                                [](uint8_t* b) { return P::DirectWriteByte(b, 256, 1); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x7C, 0xFF, 0x01, 0xA1}},
                    MessageCase{"DirectWriteByteCv255ValueLowByte",
                                [](uint8_t* b) { return P::DirectWriteByte(b, 255, 0x1FF); },
                                {0xFF, 0xFF, 0x04, 0x11, 0x7C, 0xFE, 0xFF, 0xA1}},
                    MessageCase{"PagedVerifyCv6Value10",
                                [](uint8_t* b) { return P::PagedVerify(b, 6, 10); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x75, 0x0A, 0x01, 0xB0}},
                    MessageCase{"PagedVerifyCv29Value6",
                                [](uint8_t* b) { return P::PagedVerify(b, 29, 6); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x70, 0x06, 0x08, 0xB0}},
                    MessageCase{"PagedVerifyCv8LastOfPage1",
                                [](uint8_t* b) { return P::PagedVerify(b, 8, 1); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x77, 0x01, 0x01, 0xB0}},
                    MessageCase{"PagedVerifyCv9Page3",
                                [](uint8_t* b) { return P::PagedVerify(b, 9, 0); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x70, 0x00, 0x03, 0xB0}},
                    MessageCase{"PagedVerifyCv255Page64",
                                [](uint8_t* b) { return P::PagedVerify(b, 255, 2); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x72, 0x02, 0x40, 0xB0}},
                    MessageCase{"PagedVerifyCv0Register7Page1",
                                [](uint8_t* b) { return P::PagedVerify(b, 0, 0); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x77, 0x00, 0x01, 0xB0}},
                    MessageCase{"PagedVerifyCv256Page64",
                                [](uint8_t* b) { return P::PagedVerify(b, 256, 0); },
                                {0xFF, 0xFF, 0x04, 0x20, 0x73, 0x00, 0x40, 0xB0}},
                    MessageCase{"PagedWriteCv1020Page255",
                                [](uint8_t* b) { return P::PagedWrite(b, 1020, 1); },
                                {0xFF, 0xFF, 0x04, 0x21, 0x7B, 0x01, 0xFF, 0xB1}},
                    MessageCase{"PagedWriteCv1Value3",
                                [](uint8_t* b) { return P::PagedWrite(b, 1, 3); },
                                {0xFF, 0xFF, 0x04, 0x21, 0x78, 0x03, 0x01, 0xB1}},
                    MessageCase{"PagedWriteCv29Page8",
                                [](uint8_t* b) { return P::PagedWrite(b, 29, 6); },
                                {0xFF, 0xFF, 0x04, 0x21, 0x78, 0x06, 0x08, 0xB1}},
                    MessageCase{"PagedWriteCv255Page64",
                                [](uint8_t* b) { return P::PagedWrite(b, 255, 9); },
                                {0xFF, 0xFF, 0x04, 0x21, 0x7A, 0x09, 0x40, 0xB1}},
                    MessageCase{"SimpleVerifyValue3",
                                [](uint8_t* b) { return P::SimpleVerify(b, 3); },
                                {0xFF, 0xFF, 0x03, 0x30, 0x70, 0x03, 0xC0}},
                    MessageCase{"SimpleWriteValue3",
                                [](uint8_t* b) { return P::SimpleWrite(b, 3); },
                                {0xFF, 0xFF, 0x03, 0x31, 0x78, 0x03, 0xC1}}),
    [](const auto& param) { return param.param.name; });

TEST(PagedRegister, EveryCvOnItsPage) {
    struct Case {
        int cv;
        int reg;
        int page;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{5, 4, 1}, Case{8, 7, 1}, Case{0, 7, 1}, Case{9, 0, 3},
                          Case{12, 3, 3}, Case{13, 0, 4}, Case{29, 0, 8}, Case{255, 2, 64},
                          Case{256, 3, 64}, Case{257, 0, 65}, Case{1020, 3, 255}}) {
        const CDecoderProgrammer::PagedAddress where = CDecoderProgrammer::PagedRegister(c.cv);
        EXPECT_EQ(where.reg, c.reg) << "CV " << c.cv;
        EXPECT_EQ(where.page, c.page) << "CV " << c.cv;
    }
}
}  // namespace
