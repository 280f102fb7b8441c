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
    if (!desk_.Addresses().TakesNew(address)) {
        return RemoteOutcome::Refused(CRemoteDesk::AddressRefusal(address, desk_.Addresses()));
    }
    // Sharing a loco a panel drives sends nothing, so only a pick waits for a busy desk.
    if (!Holds(address) && desk_.PanelOf(address) < 0) {
        if (desk_.Busy()) return RemoteOutcome::Refused(CRemoteDesk::BusyRefusal());
        const int panel = desk_.LowestEmptyPanel();
        if (panel < 0) return RemoteOutcome::Refused(CRemoteDesk::NoPanelRefusal());
        const RemoteOutcome picked = Pick(panel, address);
        if (!picked.Done()) return picked;
    }
    return HoldAsNow(address, loco);
}

RemoteOutcome RemoteClient::AcquireInto(int panel, int address, RemoteLoco* loco) {
    if (panel < 0 || panel >= CThrottleDesk::PanelCount) {
        return RemoteOutcome::Refused(CRemoteDesk::PanelRefusal(panel));
    }
    if (!desk_.Addresses().TakesNew(address)) {
        return RemoteOutcome::Refused(CRemoteDesk::AddressRefusal(address, desk_.Addresses()));
    }
    const int driving = desk_.PanelOf(address);
    // The desk's own selector would empty this panel and beep; a remote pick is told why
    // instead, and the running loco and this panel's loco stay as they are.
    if (driving >= 0 && driving != panel) {
        return RemoteOutcome::Refused(CRemoteDesk::DrivenElsewhereRefusal(address, driving));
    }
    if (driving != panel) {
        const RemoteOutcome picked = Pick(panel, address);
        if (!picked.Done()) return picked;
    }
    return HoldAsNow(address, loco);
}

RemoteOutcome RemoteClient::Pick(int panel, int address) {
    if (desk_.Busy()) return RemoteOutcome::Refused(CRemoteDesk::BusyRefusal());
    const Requesting requesting(desk_.requesting_, this);
    desk_.desk_.PickLoco(panel, address);
    return {};
}

RemoteOutcome RemoteClient::HoldAsNow(int address, RemoteLoco* loco) {
    const std::optional<RemoteLoco> now = desk_.Loco(address);
    // The pick rules may leave the panel empty; the loco is then not driven anywhere.
    if (!now) return RemoteOutcome::Refused(CRemoteDesk::NoPanelRefusal());
    // Taking a loco anew makes it this client's to stop when it drops; taking one it holds
    // already changes nothing.
    const auto [holding, taken] = held_.try_emplace(address);
    holding->second.seen = *now;
    if (taken) holding->second.drivenElsewhere = false;
    if (loco != nullptr) *loco = *now;
    return {};
}

void RemoteClient::Release(int address) { held_.erase(address); }

void RemoteClient::ReleaseAll() { held_.clear(); }

RemoteOutcome RemoteClient::Drivable(int address, WhileBusy busy, int* panel) const {
    if (!Holds(address)) return RemoteOutcome::Refused(CRemoteDesk::NotHeldRefusal(address));
    if (busy == WhileBusy::Refused && desk_.Busy()) {
        return RemoteOutcome::Refused(CRemoteDesk::BusyRefusal());
    }
    *panel = desk_.PanelOf(address);
    if (*panel < 0) return RemoteOutcome::Refused(CRemoteDesk::NotHeldRefusal(address));
    return {};
}

RemoteOutcome RemoteClient::Drive(int address,
                                  const std::function<void(CThrottleDesk&, int)>& change,
                                  WhileBusy busy) {
    int panel = -1;
    RemoteOutcome outcome = Drivable(address, busy, &panel);
    if (!outcome.Done()) return outcome;
    {
        // The desk reports the change back to every holder but this one.
        const Requesting requesting(desk_.requesting_, this);
        change(desk_.desk_, panel);
    }
    // Driven, even when nothing changed: a loco held at its speed is driven all the same.
    desk_.MarkDriven(address, this);
    return outcome;
}

