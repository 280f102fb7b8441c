// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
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
};

// The messages the server sends, each one compact JSON text. An id that is undefined is left
// out; any other id is sent back as the client gave it.
namespace JsonReply {

QByteArray Hello(const QString& version, bool busy);
QByteArray Pong(const QJsonValue& id);
QByteArray Goodbye(const QJsonValue& id);
QByteArray Error(const JsonError& error);
QByteArray Error(int code, const QString& message, const QJsonValue& id);
// The roster; pictures are named by their path on this server.
QByteArray Roster(const std::vector<WebRosterLoco>& roster, const QJsonValue& id);
QByteArray Panel(const WebPanelState& panel, const QJsonValue& id);
QByteArray PanelList(const std::vector<WebPanelState>& panels, const QJsonValue& id);
QByteArray Throttle(const WebThrottleState& throttle, const QJsonValue& id);
QByteArray ThrottleReleased(const QString& name, int address, const QJsonValue& id);
QByteArray StopAll(int stopped, const QJsonValue& id);
// Whether a dialog holds the desk, sent to every client when it changes.
QByteArray Desk(bool busy);

// The path of a loco's picture on this server.
QString PicturePath(int address);
// The speed fraction of a step, and the step nearest to a fraction.
double SpeedOfStep(int step);
int StepOfSpeed(double speed);

}  // namespace JsonReply
