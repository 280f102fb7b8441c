// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonsessionfixture.h"
#include "remotespeed.h"

namespace {

using Messages = std::vector<QJsonObject>;

class JsonSessionTest : public ::testing::Test, protected JsonWorld {
protected:
    RecordingJsonClient browser{hub};
    RecordingJsonClient script{hub};
};

std::string Text(const Messages& messages) {
    std::string text;
    for (const QJsonObject& m : messages) {
        text += QJsonDocument(m).toJson(QJsonDocument::Compact).toStdString() + "\n";
    }
    return text;
}

#define EXPECT_MESSAGES(actual, ...) EXPECT_EQ(Text(actual), Text(Messages{__VA_ARGS__}))

// A field of a message's data.
QJsonValue DataOf(const QJsonObject& message, const char* key) {
    return message["data"].toObject()[QLatin1String(key)];
}

// A whole answer that is a list of messages (the roster), as the client gets it.
QJsonArray JsonList(const QByteArray& text) { return QJsonDocument::fromJson(text).array(); }

TEST_F(JsonSessionTest, GreetingPingGoodbyeAndPower) {
    hub.SetRailroad("Clubanlage");
    browser.session.Greet();
    EXPECT_MESSAGES(browser.TakeGot(),
                    Json(R"({"type":"hello","data":{"program":"Movena","version":"1.0",
                            "json":"5.0","heartbeat":13500,"railroad":"Clubanlage",
                            "panels":8,"maxStep":14,"busy":false}})"));
    EXPECT_MESSAGES(browser.Ask(R"({"type":"ping","id":9})"), Json(R"({"type":"pong","id":9})"));

    // The station has no power command: its state is unknown, and switching it is refused.
    EXPECT_MESSAGES(browser.Ask(R"({"type":"power","id":2})"),
                    Json(R"({"type":"power","id":2,"data":{"name":"Movena","state":0,
                             "default":true}})"));
    browser.Ask(R"({"type":"power","method":"list"})");
    EXPECT_EQ(JsonList(browser.sent.back()),
              QJsonDocument::fromJson(R"([{"type":"power","data":{"name":"Movena","state":0,
                                          "default":true}}])").array());
    const Messages refused = browser.Ask(R"({"type":"power","method":"post","id":3,
                                             "data":{"state":2}})");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(ErrorCode(refused[0]), 405);
    EXPECT_TRUE(refused[0]["data"].toObject()["message"].toString().contains("keinen Befehl"));
    EXPECT_TRUE(serial.written.empty());

    EXPECT_TRUE(browser.open);
    EXPECT_MESSAGES(browser.Ask(R"({"type":"goodbye","id":1})"),
                    Json(R"({"type":"goodbye","id":1})"));
    EXPECT_FALSE(browser.open);
    EXPECT_TRUE(script.got.empty());
}

// The roster in the shape throttle clients read, whichever of the three forms asks for it; each
// entry answers with the request's id. Our own extra, the km/h table, rides inside data.
TEST_F(JsonSessionTest, TheRosterAnswersAsRosterEntriesInEveryForm) {
    desk->ToggleLight(0);  // loco 3's light off on its panel
    const QByteArray expected = QJsonDocument::fromJson(R"([
      {"type":"rosterEntry","id":"r","data":{"name":"BR 218","address":"3","isLongAddress":false,
        "road":"","number":"","mfg":"","model":"","decoderModel":"","decoderFamily":"",
        "maxSpeedPct":100,"owner":"","dateModified":null,"comment":"","icon":null,"image":null,
        "functionKeys":[{"name":"F0","label":"Licht","lockable":true,"icon":null,
                         "selectedIcon":null,"selected":false}],
        "rosterGroups":[],"attributes":[],"kmh":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]}},
      {"type":"rosterEntry","id":"r","data":{"name":"V 100","address":"7","isLongAddress":false,
        "road":"","number":"","mfg":"","model":"","decoderModel":"","decoderFamily":"",
        "maxSpeedPct":100,"owner":"","dateModified":null,"comment":"","icon":null,
        "image":"/roster/7/image",
        "functionKeys":[{"name":"F0","label":"Licht","lockable":true,"icon":null,
                         "selectedIcon":null,"selected":false}],
        "rosterGroups":[],"attributes":[],"kmh":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]}},
      {"type":"rosterEntry","id":"r","data":{"name":"E 44","address":"12","isLongAddress":false,
        "road":"","number":"","mfg":"","model":"","decoderModel":"","decoderFamily":"",
        "maxSpeedPct":100,"owner":"","dateModified":null,"comment":"","icon":null,"image":null,
        "functionKeys":[{"name":"F0","label":"Licht","lockable":true,"icon":null,
                         "selectedIcon":null,"selected":false}],
        "rosterGroups":[],"attributes":[],"kmh":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]}}
    ])").toJson(QJsonDocument::Compact);
    for (const char* ask : {R"({"type":"roster","id":"r"})",
                            R"({"type":"roster","method":"list","id":"r"})",
                            R"({"type":"list","list":"roster","id":"r"})"}) {
        SCOPED_TRACE(ask);
        browser.sent.clear();
        browser.Ask(ask);
        ASSERT_EQ(browser.sent.size(), 1u);
        EXPECT_EQ(browser.sent[0], expected);
    }
    // A loco its panel drives with the light on says so.
    desk->ToggleLight(0);
    browser.sent.clear();
    browser.Ask(R"({"type":"roster"})");
    EXPECT_EQ(JsonList(browser.sent[0])[0].toObject()["data"].toObject()["functionKeys"]
                  .toArray()[0].toObject()["selected"],
              true);
    // Without a connection, as a plain HTTP request asks: the same answer.
    EXPECT_EQ(JsonSession::AnswerOnce(hub, R"({"type":"roster"})"), browser.sent[0]);
}

