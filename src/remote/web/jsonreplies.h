// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <vector>

#include "jsonrequest.h"
#include "webpanelstate.h"

// A throttle of a JSON client: its name, the loco it holds and how that runs.
struct WebThrottleState {
    QString Name;
    int Address = 0;
    int Panel = 0;  // 0..7
    int Step = 0;
    bool Forward = true;
    bool Light = true;
    // The speed in the station's range 0..TopSpeed (the step where it has 14).
    int Speed = 0;
    int TopSpeed = JsonRequest::MaxStep;
    // F1..F<HighestFunction>, bit n for Fn; none where the station has the light alone.
    uint32_t Functions = 0;
    int HighestFunction = 0;
};

// What the greeting tells of the station where it carries more than the light: its highest
// function and whether it switches track power. Nothing is told of a station that has neither.
struct WebStation {
    int HighestFunction = 0;
    bool SwitchesPower = false;
    int PowerState = 0;  // JsonPower
};

// The messages the server sends, each one compact JSON text. An id that is undefined is left
// out; any other id is sent back as the client gave it. A list of objects of one type goes out
// as a JSON array of messages, each with its type, its data and the id.
namespace JsonReply {

// The version of the JSON protocol these messages follow, as the greeting tells it.
inline constexpr const char* ProtocolVersion = "5.0";
// The name this desk gives its command station where the protocol asks for one.
inline constexpr const char* StationName = "Movena";
// The power state told of a station that has no power command and reports none.
inline constexpr int PowerUnknown = JsonPower::Unknown;

// version: this program's; railroad: the layout's name.
QByteArray Hello(const QString& version, const QString& railroad, bool busy,
                 const WebStation& station = {});
QByteArray Pong(const QJsonValue& id);
QByteArray Goodbye(const QJsonValue& id);
QByteArray Error(const JsonError& error);
QByteArray Error(int code, const QString& message, const QJsonValue& id);
// The roster as rosterEntry messages; pictures are named by their path on this server.
QByteArray Roster(const std::vector<WebRosterLoco>& roster, const QJsonValue& id);
// The station's power (a JsonPower state); as a list, an array of its one entry.
QByteArray Power(int state, const QJsonValue& id, bool asList);
QByteArray Panel(const WebPanelState& panel, const QJsonValue& id);
QByteArray PanelList(const std::vector<WebPanelState>& panels, const QJsonValue& id);
QByteArray Throttle(const WebThrottleState& throttle, const QJsonValue& id);
QByteArray ThrottleReleased(const QString& name, int address, const QJsonValue& id);
QByteArray StopAll(int stopped, const QJsonValue& id);
// Whether a dialog holds the desk, sent to every client when it changes.
QByteArray Desk(bool busy);

// The path of a loco's picture on this server.
QString PicturePath(int address);

}  // namespace JsonReply
