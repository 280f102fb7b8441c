// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <string>

#include "jsonrequest.h"

namespace {

using Kind = JsonRequest::Kind;
using Method = JsonRequest::Method;

struct Refusal {
    const char* text;
    int code;
    // The id the error must carry, as compact JSON; empty: none.
    const char* id;
};

// Every message here is refused with the code given, and the error carries the message's id
// whenever the message was an object that had one.
const Refusal Refusals[] = {
    {"", 400, ""},
    {"not json", 400, ""},
    {"{\"type\": \"ping\"", 400, ""},
    {"[1, 2]", 400, ""},
    {"\"ping\"", 400, ""},
    {"{}", 400, ""},
    {"{\"type\": 7, \"id\": 1}", 400, "1"},
    {"{\"type\": \"teleport\", \"id\": \"a\"}", 404, "\"a\""},
    {"{\"type\": \"PING\"}", 404, ""},
    {"{\"type\": \"roster\", \"method\": \"post\", \"id\": 2}", 405, "2"},
    {"{\"type\": \"panel\", \"method\": \"delete\", \"id\": 2}", 405, "2"},
    {"{\"type\": \"throttle\", \"method\": \"list\", \"data\": {\"name\": \"t\"}}", 405, ""},
    {"{\"type\": \"panel\", \"method\": \"fetch\", \"id\": 3}", 400, "3"},
    {"{\"type\": \"panel\", \"method\": 1}", 400, ""},
    {"{\"type\": \"panel\", \"data\": [1], \"id\": {\"x\": 1}}", 400, "{\"x\":1}"},
    {"{\"type\": \"panel\", \"data\": {\"panel\": 0}, \"id\": 4}", 400, "4"},
    {"{\"type\": \"panel\", \"data\": {\"panel\": 9}, \"id\": 4}", 400, "4"},
    {"{\"type\": \"panel\", \"data\": {\"panel\": 2.5}}", 400, ""},
    {"{\"type\": \"panel\", \"data\": {\"panel\": \"2\"}}", 400, ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"step\": 3}, \"id\": 5}", 400, "5"},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2}, \"id\": 5}", 400, "5"},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2, \"step\": 15}}", 400, ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2, \"step\": -1}}", 400, ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2, \"step\": 1e300}}", 400,
     ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2, \"forward\": 1}}", 400,
     ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2, \"address\": 100}}",
     400, ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 2, \"address\": null}}",
     400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"address\": 3}, \"id\": 6}", 400, "6"},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"\", \"address\": 3}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": 12, \"address\": 3}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"speed\": 1.5}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"speed\": -0.1}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"speed\": \"fast\"}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"speed\": 0.5, \"step\": 3}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"F0\": \"on\"}}", 400, ""},
    {"{\"type\": \"stopAll\", \"method\": \"delete\"}", 405, ""},
    // Speeds: a fraction or -1 (the emergency stop), never both a speed and a step.
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"speed\": -0.5}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\", \"speed\": -1, \"step\": 0}}", 400,
     ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 1, \"stop\": true, "
     "\"step\": 2}}", 400, ""},
    {"{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 1, \"stop\": 1}}", 400,
     ""},
    // Either key names the throttle; two different names are a fault of the client.
    {"{\"type\": \"throttle\", \"data\": {\"name\": \"a\", \"throttle\": \"b\"}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"throttle\": 3, \"address\": 3}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"throttle\": \"t\", \"address\": 3, "
     "\"isLongAddress\": true}}", 400, ""},
    {"{\"type\": \"throttle\", \"data\": {\"throttle\": \"t\", \"rosterEntry\": 3}}", 400, ""},
    // The lists' older forms name a type that must exist and be listable.
    {"{\"type\": \"list\", \"id\": 7}", 400, "7"},
    {"{\"list\": 5}", 400, ""},
    {"{\"type\": \"list\", \"list\": \"teleport\"}", 404, ""},
    {"{\"list\": \"throttle\", \"id\": 8}", 405, "8"},
    {"{\"type\": \"power\", \"method\": \"delete\"}", 405, ""},
    {"{\"type\": \"roster\", \"data\": {\"method\": \"post\"}}", 405, ""},
};