TEST_F(JsonSessionTest, PanelsAreListedAsTheDeskShowsThem) {
    doc->Slots[0].SpeedStep = 5;
    doc->Slots[2].Direction = 0;
    doc->Slots[2].Headlight = 0;
    const Messages list = browser.Ask(R"({"type":"panel","method":"list","id":1})");
    ASSERT_EQ(list.size(), 1u);
    const QJsonArray shown = list[0]["data"].toArray();
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown[0].toObject(),
              Json(R"({"panel":1,"address":3,"name":"BR 218","step":5,"forward":true,
                       "light":true,"kmh":5})"));
    EXPECT_EQ(shown[1].toObject(),
              Json(R"({"panel":2,"address":null,"name":"","step":0,"forward":true,
                       "light":true,"kmh":0})"));
    EXPECT_EQ(shown[2].toObject(),
              Json(R"({"panel":3,"address":15,"name":"Lok 15","step":0,"forward":false,
                       "light":false,"kmh":0})"));
    EXPECT_MESSAGES(browser.Ask(R"({"type":"panel","data":{"panel":1}})"),
                    Json(R"({"type":"panel","data":{"panel":1,"address":3,"name":"BR 218",
                            "step":5,"forward":true,"light":true,"kmh":5}})"));
}

// A panel driven from one client: the packet goes out, the asking client gets the panel back
// with its id, and every client hears the change.
TEST_F(JsonSessionTest, APanelChangeGoesOutAndEveryClientHearsIt) {
    const Messages replies = browser.Ask(
        R"({"type":"panel","method":"post","id":4,"data":{"panel":1,"step":6,"forward":false}})");

    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(0, 3, 0x50),
                                                      LocoPacket(0, 3, 0x56)}));
    const QJsonObject last = Json(R"({"type":"panel","data":{"panel":1,"address":3,
        "name":"BR 218","step":6,"forward":false,"light":true,"kmh":6}})");
    QJsonObject answer = last;
    answer["id"] = 4;
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back(), answer);
    EXPECT_EQ(script.got.back(), last);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 8}}));
}

// A desk key on the panel reaches every client; a refresh that changes nothing reaches none.
TEST_F(JsonSessionTest, DeskChangesReachEveryClientRefreshesDoNot) {
    desk->ToggleLight(0);
    const QJsonObject dark = Json(R"({"type":"panel","data":{"panel":1,"address":3,
        "name":"BR 218","step":0,"forward":true,"light":false,"kmh":0}})");
    EXPECT_MESSAGES(browser.TakeGot(), dark);
    EXPECT_MESSAGES(script.TakeGot(), dark);

    desk->SendLocoCommand(0, false);
    EXPECT_TRUE(browser.got.empty());
}

