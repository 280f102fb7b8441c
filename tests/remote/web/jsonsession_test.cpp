// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonsessionfixture.h"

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

TEST_F(JsonSessionTest, GreetingPingGoodbyeAndTheRoster) {
    browser.session.Greet();
    EXPECT_MESSAGES(browser.TakeGot(),
                    Json(R"({"type":"hello","data":{"program":"Movena","version":"1.0",
                            "panels":8,"maxStep":14,"busy":false}})"));
    EXPECT_MESSAGES(browser.Ask(R"({"type":"ping","id":9})"), Json(R"({"type":"pong","id":9})"));
    EXPECT_MESSAGES(
        browser.Ask(R"({"type":"roster","id":"r"})"),
        Json(R"({"type":"roster","method":"list","id":"r","data":[
          {"address":3,"name":"BR 218","image":null,"kmh":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]},
          {"address":7,"name":"V 100","image":"/roster/7/image",
           "kmh":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]},
          {"address":12,"name":"E 44","image":null,
           "kmh":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]}]})"));
    EXPECT_TRUE(browser.open);
    EXPECT_MESSAGES(browser.Ask(R"({"type":"goodbye","id":1})"),
                    Json(R"({"type":"goodbye","id":1})"));
    EXPECT_FALSE(browser.open);
    EXPECT_TRUE(script.got.empty());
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
              Json(R"({"type":"throttle","id":1,"data":{"name":"t1","address":7,"panel":2,
                             "speed":0,"step":0,"forward":true,"F0":true}})"));
    EXPECT_EQ(
        browser.Ask(R"({"type":"throttle","id":2,"data":{"name":"t1","speed":0.5,"F0":false}})")
            .back(),
        Json(R"({"type":"throttle","id":2,"data":{"name":"t1","address":7,"panel":2,
                 "speed":0.5,"step":7,"forward":true,"F0":false}})"));
    const std::size_t mark = serial.Packets().size();

    browser.TakeGot();
    desk->SetReverse(1);  // the R key on panel 2
    EXPECT_MESSAGES(browser.TakeGot(),
                    Json(R"({"type":"throttle","data":{"name":"t1","address":7,"panel":2,
                             "speed":0.5,"step":7,"forward":false,"F0":false}})"),
                    Json(R"({"type":"panel","data":{"panel":2,"address":7,"name":"V 100",
                             "step":7,"forward":false,"light":false,"kmh":7}})"));
    EXPECT_EQ(PacketsSince(mark), (std::vector<Packet>{LocoPacket(1, 7, 0x47)}));

    EXPECT_MESSAGES(
        browser.Ask(R"({"type":"throttle","id":3,"data":{"name":"t1","release":null}})"),
        Json(R"({"type":"throttle","id":3,"data":{"name":"t1","address":7,"release":true}})"));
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
              Json(R"({"type":"throttle","data":{"name":"s","address":3,"panel":1,
                       "speed":0.2857142857142857,"step":4,"forward":true,"F0":true}})"));

    browser.TakeGot();
    script.Ask(R"({"type":"throttle","data":{"name":"s","step":9}})");
    EXPECT_EQ(browser.got.back()["data"].toObject()["step"], 9);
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
