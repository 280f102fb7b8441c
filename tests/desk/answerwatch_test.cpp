// SPDX-License-Identifier: GPL-3.0-or-later
#include "answerwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WatchCase {
    const char* name;
    std::vector<std::string> texts;  // the desk's texts in order
    bool silent;                     // after the last one
    std::string shown;               // what the pane shows for the last one
};

void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.name; }

class AnswerWatchCases : public ::testing::TestWithParam<WatchCase> {};

TEST_P(AnswerWatchCases, NamesASilentStation) {
    const WatchCase& c = GetParam();
    AnswerWatch watch;
    for (const std::string& text : c.texts) watch.Observe(text);
    EXPECT_EQ(watch.Silent(), c.silent);
    EXPECT_EQ(watch.Shown(c.texts.back()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerWatchCases,
    ::testing::Values(
        WatchCase{"OneLostAnswerIsAHiccup", {"OK", "Fehler"}, false, "Fehler"},
        WatchCase{"TwoInARowStillAreNot", {"Fehler", "Fehler"}, false, "Fehler"},
        WatchCase{"ThreeInARowAre",
                  {"Fehler", "Fehler", "Fehler"},
                  true,
                  "Zentrale antwortet nicht"},
        WatchCase{"AConfirmationEndsTheSilence",
                  {"Fehler", "Fehler", "Fehler", "Fehler", "OK"},
                  false,
                  "OK"},
        WatchCase{"FailuresSplitByAConfirmationDoNotAddUp",
                  {"Fehler", "Fehler", "OK", "Fehler", "Fehler"},
                  false,
                  "Fehler"},
        // A gone device is named as such; the count starts afresh behind it.
        WatchCase{"TheDeviceGoneIsItsOwnText",
                  {"Fehler", "Fehler", "Fehler", "Getrennt"},
                  false,
                  "Getrennt"},
        WatchCase{"ALongSilenceStaysSilent",
                  std::vector<std::string>(1000, "Fehler"),
                  true,
                  "Zentrale antwortet nicht"}));

}  // namespace