TEST_F(JsonSessionTest, PanelPicksFollowTheDeskRulesAndRefusalsSayWhy) {
    // Into the empty panel 2: the empty slot's stop, then the loco.
    EXPECT_EQ(
        browser.Ask(R"({"type":"panel","method":"post","id":1,"data":{"panel":2,"address":7}})")
            .back(),
        Json(R"({"type":"panel","id":1,"data":{"panel":2,"address":7,"name":"V 100","step":0,
                 "forward":true,"light":true,"kmh":0}})"));
    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(1, Empty, 0x70),
                                                      LocoPacket(1, 7, 0x70)}));
    const std::size_t mark = serial.Packets().size();

    // Loco 3 runs on panel 1: refused, nothing sent, nothing told.
    script.TakeGot();
    EXPECT_MESSAGES(
        browser.Ask(R"({"type":"panel","method":"post","id":2,"data":{"panel":2,"address":3}})"),
        Json(R"({"type":"error","id":2,"data":{"code":409,
                 "message":"Lok 3 fährt schon auf Regler 1."}})"));
    EXPECT_MESSAGES(
        browser.Ask(R"({"type":"panel","method":"post","id":3,"data":{"panel":4,"step":3}})"),
        Json(R"({"type":"error","id":3,"data":{"code":404,
                 "message":"Regler 4 fährt keine Lok."}})"));
    EXPECT_EQ(ErrorCode(
                  browser.Ask(R"({"type":"panel","method":"post","data":{"panel":2,"address":99}})")
                      .back()),
              409);
    EXPECT_EQ(serial.Packets().size(), mark);
    EXPECT_TRUE(script.got.empty());
    EXPECT_EQ(doc->Slots[1].Address, 7);
}

// While a dialog holds the desk nothing is driven: clients are told so, asked or not. Stop all
// still stops, as the desk's own key does.
TEST_F(JsonSessionTest, ABusyDeskRefusesAndTellsEveryClient) {
    sendEnabled = 0;
    hub.CatchUp();
    EXPECT_MESSAGES(script.TakeGot(), Json(R"({"type":"desk","data":{"busy":true}})"));
    browser.TakeGot();

    for (const char* ask :
         {R"({"type":"panel","method":"post","id":1,"data":{"panel":1,"step":3}})",
          R"({"type":"throttle","id":1,"data":{"name":"t","address":7}})"}) {
        SCOPED_TRACE(ask);
        const Messages replies = browser.Ask(ask);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(ErrorCode(replies[0]), 503);
        EXPECT_EQ(replies[0]["id"], 1);
    }
    EXPECT_TRUE(serial.written.empty());
    EXPECT_EQ(browser.Ask(R"({"type":"stopAll","id":2})").back(),
              Json(R"({"type":"stopAll","id":2,"data":{"stopped":2}})"));

    sendEnabled = 1;
    hub.CatchUp();
    EXPECT_MESSAGES(script.TakeGot(), Json(R"({"type":"desk","data":{"busy":false}})"));
}

// A named throttle takes a loco by address as the session core does, drives it as a fraction
// or a step, and hears what the desk does to it.
TEST_F(JsonSessionTest, ThrottlesAcquireDriveHearAndRelease) {
    EXPECT_EQ(browser.Ask(R"({"type":"throttle","id":1,"data":{"name":"t1","address":7}})").back(),
              Json(R"({"type":"throttle","id":1,"data":{"name":"t1","throttle":"t1","address":7,
                             "panel":2,"speed":0,"step":0,"speedSteps":14,"forward":true,
                             "F0":true}})"));
    EXPECT_EQ(
        browser.Ask(R"({"type":"throttle","id":2,"data":{"name":"t1","speed":0.5,"F0":false}})")
            .back(),
        Json(R"({"type":"throttle","id":2,"data":{"name":"t1","throttle":"t1","address":7,
                 "panel":2,"speed":0.5,"step":7,"speedSteps":14,"forward":true,"F0":false}})"));
    const std::size_t mark = serial.Packets().size();

    browser.TakeGot();
    desk->SetReverse(1);  // the R key on panel 2
    EXPECT_MESSAGES(browser.TakeGot(),
                    Json(R"({"type":"throttle","data":{"name":"t1","throttle":"t1","address":7,
                             "panel":2,"speed":0.5,"step":7,"speedSteps":14,"forward":false,
                             "F0":false}})"),
                    Json(R"({"type":"panel","data":{"panel":2,"address":7,"name":"V 100",
                             "step":7,"forward":false,"light":false,"kmh":7}})"));
    EXPECT_EQ(PacketsSince(mark), (std::vector<Packet>{LocoPacket(1, 7, 0x47)}));

    EXPECT_MESSAGES(
        browser.Ask(R"({"type":"throttle","id":3,"data":{"name":"t1","release":null}})"),
        Json(R"({"type":"throttle","id":3,"data":{"name":"t1","throttle":"t1","address":7,
                 "release":null}})"));
    EXPECT_EQ(
        ErrorCode(browser.Ask(R"({"type":"throttle","id":4,"data":{"name":"t1","step":2}})").back()),
        404);
    EXPECT_EQ(doc->Slots[1].Address, 7) << "released, the loco runs on in its panel";
}

