// SPDX-License-Identifier: GPL-3.0-or-later
#include "locodefinitionseditor.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "newaddresscheck.h"

TEST(LocoDefinitionsEditor, ParseSpeedTakesTheLeadingNumberOfTheFirstFifteenCharacters) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"45", 45},
        {"45abc", 45},
        {"abc", 99},
        {"", 99},
        {"  -7", -7},
        {"+12", 12},
        {"4 5", 4},
        {"-", 99},
        {"0x1F", 0},
        {"12.5", 12},
        // Fifteen characters are read: the number behind fifteen blanks is not seen.
        {"               5", 99},
        {"00000000000000012", 0},
        // Too big for 32 bits: the nearest end of the range.
        {"999999999999999", INT32_MAX},
        {"-99999999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLocoDefinitionsEditor::ParseSpeed(c.text, 99), c.expected) << c.text;
    }
}

// Seconds with a decimal comma as the dialog shows them, read back in either spelling.
TEST(LocoDefinitionsEditor, MomentumSecondsReadAndShowInTenths) {
    const struct {
        const char* text;
        int32_t tenths;
    } cases[] = {
        {"2,8", 28},  {"2.8", 28},   {"  3", 30}, {"0", 0},     {",5", 5},
        {"2,85", 29}, {"2,849", 28}, {"60", 600}, {"61", 600},  {"99999999999999", 600},
        {"-3", 0},    {"1,5 s", 15}, {"abc", 77}, {"", 77},     {",", 77},
        {"-", 77},    {"+4", 40},    {"0,04", 0}, {"12,", 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLocoDefinitionsEditor::ParseSeconds(c.text, 77), c.tenths) << c.text;
    }
    const struct {
        int32_t tenths;
        const char* text;
    } shown[] = {{0, "0"}, {28, "2,8"}, {30, "3"}, {5, "0,5"}, {600, "60"}};
    for (const auto& c : shown) {
        EXPECT_EQ(CLocoDefinitionsEditor::FormatSeconds(c.tenths), c.text) << c.tenths;
        EXPECT_EQ(CLocoDefinitionsEditor::ParseSeconds(c.text, -1), c.tenths) << c.text;
    }
}

TEST(NewAddressCheck, ReadIntegerTakesWholeNumbersOnly) {
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"20", true, 20},  {" 20\t", true, 20}, {"+5", true, 5},   {"-1", true, -1},
        {"", false, 0},    {"abc", false, 0},   {"2a", false, 0},  {"+-5", false, 0},
        {"--5", false, 0}, {"+", false, 0},     {"2 0", false, 0}, {"4294967316", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(CNewAddressCheck::ReadInteger(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
