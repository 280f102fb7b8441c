// SPDX-License-Identifier: GPL-3.0-or-later
// JSON clients on a station with 126 speeds, functions up to F28 and a track power switch.
#include <gtest/gtest.h>

#include <vector>

#include "jsonsessionfixture.h"

namespace {

using Messages = std::vector<QJsonObject>;

class JsonStationTest : public ::testing::Test, protected FineJsonWorld {
protected:
    RecordingJsonClient browser{hub};
    RecordingJsonClient script{hub};
};

QJsonObject DataOf(const QJsonObject& message) { return message["data"].toObject(); }

// The last message of a type among those given; empty when none.
QJsonObject LastOfType(const Messages& messages, const char* type) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if ((*it)["type"] == QLatin1String(type)) return *it;
    }
    return {};
}

// What the page needs to show the function keys and the power switch: the greeting says the
// station has them, and a panel lists its loco's functions with the roster's labels.
TEST_F(JsonStationTest, TheGreetingAndThePanelsTellWhatTheStationCarries) {
    browser.session.Greet();
    const QJsonObject hello = DataOf(browser.TakeGot().front());
    EXPECT_EQ(hello["highestFunction"], 28);
    EXPECT_EQ(hello["switchesPower"], true);
    EXPECT_EQ(hello["power"], 0);

    const QJsonArray functions =
        DataOf(browser.Ask(R"({"type":"panel","data":{"panel":1}})").back())["functions"].toArray();
    ASSERT_EQ(functions.size(), 29);
    EXPECT_EQ(functions[0], Json(R"({"number":0,"label":"Licht","momentary":false,"on":true})"));
    EXPECT_EQ(functions[1], Json(R"({"number":1,"label":"Sound","momentary":false,"on":false})"));
    EXPECT_EQ(functions[2], Json(R"({"number":2,"label":"Pfeife","momentary":true,"on":false})"));
    EXPECT_EQ(functions[28], Json(R"({"number":28,"label":"","momentary":false,"on":false})"));
    const QJsonObject empty = DataOf(browser.Ask(R"({"type":"panel","data":{"panel":2}})").back());
    EXPECT_FALSE(empty.contains("functions")) << "an empty panel has no loco to switch";

    // The roster in the shape throttle clients read: a momentary function does not lock.
    browser.Ask(R"({"type":"roster"})");
    const QJsonObject entry = QJsonDocument::fromJson(browser.sent.back()).array()[0].toObject();
    const QJsonArray keys = DataOf(entry)["functionKeys"].toArray();
    ASSERT_EQ(keys.size(), 29);
    EXPECT_EQ(keys[0].toObject()["label"], "Licht");
    EXPECT_EQ(keys[2], Json(R"({"name":"F2","label":"Pfeife","lockable":false,"icon":null,
                               "selectedIcon":null,"selected":false})"));
    EXPECT_EQ(keys[1].toObject()["lockable"], true);
}

// On DCC-EX the roster says which address is long, a throttle takes a four-digit one, and an
// isLongAddress that contradicts the address is refused whole.
TEST_F(JsonStationTest, LongAddressesOnDccEx) {
    desk->UseAddressRange(AddressRange::DccEx());
    doc->EditDefinition(1234)->Name = "V 200";
    ASSERT_EQ(doc->AppendDefined(1234), 1);
    browser.Ask(R"({"type":"roster"})");
    const QJsonArray roster = QJsonDocument::fromJson(browser.sent.back()).array();
    ASSERT_EQ(roster.size(), 4);
    EXPECT_EQ(DataOf(roster[0].toObject())["isLongAddress"], false);
    EXPECT_EQ(DataOf(roster[3].toObject())["address"], "1234");
    EXPECT_EQ(DataOf(roster[3].toObject())["isLongAddress"], true);

    const QJsonObject taken = browser
        .Ask(R"({"type":"throttle","data":{"name":"t","address":1234,"isLongAddress":true,
                 "speed":0.5}})")
        .back();
    EXPECT_EQ(DataOf(taken)["address"], 1234);
    EXPECT_EQ(family.Last(1).Address, 1234);
    EXPECT_EQ(family.Last(1).Speed, 63);

    const QJsonObject wrong =
        script.Ask(R"({"type":"throttle","data":{"name":"s","address":3,"isLongAddress":true}})")
            .back();
    EXPECT_EQ(wrong["type"], "error");
    EXPECT_EQ(DataOf(wrong)["message"],
              "\"isLongAddress\" ist true, aber 3 ist eine kurze Adresse (1 bis 127).");
    const QJsonObject beyond =
        script.Ask(R"({"type":"throttle","data":{"name":"s","address":10240}})").back();
    EXPECT_EQ(beyond["type"], "error");
}

