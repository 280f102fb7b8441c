// SPDX-License-Identifier: GPL-3.0-or-later
#include "locodefinitionseditor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "newaddresscheck.h"

// "-5" was stored as -5, "99999" shown as "9999", "abc" silently became the step number. A km/h
// is a whole number from 0 to 999 now; anything else is no value at all, and the dialog says so.
TEST(LocoDefinitionsEditor, ParseSpeedTakesWholeNumbersFromZeroTo999Only) {
    const struct {
        const char* text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"45", 45},          {"0", 0},           {"999", 999},        {" 120 ", 120},
        {"007", 7},          {"1000", {}},       {"99999", {}},       {"-5", {}},
        {"+12", {}},         {"abc", {}},        {"45abc", {}},       {"", {}},
        {"   ", {}},         {"12.5", {}},       {"4 5", {}},         {"0x1F", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLocoDefinitionsEditor::ParseSpeed(c.text), c.expected) << c.text;
    }
}

// Seconds with a decimal comma as the dialog shows them, read back in either spelling; any
// other text is refused, so the operator is told instead of a time being guessed.
TEST(LocoDefinitionsEditor, MomentumSecondsFromZeroToSixtyWithOneDecimalOnly) {
    const struct {
        const char* text;
        std::optional<int32_t> tenths;
    } cases[] = {
        {"2,8", 28},  {"2.8", 28},  {"  3 ", 30},        {"0", 0},          {"", 0},
        {"   ", 0},   {"60", 600},  {"60,0", 600},       {"07", 70},        {"0,5", 5},
        {"60,1", {}}, {"61", {}},   {"100", {}},         {",5", {}},        {"2,", {}},
        {"2,85", {}}, {"-3", {}},   {"+4", {}},          {"1,5 s", {}},     {"abc", {}},
        {"2,8,1", {}}, {"2 8", {}}, {"99999999999", {}}, {"\xC2\xBD", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLocoDefinitionsEditor::ParseSeconds(c.text), c.tenths) << c.text;
    }
    const struct {
        int32_t tenths;
        const char* text;
    } shown[] = {{0, "0"}, {28, "2,8"}, {30, "3"}, {5, "0,5"}, {600, "60"}};
    for (const auto& c : shown) {
        EXPECT_EQ(CLocoDefinitionsEditor::FormatSeconds(c.tenths), c.text) << c.tenths;
        EXPECT_EQ(CLocoDefinitionsEditor::ParseSeconds(c.text), c.tenths) << c.text;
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
