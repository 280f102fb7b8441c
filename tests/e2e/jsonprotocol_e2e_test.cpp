// SPDX-License-Identifier: GPL-3.0-or-later
// A throttle client written from the published JSON protocol, against the real program and the
// real simulator: what such a client sends, in its order, and what must reach the wire.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <string>
#include <vector>

#include "headlessbrowser.h"
#include "webdesk.h"

namespace {

// A client on the desk's JSON WebSocket that keeps every message it got.
class JsonProtocolClient {
public:
    explicit JsonProtocolClient(const QString& url) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            got_.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        url_ = url;
    }
    // Connects, trying again until the desk's server is up.
    bool Open(int timeoutMs) {
        return WaitUntil(
            [&] {
                if (socket_.state() == QAbstractSocket::UnconnectedState) socket_.open(QUrl(url_));
                return socket_.state() == QAbstractSocket::ConnectedState;
            },
            timeoutMs);
    }
    // Sends a message and waits for the next message of that type; an empty object if none
    // came within 5 s.
    QJsonObject Ask(const char* text, const char* answerType) {
        const std::size_t mark = got_.size();
        socket_.sendTextMessage(QString::fromUtf8(text));
        QJsonObject answer;
        WaitUntil(
            [&] {
                for (std::size_t k = mark; k < got_.size(); ++k) {
                    if (got_[k]["type"] == answerType) {
                        answer = got_[k];
                        return true;
                    }
                }
                return false;
            },
            5000);
        return answer;
    }
    // The first message of that type whose data holds the given value; an empty object if
    // none came within the time.
    QJsonObject First(const char* type, int timeoutMs, const char* key = nullptr,
                      const QJsonValue& value = {}) {
        QJsonObject found;
        WaitUntil(
            [&] {
                for (const QJsonObject& message : got_) {
                    if (message["type"] == type &&
                        (key == nullptr ||
                         message["data"].toObject()[QLatin1String(key)] == value)) {
                        found = message;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    void Close() { socket_.close(); }
    // Everything got so far, one message a line, for a failure's message.
    std::string Transcript() const {
        std::string text;
        for (const QJsonObject& message : got_) {
            text += QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString() + "\n";
        }
        return text;
    }

private:
    QWebSocket socket_;
    QString url_;
    std::vector<QJsonObject> got_;
};

QJsonObject DataOf(const QJsonObject& message) { return message["data"].toObject(); }

// The conversation of a current throttle client: hello read, loco 3 taken by "throttle", speed
// 0.5 is step 7 on the wire, then forward, F0, the emergency stop (-1: step 0, direction and
// light kept), F5 refused with an error naming it and nothing sent, release.
TEST(JsonProtocol, AThrottleClientDrivesLocoThreeAsThePublishedProtocolHasIt) {
    WebDesk desk([](const DeskRun&) { return std::string("300 key 1"); });
    JsonProtocolClient client(desk.JsonUrl());
    ASSERT_TRUE(client.Open(20000));

    const QJsonObject hello = DataOf(client.First("hello", 5000));
    EXPECT_EQ(hello["json"], "5.0");
    EXPECT_EQ(hello["heartbeat"], 13500);
    EXPECT_EQ(hello["railroad"], "Movena");

    const QJsonObject taken = DataOf(
        client.Ask(R"({"type":"throttle","data":{"throttle":"T1","address":3}})", "throttle"));
    EXPECT_EQ(taken["throttle"], "T1");
    EXPECT_EQ(taken["name"], "T1");
    EXPECT_EQ(taken["address"], 3);

    // Loco 3 on panel 1 (slot 0) runs forward with its light on: 0x70 plus the step.
    double from = desk.SimulatorNowMs();
    const QJsonObject half = DataOf(
        client.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":0.5}})", "throttle"));
    EXPECT_EQ(half["speed"], 0.5);
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x77), from); }, 3000));

    from = desk.SimulatorNowMs();
    client.Ask(R"({"type":"throttle","data":{"throttle":"T1","forward":false}})", "throttle");
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x57), from); }, 3000));
    from = desk.SimulatorNowMs();
    client.Ask(R"({"type":"throttle","data":{"throttle":"T1","F0":false}})", "throttle");
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x47), from); }, 3000));

    from = desk.SimulatorNowMs();
    const QJsonObject stopped = DataOf(
        client.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":-1}})", "throttle"));
    EXPECT_EQ(stopped["speed"], 0.0);
    EXPECT_EQ(stopped["forward"], false);
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x40), from); }, 3000));

    from = desk.SimulatorNowMs();
    const QJsonObject refused = DataOf(client.Ask(
        R"({"type":"throttle","id":5,"data":{"throttle":"T1","speed":1.0,"F5":true}})", "error"));
    EXPECT_EQ(refused["code"], 400);
    EXPECT_TRUE(refused["message"].toString().contains("F5"))
        << refused["message"].toString().toStdString();

    const QJsonObject released = DataOf(
        client.Ask(R"({"type":"throttle","data":{"throttle":"T1","release":null}})", "throttle"));
    EXPECT_TRUE(released.contains("release"));
    EXPECT_EQ(released["throttle"], "T1");
    EXPECT_EQ(client.Ask(R"({"type":"ping"})", "pong")["type"], "pong");
    // The refused message sent nothing: the wire carried only refreshes of the stop since.
    for (const ReceivedPacket& packet : desk.run.ReceivedPackets(from)) {
        if (packet.bytes.size() > 5 && packet.bytes[4] == 3) {
            EXPECT_EQ(packet.bytes[5], 0x40u);
        }
    }
    client.Close();
    EXPECT_EQ(desk.run.TerminateDesk(), 0);
}

// With the definitions dialog holding the desk, a client's speed 0 for its loco reaches the wire
// within 0.3 s, and a speed above 0 is refused as "Pult belegt".
TEST(JsonProtocol, ADialogHoldingTheDeskLetsAStopOfAHeldLocoThrough) {
    WebDesk desk([](const DeskRun& run) {
        return "300 key 1;600 key Up;700 key Up;800 key Up;9000 stamp " + run.StampPath().string() +
               ";9000 command 32777;40000 key Escape";
    });
    JsonProtocolClient client(desk.JsonUrl());
    ASSERT_TRUE(client.Open(20000));
    ASSERT_EQ(client.Ask(R"({"type":"throttle","data":{"throttle":"T1","address":3}})", "throttle")
                  ["type"],
              "throttle");
    ASSERT_FALSE(client.First("desk", 20000, "busy", true).isEmpty())
        << "the dialog never took the desk\n" << client.Transcript();

    const QJsonObject busy = DataOf(
        client.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":0.9}})", "error"));
    EXPECT_EQ(busy["code"], 503) << client.Transcript();
    EXPECT_TRUE(busy["message"].toString().contains("belegt"));

    const double from = desk.SimulatorNowMs();
    client.Ask(R"({"type":"throttle","data":{"throttle":"T1","speed":0}})", "throttle");
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x70), from); }, 3000));
    const std::vector<ReceivedPacket> after = desk.run.ReceivedPackets(from);
    double stoppedAt = -1;
    for (const ReceivedPacket& packet : after) {
        if (packet.bytes == LocoCommand(0, 3, 0x70)) {
            stoppedAt = packet.lastMs;
            break;
        }
    }
    ASSERT_GE(stoppedAt, 0);
    RecordProperty("busy_stop_to_wire_ms", std::to_string(stoppedAt - from));
    EXPECT_LT(stoppedAt - from, 300.0);
    client.Close();
    EXPECT_EQ(desk.run.TerminateDesk(), 0);
}

}  // namespace
