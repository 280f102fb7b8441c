// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonhub.h"

#include <algorithm>

#include "jsonreplies.h"
#include "jsonsession.h"
#include "remotedesk.h"

JsonHub::JsonHub(CRemoteDesk& remote, CThrottleDesk& desk, const CMovenaDoc& doc,
                 QString version, PictureCheck hasPicture)
    : remote_(remote),
      desk_(desk),
      doc_(doc),
      version_(std::move(version)),
      hasPicture_(std::move(hasPicture)) {
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) told_[k] = Panel(k);
    toldBusy_ = Busy();
    desk_.AddListener(this);
}

JsonHub::~JsonHub() { desk_.RemoveListener(this); }

void JsonHub::SetRailroad(const QString& railroad) {
    if (!railroad.trimmed().isEmpty()) railroad_ = railroad.trimmed();
}

bool JsonHub::Busy() const { return remote_.Busy(); }

JsonStation JsonHub::Station() const {
    return {remote_.HighestFunction(), remote_.SwitchesTrackPower(), remote_.Addresses()};
}

WebStation JsonHub::StationForGreeting() const {
    return {remote_.HighestFunction(), remote_.SwitchesTrackPower(), PowerState()};
}

int JsonHub::PowerState() const {
    switch (remote_.Power()) {
        case TrackPower::On:
            return JsonPower::On;
        case TrackPower::Off:
            return JsonPower::Off;
        case TrackPower::Unknown:
            break;
    }
    return JsonPower::Unknown;
}

WebPanelState JsonHub::Panel(int panel) const {
    return ReadPanelState(desk_, doc_, panel, remote_.HighestFunction());
}

std::vector<WebPanelState> JsonHub::Panels() const {
    std::vector<WebPanelState> panels;
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) panels.push_back(Panel(k));
    return panels;
}

std::vector<WebRosterLoco> JsonHub::Roster() const {
    return ReadRoster(remote_.Roster(), doc_, hasPicture_, remote_.HighestFunction());
}

void JsonHub::Attach(JsonSession* session) { sessions_.push_back(session); }

void JsonHub::Detach(JsonSession* session) { std::erase(sessions_, session); }

void JsonHub::PanelChanged(int) { CatchUp(); }

void JsonHub::PowerChanged() {
    Broadcast(JsonReply::Power(PowerState(), QJsonValue::Undefined, false));
}

void JsonHub::CatchUp() {
    // Compared in full each time: a report may stand for a change of another panel as well
    // (a pick empties a duplicate, stop all sets every step before the first report).
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) {
        const WebPanelState now = Panel(k);
        if (now == told_[k]) continue;
        told_[k] = now;
        Broadcast(JsonReply::Panel(now, QJsonValue::Undefined));
    }
    const bool busy = Busy();
    if (busy != toldBusy_) {
        toldBusy_ = busy;
        Broadcast(JsonReply::Desk(busy));
    }
}

void JsonHub::Broadcast(const QByteArray& message) {
    // A copy: a session that fails to write may be detached while the list is walked.
    const std::vector<JsonSession*> sessions = sessions_;
    for (JsonSession* session : sessions) {
        if (std::find(sessions_.begin(), sessions_.end(), session) != sessions_.end()) {
            session->Send(message);
        }
    }
}
