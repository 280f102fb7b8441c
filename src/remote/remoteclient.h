// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "remoteloco.h"

class CRemoteDesk;
class CThrottleDesk;
class RemoteObserver;

// One remote throttle of the session core: a phone, a browser tab. It holds locos and drives
// them; what changes from elsewhere goes to its observer. Destroying it releases every loco
// it holds (they run on in their panels). A client may live on without an observer for a
// while, so a peer that reconnects gets its locos back.
class RemoteClient {
public:
    RemoteClient(CRemoteDesk& desk, RemoteObserver* observer);
    ~RemoteClient();
    RemoteClient(const RemoteClient&) = delete;
    RemoteClient& operator=(const RemoteClient&) = delete;

    // Null: changes are remembered, not told.
    void SetObserver(RemoteObserver* observer) { observer_ = observer; }

    // Takes the loco by the core's rules; on success loco tells how it runs now. Acquiring a
    // loco this client holds already only answers its state.
    RemoteOutcome Acquire(int address, RemoteLoco* loco = nullptr);
    // Takes the loco into the given panel (0..7), as a pick in that panel's selector: the loco
    // the panel drove so far gets a stop. For front ends that show the whole desk. A loco
    // another panel drives is refused with a reason and nothing changes; the loco the panel
    // drives already is only held.
    RemoteOutcome AcquireInto(int panel, int address, RemoteLoco* loco = nullptr);
    // Lets go of the loco; it runs on in its panel. Releasing a loco not held does nothing.
    void Release(int address);
    void ReleaseAll();

    // Drives a held loco: refused when it is not held or the desk is busy.
    RemoteOutcome SetStep(int address, int step);
    RemoteOutcome SetForward(int address, bool forward);
    RemoteOutcome SetLight(int address, bool on);
    RemoteOutcome ToggleLight(int address);
    // Step 0 at once, direction and light kept.
    RemoteOutcome EmergencyStop(int address);
    // Step 0.
    RemoteOutcome Idle(int address);
    // Stops every held loco at once (a remote throttle fell silent).
    void StopHeld();

    bool Holds(int address) const { return seen_.contains(address); }
    // The held locos by ascending address, as last told or asked.
    std::vector<RemoteLoco> Held() const;
    // How a held loco runs now.
    std::optional<RemoteLoco> Loco(int address) const;

private:
    friend class CRemoteDesk;

    // The panel of a held loco when the desk may be driven; else the refusal.
    RemoteOutcome Drivable(int address, int* panel) const;
    // Drives the panel of a loco this client may drive, as this client: the change is not
    // reported back to it. A loco it may not drive is refused, and nothing changes.
    RemoteOutcome Drive(int address, const std::function<void(CThrottleDesk&, int)>& change);
    // Puts the loco in that panel as this client; refused while the desk is busy.
    RemoteOutcome Pick(int panel, int address);
    // Holds the loco as it runs now; refused when the pick rules left it in no panel.
    RemoteOutcome HoldAsNow(int address, RemoteLoco* loco);

    CRemoteDesk& desk_;
    RemoteObserver* observer_;
    // Each held loco as this client last saw it.
    std::map<int, RemoteLoco> seen_;
};