RemoteOutcome RemoteClient::SetStep(int address, int step) {
    // While a dialog holds the desk a slider at 0 is a stop, and a stop always goes out.
    if (step <= 0 && desk_.Busy()) return EmergencyStop(address);
    return Drive(address, [&](CThrottleDesk& desk, int panel) { desk.SetSpeedStep(panel, step); });
}

RemoteOutcome RemoteClient::SetSpeed(int address, int speed) {
    if (speed <= 0 && desk_.Busy()) return EmergencyStop(address);
    return Drive(address, [&](CThrottleDesk& desk, int panel) { desk.SetSpeed(panel, speed); });
}

RemoteOutcome RemoteClient::SetForward(int address, bool forward) {
    return Drive(address, [&](CThrottleDesk& desk, int panel) {
        if (forward) {
            desk.SetForward(panel);
        } else {
            desk.SetReverse(panel);
        }
    });
}

RemoteOutcome RemoteClient::SetLight(int address, bool on) {
    // The desk only toggles, as its light key does; a light already as asked is left alone.
    return Drive(address, [&](CThrottleDesk& desk, int panel) {
        if (desk_.Loco(address)->Light != on) desk.ToggleLight(panel);
    });
}

RemoteOutcome RemoteClient::ToggleLight(int address) {
    return Drive(address, [](CThrottleDesk& desk, int panel) { desk.ToggleLight(panel); });
}

RemoteOutcome RemoteClient::SetFunction(int address, int function, bool on) {
    if (function == 0) return SetLight(address, on);
    if (function < 1 || function > desk_.HighestFunction()) {
        return RemoteOutcome::Refused(CRemoteDesk::NoFunctionRefusal(function));
    }
    // Only a change goes out: a key held down that repeats sends nothing more.
    return Drive(address, [&](CThrottleDesk& desk, int panel) {
        if (desk.Function(panel, function) != on) desk.SetFunction(panel, function, on);
    });
}

RemoteOutcome RemoteClient::PressFunction(int address, int function) {
    if (function == 0) return ToggleLight(address);
    if (function > desk_.HighestFunction() || desk_.Momentary(address, function)) {
        return SetFunction(address, function, true);
    }
    const std::optional<RemoteLoco> now = desk_.Loco(address);
    const bool on = now && (now->Functions >> function & 1u) != 0;
    return SetFunction(address, function, !on);
}

RemoteOutcome RemoteClient::ReleaseFunction(int address, int function) {
    if (function == 0 || !desk_.Momentary(address, function)) return {};
    return SetFunction(address, function, false);
}

RemoteOutcome RemoteClient::EmergencyStop(int address) {
    return Drive(
        address, [](CThrottleDesk& desk, int panel) { desk.StopLoco(panel); }, WhileBusy::Allowed);
}

RemoteOutcome RemoteClient::Idle(int address) { return SetStep(address, 0); }

std::vector<int> RemoteClient::Dropped() {
    std::vector<int> alone;
    for (const auto& [address, holding] : held_) {
        if (!holding.drivenElsewhere) alone.push_back(address);
    }
    std::vector<int> stopped;
    for (int address : alone) {
        if (EmergencyStop(address).Done()) stopped.push_back(address);
    }
    return stopped;
}

bool RemoteClient::DrivesAlone(int address) const {
    const auto holding = held_.find(address);
    return holding != held_.end() && !holding->second.drivenElsewhere;
}

std::vector<RemoteLoco> RemoteClient::Held() const {
    std::vector<RemoteLoco> held;
    for (const auto& [address, holding] : held_) held.push_back(holding.seen);
    return held;
}

std::optional<RemoteLoco> RemoteClient::Loco(int address) const {
    if (!Holds(address)) return std::nullopt;
    return desk_.Loco(address);
}
