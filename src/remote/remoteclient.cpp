// SPDX-License-Identifier: GPL-3.0-or-later
#include "remoteclient.h"

#include "remotedesk.h"
#include "throttledesk.h"

namespace {
// Marks the client whose request the desk carries out, for the length of the request.
class Requesting {
public:
    Requesting(RemoteClient*& slot, RemoteClient* client) : slot_(slot), before_(slot) {
        slot_ = client;
    }
    ~Requesting() { slot_ = before_; }
    Requesting(const Requesting&) = delete;
    Requesting& operator=(const Requesting&) = delete;

private:
    RemoteClient*& slot_;
    RemoteClient* before_;
};
}  // namespace

RemoteClient::RemoteClient(CRemoteDesk& desk, RemoteObserver* observer)
    : desk_(desk), observer_(observer) {
    desk_.Attach(this);
}

RemoteClient::~RemoteClient() { desk_.Detach(this); }

RemoteOutcome RemoteClient::Acquire(int address, RemoteLoco* loco) {
    if (address < CRemoteDesk::FirstAddress || address > CRemoteDesk::LastAddress) {
        return RemoteOutcome::Refused(CRemoteDesk::AddressRefusal(address));
    }
    // Sharing a loco a panel drives sends nothing, so only a pick waits for a busy desk.
    if (!Holds(address) && desk_.PanelOf(address) < 0) {
        if (desk_.Busy()) return RemoteOutcome::Refused(CRemoteDesk::BusyRefusal());
        const int panel = desk_.LowestEmptyPanel();
        if (panel < 0) return RemoteOutcome::Refused(CRemoteDesk::NoPanelRefusal());
        const Requesting requesting(desk_.requesting_, this);
        desk_.desk_.PickLoco(panel, address);
    }
    const std::optional<RemoteLoco> now = desk_.Loco(address);
    // The pick rules may leave the panel empty; the loco is then not driven anywhere.
    if (!now) return RemoteOutcome::Refused(CRemoteDesk::NoPanelRefusal());
    seen_[address] = *now;
    if (loco != nullptr) *loco = *now;
    return {};
}

void RemoteClient::Release(int address) { seen_.erase(address); }

void RemoteClient::ReleaseAll() { seen_.clear(); }

RemoteOutcome RemoteClient::Drivable(int address, int* panel) const {
    if (!Holds(address)) return RemoteOutcome::Refused(CRemoteDesk::NotHeldRefusal(address));
    if (desk_.Busy()) return RemoteOutcome::Refused(CRemoteDesk::BusyRefusal());
    *panel = desk_.PanelOf(address);
    if (*panel < 0) return RemoteOutcome::Refused(CRemoteDesk::NotHeldRefusal(address));
    return {};
}

RemoteOutcome RemoteClient::SetStep(int address, int step) {
    int panel = -1;
    RemoteOutcome outcome = Drivable(address, &panel);
    if (!outcome.Done()) return outcome;
    const Requesting requesting(desk_.requesting_, this);
    desk_.desk_.SetSpeedStep(panel, step);
    return outcome;
}

RemoteOutcome RemoteClient::SetForward(int address, bool forward) {
    int panel = -1;
    RemoteOutcome outcome = Drivable(address, &panel);
    if (!outcome.Done()) return outcome;
    const Requesting requesting(desk_.requesting_, this);
    if (forward) {
        desk_.desk_.SetForward(panel);
    } else {
        desk_.desk_.SetReverse(panel);
    }
    return outcome;
}

RemoteOutcome RemoteClient::SetLight(int address, bool on) {
    int panel = -1;
    RemoteOutcome outcome = Drivable(address, &panel);
    if (!outcome.Done()) return outcome;
    // The desk only toggles, as its light key does; a light already as asked is left alone.
    if (desk_.Loco(address)->Light == on) return outcome;
    const Requesting requesting(desk_.requesting_, this);
    desk_.desk_.ToggleLight(panel);
    return outcome;
}

RemoteOutcome RemoteClient::ToggleLight(int address) {
    int panel = -1;
    RemoteOutcome outcome = Drivable(address, &panel);
    if (!outcome.Done()) return outcome;
    const Requesting requesting(desk_.requesting_, this);
    desk_.desk_.ToggleLight(panel);
    return outcome;
}

RemoteOutcome RemoteClient::EmergencyStop(int address) {
    int panel = -1;
    RemoteOutcome outcome = Drivable(address, &panel);
    if (!outcome.Done()) return outcome;
    const Requesting requesting(desk_.requesting_, this);
    desk_.desk_.StopLoco(panel);
    return outcome;
}

RemoteOutcome RemoteClient::Idle(int address) { return SetStep(address, 0); }

void RemoteClient::StopHeld() {
    std::vector<int> held;
    for (const auto& [address, loco] : seen_) held.push_back(address);
    for (int address : held) EmergencyStop(address);
}

std::vector<RemoteLoco> RemoteClient::Held() const {
    std::vector<RemoteLoco> held;
    for (const auto& [address, loco] : seen_) held.push_back(loco);
    return held;
}

std::optional<RemoteLoco> RemoteClient::Loco(int address) const {
    if (!Holds(address)) return std::nullopt;
    return desk_.Loco(address);
}