TEST(JsonRequest, BadMessagesAreRefusedWithTheirCodeAndId) {
    for (const Refusal& row : Refusals) {
        SCOPED_TRACE(row.text);
        const JsonParse parsed = ParseJsonRequest(QByteArray(row.text));
        const JsonError* error = std::get_if<JsonError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Code, row.code);
        EXPECT_FALSE(error->Message.isEmpty());
        if (row.id[0] == '\0') {
            EXPECT_TRUE(error->Id.isUndefined());
        } else {
            const QJsonDocument wrapped = QJsonDocument::fromJson("[" + QByteArray(row.id) + "]");
            EXPECT_EQ(error->Id, wrapped.array().at(0));
        }
    }
}

JsonRequest Parsed(const char* text) {
    const JsonParse parsed = ParseJsonRequest(QByteArray(text));
    if (const JsonError* error = std::get_if<JsonError>(&parsed)) {
        ADD_FAILURE() << text << ": " << error->Message.toStdString();
        return {};
    }
    return std::get<JsonRequest>(parsed);
}

TEST(JsonRequest, TypesTakeTheirDefaultMethodAndKeepTheId) {
    struct Row {
        const char* text;
        Kind type;
        Method verb;
    };
    const Row rows[] = {
        {"{\"type\": \"ping\", \"id\": 1}", Kind::Ping, Method::Get},
        {"{\"type\": \"hello\", \"method\": \"post\"}", Kind::Hello, Method::Post},
        {"{\"type\": \"version\"}", Kind::Hello, Method::Get},
        {"{\"type\": \"goodbye\"}", Kind::Goodbye, Method::Get},
        {"{\"type\": \"roster\"}", Kind::Roster, Method::Get},
        {"{\"type\": \"roster\", \"method\": \"list\"}", Kind::Roster, Method::List},
        {"{\"type\": \"roster\", \"data\": {\"method\": \"list\"}}", Kind::Roster, Method::List},
        {"{\"type\": \"list\", \"list\": \"roster\"}", Kind::Roster, Method::List},
        {"{\"list\": \"roster\"}", Kind::Roster, Method::List},
        {"{\"type\": \"list\", \"list\": \"panel\", \"method\": \"post\"}", Kind::Panel,
         Method::List},
        {"{\"type\": \"power\"}", Kind::Power, Method::Get},
        {"{\"type\": \"power\", \"method\": \"list\"}", Kind::Power, Method::List},
        {"{\"type\": \"panel\", \"data\": null}", Kind::Panel, Method::Get},
        {"{\"type\": \"throttle\", \"data\": {\"name\": \"t\"}}", Kind::Throttle, Method::Post},
        {"{\"type\": \"stopAll\"}", Kind::StopAll, Method::Post},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const JsonRequest request = Parsed(row.text);
        EXPECT_EQ(request.Type, row.type);
        EXPECT_EQ(request.Verb, row.verb);
    }
    EXPECT_EQ(Parsed("{\"type\": \"ping\", \"id\": 17}").Id, QJsonValue(17));
    EXPECT_EQ(Parsed("{\"type\": \"ping\", \"id\": \"x\"}").Id, QJsonValue("x"));
    EXPECT_TRUE(Parsed("{\"type\": \"ping\"}").Id.isUndefined());
}

TEST(JsonRequest, FieldsAreReadWithPanelsCountedFromOneAndUnknownKeysIgnored) {
    const JsonRequest panel = Parsed(
        "{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 8, \"address\": 99, "
        "\"step\": 14, \"forward\": false, \"light\": true, \"colour\": \"red\"}}");
    EXPECT_EQ(panel.Panel, 7);
    EXPECT_EQ(panel.Address, 99);
    EXPECT_EQ(panel.Step, 14);
    EXPECT_EQ(panel.Forward, false);
    EXPECT_EQ(panel.Light, true);

    const JsonRequest get = Parsed("{\"type\": \"panel\", \"data\": {\"panel\": 1, \"step\": 3}}");
    EXPECT_EQ(get.Panel, 0);
    EXPECT_FALSE(get.Step) << "a get changes nothing, so it reads no change";

    const JsonRequest throttle = Parsed(
        "{\"type\": \"throttle\", \"data\": {\"name\": \"t1\", \"address\": 3, \"speed\": 0.5, "
        "\"F0\": false, \"forward\": true}}");
    EXPECT_EQ(throttle.Name, "t1");
    EXPECT_EQ(throttle.Address, 3);
    EXPECT_EQ(throttle.Speed, 0.5);
    EXPECT_EQ(throttle.Light, false);
    EXPECT_EQ(throttle.Forward, true);
    EXPECT_FALSE(throttle.Release);

    EXPECT_TRUE(Parsed("{\"type\": \"throttle\", \"data\": {\"name\": \"t1\", \"release\": null}}")
                    .Release);
    EXPECT_TRUE(
        Parsed("{\"type\": \"throttle\", \"method\": \"delete\", \"data\": {\"name\": \"t1\"}}")
            .Release);
    EXPECT_EQ(Parsed("{\"type\": \"panel\", \"method\": \"put\", \"data\": {\"panel\": 2, "
                     "\"step\": 7.0}}")
                  .Step,
              7);
}

