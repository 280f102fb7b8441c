// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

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
    return object;
}

}  // namespace

namespace JsonReply {

QByteArray Hello(const QString& version, bool busy) {
    const QJsonObject data{{"program", "Movena"},
                           {"version", version},
                           {"panels", JsonRequest::LastPanel},
                           {"maxStep", JsonRequest::MaxStep},
                           {"busy", busy}};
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
    QJsonArray list;
    for (const WebRosterLoco& loco : roster) {
        QJsonArray kmh;
        for (int value : loco.Kmh) kmh.append(value);
        list.append(QJsonObject{
            {"address", loco.Address},
            {"name", QString::fromStdString(loco.Name)},
            {"image", loco.HasPicture ? QJsonValue(PicturePath(loco.Address))
                                      : QJsonValue(QJsonValue::Null)},
            {"kmh", kmh},
        });
    }
    return Message("roster", list, id, "list");
}

QByteArray Panel(const WebPanelState& panel, const QJsonValue& id) {
    return Message("panel", PanelObject(panel), id);
}

QByteArray PanelList(const std::vector<WebPanelState>& panels, const QJsonValue& id) {
    QJsonArray list;
    for (const WebPanelState& panel : panels) list.append(PanelObject(panel));
    return Message("panel", list, id, "list");
}

QByteArray Throttle(const WebThrottleState& throttle, const QJsonValue& id) {
    const QJsonObject data{
        {"name", throttle.Name},
        {"address", throttle.Address},
        {"panel", throttle.Panel + JsonRequest::FirstPanel},
        {"speed", SpeedOfStep(throttle.Step)},
        {"step", throttle.Step},
        {"forward", throttle.Forward},
        {"F0", throttle.Light},
    };
    return Message("throttle", data, id);
}

QByteArray ThrottleReleased(const QString& name, int address, const QJsonValue& id) {
    const QJsonObject data{{"name", name}, {"address", address}, {"release", true}};
    return Message("throttle", data, id);
}

QByteArray StopAll(int stopped, const QJsonValue& id) {
    return Message("stopAll", QJsonObject{{"stopped", stopped}}, id);
}

QByteArray Desk(bool busy) { return Message("desk", QJsonObject{{"busy", busy}}, QJsonValue::Undefined); }

QString PicturePath(int address) { return QString("/roster/%1/image").arg(address); }

double SpeedOfStep(int step) {
    return static_cast<double>(step) / static_cast<double>(JsonRequest::MaxStep);
}

int StepOfSpeed(double speed) {
    return static_cast<int>(std::lround(speed * JsonRequest::MaxStep));
}

}  // namespace JsonReply
