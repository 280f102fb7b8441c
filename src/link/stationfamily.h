// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

#include "addressrange.h"
#include "locostate.h"
#include "stationevent.h"

class CommandStationLink;

// What one family of command stations says on the line. The line's owner keeps what every
// family shares (the one writer, the newest state per slot, stops first, results in order); a
// family turns a slot's state into its own bytes and tells how the station answered. Its calls
// run on the line's thread only.
class StationFamily {
public:
    enum class Answer { Acknowledged, Failed, DeviceGone, NotAwaited };
    struct Outcome {
        Answer answer = Answer::NotAwaited;
        // The link's tick right after the state's last byte went out.
        uint32_t sentTick = 0;
    };

    virtual ~StationFamily() = default;

    // The highest speed a slot can hold on this family's line.
    virtual int TopSpeed() const = 0;
    // The highest function the line carries: 0 when it carries the light (F0) alone.
    virtual int HighestFunction() const { return 0; }
    // The loco addresses the station drives; the first family's unless a family says otherwise.
    virtual AddressRange Addresses() const { return AddressRange::Velmora(); }
    // Whether the desk can switch the station's track power.
    virtual bool SwitchesTrackPower() const { return false; }
    // Puts the slot's state on the line; with awaitAnswer, waits for the station's word on it.
    virtual Outcome SendState(CommandStationLink& link, int slot, const LocoState& state,
                              bool awaitAnswer) = 0;
    // The byte the status bar shows for a state that went out: speed, direction and light as
    // this family's line carries them.
    virtual uint8_t StatusByte(const LocoState& state) const = 0;

    // How many milliseconds the slot's state must still wait before it may go out (the
    // family's pacing); 0 = now. Stops are never held.
    virtual uint32_t HoldMs(int slot, const LocoState& state, uint32_t now) {
        (void)slot;
        (void)state;
        (void)now;
        return 0;
    }
    // Said once on the line ahead of the stops of a stop all.
    virtual void BeginStopAll(CommandStationLink& link) { (void)link; }
    // Switches the station's track power; nothing on a family that cannot.
    virtual void SetTrackPower(CommandStationLink& link, bool on) {
        (void)link;
        (void)on;
    }

    // A family whose station speaks on its own is asked to read it this often (0 = never),
    // between the sends, on the line's thread; what it makes of it goes to tell.
    using Tell = std::function<void(const StationEvent&)>;
    virtual uint32_t ListenIntervalMs() const { return 0; }
    // Where the line tells when bytes arrive, the family is asked as they arrive, and besides
    // only this often, for its own waits (a banner, a status request).
    virtual uint32_t QuietListenIntervalMs() const { return ListenIntervalMs(); }
    virtual void Listen(CommandStationLink& link, const Tell& tell) {
        (void)link;
        (void)tell;
    }
};
