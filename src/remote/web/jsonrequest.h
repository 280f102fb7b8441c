// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <map>
#include <optional>
#include <variant>

#include "addressrange.h"

// One message of a JSON client, read and checked: every field the handler acts on is of the
// right kind and within its range, so nothing after this point guesses. The shape is
// {"type": …, "method": …, "data": {…}, "id": …}; keys a message does not need are ignored, as
// clients of other servers may send them. A list may also be asked as {"type": "list", "list":
// <type>} or {"list": <type>}, the forms older clients use.
struct JsonRequest {
    enum class Kind { Hello, Ping, Goodbye, Roster, Power, Panel, Throttle, StopAll };
    enum class Method { Get, Post, Put, Delete, List };

    // The limits of the fields, shared with the replies and the page.
    static constexpr int FirstPanel = 1;  // panels count 1..8 in messages, as on the desk
    static constexpr int LastPanel = 8;
    static constexpr int MaxStep = 14;
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxRosterNameLength = 255;
    // The highest function any station has a key for here.
    static constexpr int HighestFunction = 28;
    // The one function a loco has here: the light.
    static constexpr const char* LightFunction = "F0";

    Kind Type = Kind::Ping;
    Method Verb = Method::Get;
    // Echoed in every reply to this message; undefined when the message had none.
    QJsonValue Id = QJsonValue(QJsonValue::Undefined);

    // panel: the panel, 0..7; -1 when the message names none.
    int Panel = -1;
    // panel post: the loco to pick; throttle: the loco to acquire.
    std::optional<int> Address;
    std::optional<int> Step;
    // throttle: speed as a fraction 0..1 of full speed (-1, the emergency stop, is
    // EmergencyStop instead).
    std::optional<double> Speed;
    // throttle "speed": -1, panel "stop": true. Step 0 at once, direction and light kept.
    bool EmergencyStop = false;
    std::optional<bool> Forward;
    // panel "light", throttle "F0".
    std::optional<bool> Light;
    // throttle: the client's name for it ("name" or "throttle").
    QString Name;
    // throttle "rosterEntry": the loco to acquire by its roster name.
    QString RosterName;
    bool Release = false;
    // "F1"…"F28" (a panel also "F0"): each function asked for, on or off; only where the station
    // carries functions.
    std::map<int, bool> Functions;
    // power post: the state asked for, PowerOn or PowerOff.
    std::optional<int> PowerState;

    // Nothing to change: a panel post without a field to act on.
    bool ChangesNothing() const {
        return !Address && !Step && !Speed && !EmergencyStop && !Forward && !Light && !Release &&
               Functions.empty();
    }
};

// The power states of the protocol.
namespace JsonPower {
inline constexpr int Unknown = 0;
inline constexpr int On = 2;
inline constexpr int Off = 4;
}  // namespace JsonPower

// What the station carries, as far as reading a message depends on it: its highest function
// (0: only the light) and whether it switches track power.
struct JsonStation {
    int HighestFunction = 0;
    bool SwitchesPower = false;
    // The loco addresses a message may name.
    AddressRange Addresses = AddressRange::Velmora();
};

// A message refused before it reached the desk: the code tells its kind, the text (German)
// what was wrong, and the id is the message's own so the client can match it.
struct JsonError {
    int Code = 400;
    QString Message;
    QJsonValue Id = QJsonValue(QJsonValue::Undefined);
};

// The codes of refusals, after the HTTP status each resembles.
namespace JsonCode {
inline constexpr int BadRequest = 400;  // not JSON, not an object, wrong kind, out of range
inline constexpr int NotFound = 404;    // unknown type, unknown throttle name, empty panel
inline constexpr int NotAllowed = 405;  // a method the type does not have
inline constexpr int Conflict = 409;    // the desk's rules refuse (loco driven elsewhere)
inline constexpr int Busy = 503;        // a dialog holds the desk
}  // namespace JsonCode

using JsonParse = std::variant<JsonRequest, JsonError>;

// Reads one text frame of a client. Never throws; anything it cannot take is a JsonError.
JsonParse ParseJsonRequest(const QByteArray& text, const JsonStation& station = {});
