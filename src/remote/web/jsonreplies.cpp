// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "remotespeed.h"
#include "webheartbeat.h"

namespace {

QByteArray Message(const char* type, const QJsonValue& data, const QJsonValue& id,
                   const char* method = nullptr) {
    QJsonObject message{{"type", QLatin1String(type)}};
    if (method != nullptr) message.insert("method", QLatin1String(method));
    if (!data.isUndefined()) message.insert("data", data);
    if (!id.isUndefined()) message.insert("id", id);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QJsonObject PanelObject(const WebPanelState& panel) {
    QJsonObject object{
        {"panel", panel.Panel + JsonRequest::FirstPanel},
        {"address", panel.Address == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(panel.Address)},
        {"name", QString::fromStdString(panel.Name)},
        {"step", panel.Step},
        {"forward", panel.Forward},
        {"light", panel.Light},
        {"kmh", panel.Kmh},
    };
    if (!panel.Functions.empty()) {
        QJsonArray functions;
        for (const WebFunction& function : panel.Functions) {
            functions.append(QJsonObject{{"number", function.Number},
                                         {"label", QString::fromStdString(function.Label)},
                                         {"momentary", function.Momentary},
                                         {"on", function.On}});
        }
        object.insert("functions", functions);
    }
    return object;
}

// One entry of a list: a message of its own, with the id of the request it answers.
QJsonObject ListEntry(const char* type, const QJsonObject& data, const QJsonValue& id) {
    QJsonObject entry{{"type", QLatin1String(type)}, {"data", data}};
    if (!id.isUndefined()) entry.insert("id", id);
    return entry;
}

QByteArray List(const QJsonArray& entries) {
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

// A roster entry in the shape throttle clients know; what this roster has no field for is
// empty. Our own extra: the km/h of each step.
QJsonObject RosterEntryData(const WebRosterLoco& loco) {
    QJsonArray kmh;
    for (int value : loco.Kmh) kmh.append(value);
    const QJsonValue none(QJsonValue::Null);
    const QJsonObject light{{"name", QLatin1String(JsonRequest::LightFunction)},
                            {"label", QStringLiteral("Licht")},
                            {"lockable", true},
                            {"icon", none},
                            {"selectedIcon", none},
                            {"selected", loco.Light}};
    QJsonArray functionKeys{light};
    // A momentary function is the one that does not lock.
    for (const WebFunction& function : loco.Functions) {
        functionKeys.append(QJsonObject{{"name", QString("F%1").arg(function.Number)},
                                        {"label", QString::fromStdString(function.Label)},
                                        {"lockable", !function.Momentary},
                                        {"icon", none},
                                        {"selectedIcon", none},
                                        {"selected", function.On}});
    }
    return QJsonObject{
        {"name", QString::fromStdString(loco.Name)},
        {"address", QString::number(loco.Address)},
        {"isLongAddress", loco.IsLong},
        {"road", ""},
        {"number", ""},
        {"mfg", ""},
        {"model", ""},
        {"decoderModel", ""},
        {"decoderFamily", ""},
        {"maxSpeedPct", 100},
        {"owner", ""},
        {"dateModified", none},
        {"comment", ""},
        {"icon", none},
        {"image", loco.HasPicture ? QJsonValue(JsonReply::PicturePath(loco.Address)) : none},
        {"functionKeys", functionKeys},
        {"rosterGroups", QJsonArray{}},
        {"attributes", QJsonArray{}},
        {"kmh", kmh},
    };
}

}  // namespace

namespace JsonReply {

QByteArray Hello(const QString& version, const QString& railroad, bool busy,
                 const WebStation& station) {
    QJsonObject data{{"program", "Movena"},
                           {"version", version},
                           {"json", QLatin1String(ProtocolVersion)},
                           {"heartbeat", WebHeartbeat::AnnouncedMs},
                           {"railroad", railroad},
                           {"panels", JsonRequest::LastPanel},
                           {"maxStep", JsonRequest::MaxStep},
                           {"busy", busy}};
    if (station.HighestFunction > 0) data.insert("highestFunction", station.HighestFunction);
    if (station.SwitchesPower) {
        data.insert("switchesPower", true);
        data.insert("power", station.PowerState);
    }
    return Message("hello", data, QJsonValue::Undefined);
}

QByteArray Pong(const QJsonValue& id) { return Message("pong", QJsonValue::Undefined, id); }

QByteArray Goodbye(const QJsonValue& id) {
    return Message("goodbye", QJsonValue::Undefined, id);
}

QByteArray Error(const JsonError& error) { return Error(error.Code, error.Message, error.Id); }

QByteArray Error(int code, const QString& message, const QJsonValue& id) {
    return Message("error", QJsonObject{{"code", code}, {"message", message}}, id);
}

QByteArray Roster(const std::vector<WebRosterLoco>& roster, const QJsonValue& id) {
    QJsonArray entries;
    for (const WebRosterLoco& loco : roster) {
        entries.append(ListEntry("rosterEntry", RosterEntryData(loco), id));
    }
    return List(entries);
}

QByteArray Power(int state, const QJsonValue& id, bool asList) {
    const QJsonObject data{{"name", QLatin1String(StationName)},
                           {"state", state},
                           {"default", true}};
    if (asList) return List(QJsonArray{ListEntry("power", data, id)});
    return Message("power", data, id);
}

QByteArray Panel(const WebPanelState& panel, const QJsonValue& id) {
    return Message("panel", PanelObject(panel), id);
}

QByteArray PanelList(const std::vector<WebPanelState>& panels, const QJsonValue& id) {
    QJsonArray list;
    for (const WebPanelState& panel : panels) list.append(PanelObject(panel));
    return Message("panel", list, id, "list");
}

// Clients name a throttle by "throttle" or by "name": every throttle message carries both.
QByteArray Throttle(const WebThrottleState& throttle, const QJsonValue& id) {
    QJsonObject data{
        {"name", throttle.Name},
        {"throttle", throttle.Name},
        {"address", throttle.Address},
        {"panel", throttle.Panel + JsonRequest::FirstPanel},
        {"speed", RemoteSpeed::FractionOfSpeed(throttle.Speed, throttle.TopSpeed)},
        {"step", throttle.Step},
        {"speedSteps", throttle.TopSpeed},
        {"forward", throttle.Forward},
        {QLatin1String(JsonRequest::LightFunction), throttle.Light},
    };
    for (int n = 1; n <= throttle.HighestFunction; ++n) {
        data.insert(QString("F%1").arg(n), (throttle.Functions >> n & 1u) != 0);
    }
    return Message("throttle", data, id);
}

QByteArray ThrottleReleased(const QString& name, int address, const QJsonValue& id) {
    const QJsonObject data{{"name", name},
                           {"throttle", name},
                           {"address", address},
                           {"release", QJsonValue(QJsonValue::Null)}};
    return Message("throttle", data, id);
}

QByteArray StopAll(int stopped, const QJsonValue& id) {
    return Message("stopAll", QJsonObject{{"stopped", stopped}}, id);
}

QByteArray Desk(bool busy) { return Message("desk", QJsonObject{{"busy", busy}}, QJsonValue::Undefined); }

QString PicturePath(int address) { return QString("/roster/%1/image").arg(address); }

}  // namespace JsonReply