// The throttle messages of clients that name a throttle with "throttle", ask for the
// emergency stop as speed -1 and acquire by roster name.
TEST(JsonRequest, ThrottleKeysOfEveryClientGeneration) {
    const JsonRequest current = Parsed(
        "{\"type\": \"throttle\", \"data\": {\"throttle\": \"T1\", \"address\": 3, "
        "\"isLongAddress\": false, \"prefix\": \"D\"}}");
    EXPECT_EQ(current.Name, "T1");
    EXPECT_EQ(current.Address, 3);
    EXPECT_EQ(Parsed("{\"type\": \"throttle\", \"data\": {\"name\": \"T1\", \"throttle\": "
                     "\"T1\"}}")
                  .Name,
              "T1");

    const JsonRequest stop =
        Parsed("{\"type\": \"throttle\", \"data\": {\"throttle\": \"T1\", \"speed\": -1}}");
    EXPECT_TRUE(stop.EmergencyStop);
    EXPECT_FALSE(stop.Speed) << "the emergency stop is no speed";
    EXPECT_EQ(Parsed("{\"type\": \"throttle\", \"data\": {\"throttle\": \"T1\", \"speed\": 0}}")
                  .Speed,
              0.0);
    EXPECT_TRUE(Parsed("{\"type\": \"panel\", \"method\": \"post\", \"data\": {\"panel\": 1, "
                       "\"stop\": true}}")
                    .EmergencyStop);
    EXPECT_EQ(Parsed("{\"type\": \"throttle\", \"data\": {\"throttle\": \"T1\", "
                     "\"rosterEntry\": \"V 100\"}}")
                  .RosterName,
              "V 100");
}

// A loco has one function here, the light (F0). A message that names any other is refused
// whole and the refusal names the function, so a client never takes it as switched.
TEST(JsonRequest, FunctionsOtherThanTheLightAreRefusedByName) {
    struct Row {
        const char* text;
        const char* named;
    };
    const Row rows[] = {
        {"{\"type\": \"throttle\", \"data\": {\"throttle\": \"T1\", \"F5\": true}}", "F5"},
        {"{\"type\": \"throttle\", \"data\": {\"name\": \"T1\", \"F28\": false}}", "F28"},
        {"{\"type\": \"throttle\", \"id\": 4, \"data\": {\"throttle\": \"T1\", \"F0\": true, "
         "\"speed\": 0.5, \"F1\": true}}",
         "F1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const JsonParse parsed = ParseJsonRequest(QByteArray(row.text));
        const JsonError* error = std::get_if<JsonError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Code, 400);
        EXPECT_TRUE(error->Message.startsWith(QString("\"%1\" gibt es hier nicht").arg(row.named)))
            << error->Message.toStdString();
        EXPECT_TRUE(error->Message.contains("Nichts wurde geändert"));
    }
    const JsonParse two = ParseJsonRequest(
        R"({"type":"throttle","data":{"throttle":"T1","F3":true,"F12":true}})");
    ASSERT_TRUE(std::holds_alternative<JsonError>(two));
    EXPECT_TRUE(std::get<JsonError>(two).Message.contains("F3")) << "every one is named";
    EXPECT_TRUE(std::get<JsonError>(two).Message.contains("F12"));
}

}  // namespace
