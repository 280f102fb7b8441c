// SPDX-License-Identifier: GPL-3.0-or-later
// Network input on its way to the desk: what the coalescer merges, what it keeps in place, and
// what the phones' lines and the browsers' messages count as.
#include "inputcoalescer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "websocketinbox.h"
#include "withrottleinput.h"

namespace {

using Effect = InputCoalescer::Effect;

// Everything the coalescer carries out, in order, joined by " | ".
std::string CarriedOut(InputCoalescer& waiting) {
    std::string out;
    waiting.CarryOut(std::chrono::microseconds::max(), [&](InputCoalescer::Input& input) {
        out += (out.empty() ? "" : " | ") + input.text;
        return true;
    });
    return out;
}

struct PhoneCase {
    const char* name;
    std::vector<const char*> lines;
    const char* carriedOut;
};

// A phone's lines through the coalescer: the lines that reach its session, in order.
TEST(InputCoalescerTest, PhoneLinesKeepTheirOrderAndOnlyTheNewestSpeedOfALocoWaits) {
    const PhoneCase cases[] = {
        {"a sweep of one loco leaves its last speed",
         {"MTAS3<;>V10", "MTAS3<;>V20", "MTAS3<;>V126"},
         "MTAS3<;>V126"},
        {"a speed never moves before the direction sent ahead of it",
         {"MTAS3<;>V10", "MTAS3<;>R0", "MTAS3<;>V20", "MTAS3<;>V30"},
         "MTAS3<;>V10 | MTAS3<;>R0 | MTAS3<;>V30"},
        {"speed 0, X and I are stops: never replaced, nothing merges across them",
         {"MTAS3<;>V50", "MTAS3<;>V0", "MTAS3<;>V60", "MTAS3<;>X", "MTAS3<;>V70", "MTAS3<;>I",
          "MTAS3<;>V80", "MTAS3<;>V90"},
         "MTAS3<;>V50 | MTAS3<;>V0 | MTAS3<;>V60 | MTAS3<;>X | MTAS3<;>V70 | MTAS3<;>I | "
         "MTAS3<;>V90"},
        {"two locos swept at once each keep their newest speed",
         {"MTAS3<;>V10", "MTAL5<;>V10", "MTAS3<;>V20", "MTAL5<;>V30"},
         "MTAS3<;>V20 | MTAL5<;>V30"},
        {"another loco's stop does not hold a speed back",
         {"MTAS3<;>V10", "MTAL5<;>X", "MTAS3<;>V20"},
         "MTAS3<;>V20 | MTAL5<;>X"},
        {"a function's press and release stay between the speeds around them",
         {"MTAS3<;>V10", "MTAS3<;>F12", "MTAS3<;>V20", "MTAS3<;>F02", "MTAS3<;>V30"},
         "MTAS3<;>V10 | MTAS3<;>F12 | MTAS3<;>V20 | MTAS3<;>F02 | MTAS3<;>V30"},
        {"track power holds every speed after it",
         {"MTAS3<;>V10", "PPA0", "MTAS3<;>V20"},
         "MTAS3<;>V10 | PPA0 | MTAS3<;>V20"},
        {"a release of the loco is a stop",
         {"MTAS3<;>V10", "MT-S3<;>r", "MTAS3<;>V20"},
         "MTAS3<;>V10 | MT-S3<;>r | MTAS3<;>V20"},
        {"a line for all of a throttle's locos holds everything after it",
         {"MTAS3<;>V10", "MTA*<;>R1", "MTAS3<;>V20", "MTAS3<;>V30"},
         "MTAS3<;>V10 | MTA*<;>R1 | MTAS3<;>V30"},
        {"quit, a device id and an acquire by name hold everything after them",
         {"MTAS3<;>V10", "HUphone", "MTAS3<;>V20", "MT+L4<;>ELok 4", "MTAS3<;>V30", "Q",
          "MTAS3<;>V40"},
         "MTAS3<;>V10 | HUphone | MTAS3<;>V20 | MT+L4<;>ELok 4 | MTAS3<;>V30 | Q | "
         "MTAS3<;>V40"},
        {"the same loco on two throttles is not merged across them",
         {"MTAS3<;>V10", "MSAS3<;>V20", "MTAS3<;>V30"},
         "MTAS3<;>V10 | MSAS3<;>V20 | MTAS3<;>V30"},
        {"a throttle line not understood holds everything after it",
         {"MTAS3<;>V10", "MTAS3<;>V-1", "MTAS3<;>V20", "MTAS3<;>V30"},
         "MTAS3<;>V10 | MTAS3<;>V-1 | MTAS3<;>V30"},
        {"heartbeats and unknown lines hold nothing up",
         {"MTAS3<;>V10", "*", "garbage", "MTAS3<;>V20"},
         "MTAS3<;>V20 | * | garbage"},
        {"an acquire keeps its place before the speeds that follow it",
         {"MT+S3<;>S3", "MTAS3<;>V10", "MTAS3<;>V20"},
         "MT+S3<;>S3 | MTAS3<;>V20"},
    };
    for (const PhoneCase& c : cases) {
        InputCoalescer waiting;
        for (const char* line : c.lines) waiting.Put(WiThrottleInputOf(line));
        EXPECT_EQ(CarriedOut(waiting), c.carriedOut) << c.name;
        EXPECT_TRUE(waiting.Empty()) << c.name;
    }
}

// What is carried out is gone: a later speed does not merge into one already on its way.
TEST(InputCoalescerTest, ASpeedNeverMergesIntoOneAlreadyCarriedOut) {
    InputCoalescer waiting;
    waiting.Put(WiThrottleInputOf("MTAS3<;>V10"));
    EXPECT_EQ(CarriedOut(waiting), "MTAS3<;>V10");
    EXPECT_FALSE(waiting.Put(WiThrottleInputOf("MTAS3<;>V20")));
    EXPECT_TRUE(waiting.Put(WiThrottleInputOf("MTAS3<;>V30")));
    EXPECT_EQ(CarriedOut(waiting), "MTAS3<;>V30");
    EXPECT_EQ(waiting.Merged(), 1u);
}

// A budget of time ends the turn after the input under way; stopping ends it at once.
TEST(InputCoalescerTest, CarryingOutStopsAtTheBudgetOrWhenTheClientIsGone) {
    InputCoalescer waiting;
    for (int k = 1; k <= 5; ++k) {
        waiting.Put({Effect::Ordered, std::to_string(k), "T", "line " + std::to_string(k), {}});
    }
    int seen = 0;
    EXPECT_EQ(waiting.CarryOut(std::chrono::microseconds(0),
                               [&](InputCoalescer::Input&) { return ++seen > 0; }),
              1u);
    EXPECT_EQ(waiting.CarryOut(std::chrono::microseconds::max(),
                               [&](InputCoalescer::Input&) { return ++seen < 3; }),
              2u);
    EXPECT_EQ(waiting.Size(), 2u);
}

QByteArray Message(const char* type, const char* method, QJsonObject data, int id) {
    QJsonObject message{{"type", type}, {"method", method}, {"data", data}, {"id", id}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

struct JsonCase {
    const char* name;
    QByteArray message;
    Effect effect;
};

TEST(InputCoalescerTest, BrowserMessagesAreSpeedsStopsOrKeptInPlace) {
    const JsonCase cases[] = {
        {"a panel's step", Message("panel", "post", {{"panel", 2}, {"step", 5}}, 1), Effect::Speed},
        {"a panel's step 0", Message("panel", "post", {{"panel", 2}, {"step", 0}}, 2),
         Effect::Stop},
        {"a step with a direction", Message("panel", "post", {{"panel", 2}, {"step", 5},
                                                              {"forward", false}}, 3),
         Effect::Ordered},
        {"a throttle's speed", Message("throttle", "put", {{"name", "a"}, {"speed", 0.5}}, 4),
         Effect::Speed},
        {"a creeping speed is at least step 1",
         Message("throttle", "put", {{"name", "a"}, {"speed", 0.01}}, 5), Effect::Speed},
        {"an emergency stop", Message("throttle", "put", {{"throttle", "a"}, {"speed", -1}}, 5),
         Effect::Stop},
        {"a release", Message("throttle", "delete", {{"name", "a"}}, 6), Effect::Stop},
        {"an acquire with a speed",
         Message("throttle", "put", {{"name", "a"}, {"address", 3}, {"step", 4}}, 7),
         Effect::Ordered},
        {"a speed with a function key is not merged away",
         Message("throttle", "put", {{"name", "a"}, {"speed", 0.5}, {"F3", true}}, 7),
         Effect::Ordered},
        {"a panel's step with a function key",
         Message("panel", "post", {{"panel", 1}, {"step", 5}, {"F12", false}}, 7),
         Effect::Ordered},
        {"stop all", Message("stopAll", "post", {}, 8), Effect::Barrier},
        {"goodbye", Message("goodbye", "get", {}, 9), Effect::Barrier},
        {"not JSON", "{\"type\":", Effect::Ordered},
    };
    for (const JsonCase& c : cases) EXPECT_EQ(JsonInputOf(c.message).effect, c.effect) << c.name;
}

// A client's messages merge only into the one just before them: a panel and a throttle name may
// drive the same loco, so nothing passes another message.
TEST(InputCoalescerTest, BrowserSpeedsMergeOnlyIntoTheMessageJustBefore) {
    InputCoalescer waiting(true);
    waiting.Put(JsonInputOf(Message("panel", "post", {{"panel", 1}, {"step", 3}}, 1)));
    waiting.Put(JsonInputOf(Message("panel", "post", {{"panel", 1}, {"step", 4}}, 2)));
    waiting.Put(JsonInputOf(Message("throttle", "put", {{"name", "a"}, {"step", 0}}, 3)));
    waiting.Put(JsonInputOf(Message("panel", "post", {{"panel", 1}, {"step", 5}}, 4)));
    waiting.Put(JsonInputOf(Message("panel", "post", {{"panel", 2}, {"step", 6}}, 5)));
    ASSERT_EQ(waiting.Size(), 4u);
    const auto first = waiting.Take();
    ASSERT_EQ(first->replaced.size(), 1u);
    EXPECT_NE(first->text.find("\"step\":4"), std::string::npos) << first->text;

    // The replaced message is answered with its panel's state under its own id.
    const QJsonObject query = QJsonDocument::fromJson(
        JsonStateQuery(first->throttle, QByteArray::fromStdString(first->replaced[0]))).object();
    EXPECT_EQ(query.value("type").toString(), "panel");
    EXPECT_EQ(query.value("method").toString(), "get");
    EXPECT_EQ(query.value("data").toObject().value("panel").toInt(), 1);
    EXPECT_EQ(query.value("id").toInt(), 1);
}

}  // namespace
