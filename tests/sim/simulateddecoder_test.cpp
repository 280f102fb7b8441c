// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulateddecoder.h"

#include <gtest/gtest.h>

TEST(SimulatedDecoderTest, StartsWithTheValuesOfANewDecoder) {
    const SimulatedDecoder decoder;
    EXPECT_EQ(decoder.Cv(1), 3);
    EXPECT_EQ(decoder.Cv(29), 6);
    EXPECT_EQ(decoder.Cv(1024), 0);
    EXPECT_EQ(decoder.Cv(0), -1);
    EXPECT_EQ(decoder.Cv(1025), -1);
}

TEST(SimulatedDecoderTest, RegistersOnPagesMapToCvs) {
    struct Case {
        int reg, page, cv;
    };
    const Case cases[] = {
        {0, 1, 1},    {3, 1, 4},    {4, 1, 5},    {7, 1, 8},  // page 1 covers CV 1 to 8
        {0, 3, 9},    {0, 8, 29},   {2, 64, 255}, {3, 255, 1020},
        {0, 0, 1021}, {3, 0, 1024},  // page 0 counts as page 256
        {4, 9, 5},    {7, 200, 8},   // registers 5 to 8 are not paged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimulatedDecoder::RegisterCv(c.reg, c.page), c.cv)
            << "register " << c.reg << " page " << c.page;
    }
}

TEST(SimulatedDecoderTest, WritesAndVerifiesBytesAndBits) {
    SimulatedDecoder decoder;
    EXPECT_TRUE(decoder.WriteByte(1000, 0xA5));
    EXPECT_TRUE(decoder.VerifyByte(1000, 0xA5));
    EXPECT_FALSE(decoder.VerifyByte(1000, 0xA4));
    EXPECT_TRUE(decoder.VerifyBit(1000, 0, 1));
    EXPECT_TRUE(decoder.VerifyBit(1000, 1, 0));
    EXPECT_FALSE(decoder.VerifyBit(1000, 1, 1));

    EXPECT_TRUE(decoder.WriteBit(29, 5, 1));
    EXPECT_EQ(decoder.Cv(29), 0x26);
    EXPECT_TRUE(decoder.WriteBit(29, 1, 0));
    EXPECT_EQ(decoder.Cv(29), 0x24);
}

TEST(SimulatedDecoderTest, RefusesWritesToReadOnlyAndMissingCvs) {
    SimulatedDecoder decoder;
    EXPECT_FALSE(decoder.WriteByte(7, 0x20));
    EXPECT_FALSE(decoder.WriteBit(8, 0, 0));
    EXPECT_FALSE(decoder.WriteByte(0, 1));
    EXPECT_FALSE(decoder.WriteByte(1025, 1));
    EXPECT_EQ(decoder.Cv(7), 0x10);
    EXPECT_EQ(decoder.Cv(8), 13);
    // Presets are not a decoder write and reach every CV.
    EXPECT_TRUE(decoder.SetCv(8, 99));
    EXPECT_EQ(decoder.Cv(8), 99);
}
