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

    // Drives a held loco: refused when it is not held or the desk is busy. A stop is never
    // refused for a busy desk: step 0, an emergency stop and idle then go out at once as the
    // desk's own stop all does while a dialog holds the line (direction and light kept).
    RemoteOutcome SetStep(int address, int step);
    // A speed of the station's range (CRemoteDesk::TopSpeed), with the rules of SetStep.
    RemoteOutcome SetSpeed(int address, int speed);
    RemoteOutcome SetForward(int address, bool forward);
    RemoteOutcome SetLight(int address, bool on);
    RemoteOutcome ToggleLight(int address);
    // Function n as asked: F0 is the light; a function the station does not carry is refused.
    RemoteOutcome SetFunction(int address, int function, bool on);
    // A function key pressed and let go: a press switches a latching function over and a
    // momentary one on; its release switches a momentary one off and leaves the rest.
    RemoteOutcome PressFunction(int address, int function);
    RemoteOutcome ReleaseFunction(int address, int function);
    // Step 0 at once, direction and light kept.
    RemoteOutcome EmergencyStop(int address);
    // Step 0.
    RemoteOutcome Idle(int address);
    // The peer is gone without letting go: its connection closed or was reset, or it fell
    // silent past its heartbeat. Every held loco that nobody else (another remote throttle,
    // the desk's keys, slider or mouse, a hand controller, stop all) has driven since this
    // client last drove or took it stops at once, direction and light kept, also while a
    // dialog holds the desk. A loco someone else drives runs on. The locos stay held, so a
    // peer that comes back gets them again; destroy the client to let go of them. Returns the
    // addresses stopped.
    std::vector<int> Dropped();
    // Whether nobody else has driven the held loco since this client last drove or took it.
    bool DrivesAlone(int address) const;

    bool Holds(int address) const { return held_.contains(address); }
    // The held locos by ascending address, as last told or asked.
    std::vector<RemoteLoco> Held() const;
    // How a held loco runs now.
    std::optional<RemoteLoco> Loco(int address) const;

private:
    friend class CRemoteDesk;

    // Whether a request may go out while a dialog holds the desk: only a stop may.
    enum class WhileBusy { Refused, Allowed };
    // Each held loco as this client last saw it, and whether another has driven it since this
    // client last did.
    struct Holding {
        RemoteLoco seen;
        bool drivenElsewhere = false;
    };

    // The panel of a held loco when the desk may be driven; else the refusal.
    RemoteOutcome Drivable(int address, WhileBusy busy, int* panel) const;
    // Drives the panel of a loco this client may drive, as this client: the change is not
    // reported back to it, and every other holder counts it as driven elsewhere. A loco it may
    // not drive is refused, and nothing changes.
    RemoteOutcome Drive(int address, const std::function<void(CThrottleDesk&, int)>& change,
                        WhileBusy busy = WhileBusy::Refused);
    // Puts the loco in that panel as this client; refused while the desk is busy.
    RemoteOutcome Pick(int panel, int address);
    // Holds the loco as it runs now; refused when the pick rules left it in no panel.
    RemoteOutcome HoldAsNow(int address, RemoteLoco* loco);

    CRemoteDesk& desk_;
    RemoteObserver* observer_;
    std::map<int, Holding> held_;
};