// Two clients on one loco, one by panel and one by throttle: each hears the other.
TEST_F(JsonSessionTest, APanelClientAndAThrottleClientSeeEachOther) {
    ASSERT_EQ(script.Ask(R"({"type":"throttle","data":{"name":"s","address":3}})").size(), 1u);
    script.TakeGot();
    browser.Ask(R"({"type":"panel","method":"post","data":{"panel":1,"step":4}})");
    ASSERT_FALSE(script.got.empty());
    EXPECT_EQ(script.got.front(),
              Json(R"({"type":"throttle","data":{"name":"s","throttle":"s","address":3,"panel":1,
                       "speed":0.2857142857142857,"step":4,"speedSteps":14,"forward":true,
                       "F0":true}})"));

    browser.TakeGot();
    script.Ask(R"({"type":"throttle","data":{"name":"s","step":9}})");
    EXPECT_EQ(browser.got.back()["data"].toObject()["step"], 9);
}

// A client that names its throttle with "throttle": every answer and push carries both keys;
// speed -1 stops at once, direction and light kept; a message naming F5 applies nothing.
TEST_F(JsonSessionTest, AThrottleNamedByTheThrottleKeyDrivesStopsAndIsRefusedWhole) {
    const Messages taken = script.Ask(R"({"type":"throttle","data":{"throttle":"T1","address":3}})");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(DataOf(taken[0], "throttle"), "T1");
    EXPECT_EQ(DataOf(taken[0], "name"), "T1");

    std::size_t mark = serial.Packets().size();
    script.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":0.5,"forward":false}})");
    EXPECT_EQ(PacketsSince(mark), (std::vector<Packet>{LocoPacket(0, 3, 0x50),
                                                        LocoPacket(0, 3, 0x57)}));

    // Refused whole: neither the speed nor the light changes, and the error names F5.
    mark = serial.Packets().size();
    const Messages refused = script.Ask(
        R"({"type":"throttle","id":8,"data":{"throttle":"T1","speed":1.0,"F0":false,"F5":true}})");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(ErrorCode(refused[0]), 400);
    EXPECT_EQ(refused[0]["id"], 8);
    EXPECT_TRUE(DataOf(refused[0], "message").toString().startsWith("\"F5\""));
    EXPECT_EQ(serial.Packets().size(), mark);
    EXPECT_EQ(doc->Slots[0].Headlight, 1);

    // The emergency stop: step 0 at once, reverse and light kept; the push to another client
    // of the loco carries its own name under both keys.
    ASSERT_EQ(browser.Ask(R"({"type":"throttle","data":{"name":"b","address":3}})").size(), 1u);
    browser.TakeGot();
    const Messages stopped = script.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":-1}})");
    EXPECT_EQ(PacketsSince(mark), (std::vector<Packet>{LocoPacket(0, 3, 0x50)}));
    EXPECT_EQ(DataOf(stopped.back(), "step"), 0);
    EXPECT_EQ(DataOf(stopped.back(), "forward"), false);
    ASSERT_FALSE(browser.got.empty());
    EXPECT_EQ(DataOf(browser.got.front(), "throttle"), "b");
    EXPECT_EQ(DataOf(browser.got.front(), "step"), 0);

    EXPECT_EQ(script.Ask(R"({"type":"throttle","data":{"throttle":"T1","release":null}})")
                  .back()
                  .value("data")["throttle"],
              "T1");
}