// A throttle's speed is a fraction of the 126 and comes back as the speed set; F1..F28 switch
// and are reported to every client; a function beyond F28 is refused whole.
TEST_F(JsonStationTest, AThrottleSetsAnyFineSpeedAndTheFunctions) {
    ASSERT_EQ(script.Ask(R"({"type":"throttle","data":{"name":"s","address":3}})").size(), 1u);
    QJsonObject reply =
        browser.Ask(R"({"type":"throttle","data":{"name":"t","address":3,"speed":0.5,"F5":true}})")
            .back();
    EXPECT_EQ(family.Last(0).Speed, 63);
    EXPECT_EQ(family.Last(0).Functions, LocoState::LightFunction | 1u << 5);
    EXPECT_DOUBLE_EQ(DataOf(reply)["speed"].toDouble(), 0.5);
    EXPECT_EQ(DataOf(reply)["speedSteps"], 126);
    EXPECT_EQ(DataOf(reply)["step"], 7);
    EXPECT_EQ(DataOf(reply)["F5"], true);
    EXPECT_EQ(DataOf(reply)["F28"], false);

    // 21 of 126 lies between two of the desk's steps; it is what goes out and what is told.
    reply = browser.Ask(R"({"type":"throttle","data":{"name":"t","speed":0.16666666666666666}})")
                .back();
    EXPECT_EQ(family.Last(0).Speed, 21);
    EXPECT_DOUBLE_EQ(DataOf(reply)["speed"].toDouble(), 21.0 / 126);

    const QJsonObject heard = LastOfType(script.TakeGot(), "throttle");
    EXPECT_DOUBLE_EQ(DataOf(heard)["speed"].toDouble(), 21.0 / 126);
    EXPECT_EQ(DataOf(heard)["F5"], true);

    const std::size_t sent = family.states.size();
    const QJsonObject refused =
        browser.Ask(R"({"type":"throttle","id":9,"data":{"name":"t","F1":true,"F29":true}})")
            .back();
    EXPECT_EQ(ErrorCode(refused), 400);
    EXPECT_TRUE(DataOf(refused)["message"].toString().startsWith("\"F29\" gibt es hier nicht"));
    EXPECT_TRUE(DataOf(refused)["message"].toString().contains("F0 bis F28"));
    EXPECT_EQ(family.states.size(), sent) << "refused whole: F1 did not switch";
}

// The page's function keys: a panel post switches them; the station's own word on the loco
// reaches every client as a panel change.
TEST_F(JsonStationTest, APanelSwitchesFunctionsAndHearsTheStation) {
    browser.Ask(R"({"type":"panel","method":"post","data":{"panel":1,"F2":true}})");
    EXPECT_EQ(family.Last(0).Functions, LocoState::LightFunction | 1u << 2);
    browser.Ask(R"({"type":"panel","method":"post","data":{"panel":1,"F2":false,"F0":false}})");
    EXPECT_EQ(family.Last(0).Functions, 0u);
    script.TakeGot();

    StationSays(3, 21, 1, LocoState::LightFunction | 1u << 3);

    const QJsonObject panel = DataOf(LastOfType(script.TakeGot(), "panel"));
    EXPECT_EQ(panel["light"], true);
    EXPECT_EQ(panel["step"], 3);
    EXPECT_EQ(panel["functions"].toArray()[3].toObject()["on"], true);
}

// A panel's km/h is the one its display shows: a speed between two of the desk's steps lies
// between their values, not at the step above.
TEST_F(JsonStationTest, APanelsKmhLiesBetweenTheStepsAtAFineSpeed) {
    for (int step = 0; step < 15; ++step) doc->EditDefinition(3)->Kmh[step] = step * 10;
    const struct {
        int speed;
        int kmh;
    } cases[] = {{21, 23}, {27, 30}, {126, 140}, {0, 0}};
    for (const auto& c : cases) {
        StationSays(3, c.speed, 1, LocoState::LightFunction);
        const QJsonObject panel =
            DataOf(browser.Ask(R"({"type":"panel","data":{"panel":1}})").back());
        EXPECT_EQ(panel["kmh"], c.kmh) << c.speed;
    }
}

// Power: 2 on, 4 off, 0 unknown. A client's state asks the station; what the station then
// reports goes to every client.
TEST_F(JsonStationTest, PowerIsSwitchedAndTheStationsStateGoesToEveryClient) {
    EXPECT_EQ(DataOf(browser.Ask(R"({"type":"power","data":{"state":2}})").back())["state"], 0);
    EXPECT_EQ(family.power, std::vector<bool>{true});
    browser.TakeGot();
    script.TakeGot();
    desk->ApplyStationPower(TrackPower::On);
    for (RecordingJsonClient* client : {&browser, &script}) {
        const Messages got = client->TakeGot();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], Json(R"({"type":"power","data":{"name":"Movena","state":2,
                                   "default":true}})"));
    }
    browser.Ask(R"({"type":"power","method":"post","data":{"state":4}})");
    EXPECT_EQ(family.power, (std::vector<bool>{true, false}));
    EXPECT_EQ(DataOf(browser.Ask(R"({"type":"power"})").back())["state"], 2)
        << "a get without a state only asks";

    for (const char* text : {R"({"type":"power","method":"post","data":{"state":0}})",
                             R"({"type":"power","method":"post","data":{"state":3}})",
                             R"({"type":"power","method":"post"})"}) {
        EXPECT_EQ(ErrorCode(browser.Ask(text).back()), 400) << text;
    }
    EXPECT_EQ(family.power.size(), 2u);
}

}  // namespace
