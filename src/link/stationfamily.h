// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "locostate.h"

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
    // Puts the slot's state on the line; with awaitAnswer, waits for the station's word on it.
    virtual Outcome SendState(CommandStationLink& link, int slot, const LocoState& state,
                              bool awaitAnswer) = 0;
    // The byte the status bar shows for a state that went out: speed, direction and light as
    // this family's line carries them.
    virtual uint8_t StatusByte(const LocoState& state) const = 0;
};