// One rule for every remote throttle's speed: round(speed x 14), and never a stop for a speed
// above 0.
TEST(RemoteSpeed, AFractionIsTheNearestStepAndNeverAStopAboveZero) {
    const std::pair<double, int> rows[] = {{0.0, 0},    {0.001, 1}, {0.03, 1},  {1.0 / 14, 1},
                                           {0.1, 1},    {0.11, 2},  {0.5, 7},   {0.96, 13},
                                           {0.97, 14},  {1.0, 14},  {-1.0, 0}};
    for (const auto& [fraction, step] : rows) {
        EXPECT_EQ(RemoteSpeed::StepOfFraction(fraction), step) << fraction;
    }
    for (int step = 0; step <= 14; ++step) {
        EXPECT_EQ(RemoteSpeed::StepOfFraction(RemoteSpeed::FractionOfStep(step)), step);
    }
}

// Acquiring by roster name, as clients that show the roster do; a name not listed is refused.
TEST_F(JsonSessionTest, AThrottleTakesALocoByItsRosterName) {
    EXPECT_EQ(browser.Ask(R"({"type":"throttle","data":{"throttle":"T","rosterEntry":"E 44"}})")
                  .back()
                  .value("data")["address"],
              12);
    EXPECT_EQ(doc->Slots[1].Address, 12);
    EXPECT_EQ(ErrorCode(browser.Ask(R"({"type":"throttle","data":{"throttle":"U",
                                        "rosterEntry":"Krokodil"}})")
                            .back()),
              404);
}

// A client holds at most eight named throttles: a ninth name is refused until one is
// released, so a client that invents names cannot grow its session.
TEST_F(JsonSessionTest, AClientHoldsAtMostEightNamedThrottles) {
    for (int k = 0; k < 8; ++k) {
        const std::string ask =
            R"({"type":"throttle","data":{"throttle":"n)" + std::to_string(k) + R"(","address":3}})";
        ASSERT_EQ(browser.Ask(ask.c_str()).back()["type"], "throttle") << k;
    }
    EXPECT_EQ(ErrorCode(browser.Ask(R"({"type":"throttle","data":{"throttle":"n8","address":3}})")
                            .back()),
              409);
    browser.Ask(R"({"type":"throttle","data":{"throttle":"n0","release":null}})");
    EXPECT_EQ(browser.Ask(R"({"type":"throttle","data":{"throttle":"n8","address":3}})")
                  .back()["type"],
              "throttle");
}

// While a dialog holds the desk, a stop of a held loco goes out at once (a throttle's speed 0
// or -1, the page's stop of its panel); every other change stays refused.
TEST_F(JsonSessionTest, WhileBusyAStopOfAHeldLocoGoesOutAndNothingElse) {
    desk->SetSpeedStep(0, 9);
    desk->SetSpeedStep(2, 5);
    ASSERT_EQ(script.Ask(R"({"type":"throttle","data":{"throttle":"T1","address":3}})").size(), 1u);
    sendEnabled = 0;
    hub.CatchUp();
    serial.written.clear();

    EXPECT_EQ(ErrorCode(script.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":0.5}})")
                            .back()),
              503);
    EXPECT_EQ(ErrorCode(browser.Ask(R"({"type":"panel","method":"post","data":{"panel":1,
                                        "forward":false}})")
                            .back()),
              503);
    EXPECT_TRUE(serial.written.empty());

    script.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":-1}})");
    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(0, 3, 0x70)}));
    browser.Ask(R"({"type":"panel","method":"post","id":5,"data":{"panel":3,"stop":true}})");
    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(0, 3, 0x70),
                                                      LocoPacket(2, 15, 0x70)}));
    EXPECT_EQ(browser.got.back()["id"], 5);
    EXPECT_EQ(DataOf(browser.got.back(), "step"), 0);
}

TEST_F(JsonSessionTest, StopAllStopsEveryOccupiedPanelAndSaysHowMany) {
    desk->SetSpeedStep(0, 8);
    desk->SetSpeedStep(2, 3);
    browser.TakeGot();
    const std::size_t mark = serial.Packets().size();
    const Messages replies = script.Ask(R"({"type":"stopAll","id":"s"})");
    EXPECT_EQ(replies.back(), Json(R"({"type":"stopAll","id":"s","data":{"stopped":2}})"));
    EXPECT_EQ(PacketsSince(mark), (std::vector<Packet>{LocoPacket(0, 3, 0x70),
                                                        LocoPacket(2, 15, 0x70)}));
    EXPECT_EQ(browser.got.size(), 2u) << "both panels' stops reach every client";
}

}  // namespace
