// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>
#include <vector>

#include "linksender.h"
#include "remotedeskfixture.h"
#include "stationfamily.h"

// A station family with 126 speeds, functions up to F28 and a track power switch, that keeps
// what the desk handed it instead of putting it on a line.
struct RecordingFamily : StationFamily {
    int TopSpeed() const override { return 126; }
    int HighestFunction() const override { return 28; }
    bool SwitchesTrackPower() const override { return true; }
    Outcome SendState(CommandStationLink&, int slot, const LocoState& state, bool) override {
        states.emplace_back(slot, state);
        return {};
    }
    uint8_t StatusByte(const LocoState&) const override { return 0; }
    void SetTrackPower(CommandStationLink&, bool on) override { power.push_back(on); }

    // The newest state handed over for a slot; an empty one when none was.
    LocoState Last(int slot) const {
        for (auto it = states.rbegin(); it != states.rend(); ++it) {
            if (it->first == slot) return it->second;
        }
        return {};
    }

    std::vector<std::pair<int, LocoState>> states;
    std::vector<bool> power;
};

// The session core's desk (remotedeskfixture.h) on that family: panel 1 drives 3, whose F2
// "Pfeife" acts only while pressed and whose F1 "Sound" latches; panel 3 drives 15.
struct FineRemoteWorld : RemoteDeskWorld {
    FineRemoteWorld() {
        doc->EditDefinition(3)->FunctionLabels[1] = "Sound";
        doc->EditDefinition(3)->FunctionLabels[2] = "Pfeife";
        doc->EditDefinition(3)->MomentaryFunctions = 1u << 2;
        sender.SetFamily(family);
        desk->UseSender(sender);
        desk->UseStationRange(family.TopSpeed(), family.HighestFunction(),
                              family.SwitchesTrackPower());
    }
    // The desk lets go of the sender before the sender goes.
    ~FineRemoteWorld() {
        remote.reset();
        desk.reset();
    }

    // What the station says on its own about a loco: speed, direction, functions (bit 0 the
    // light).
    void StationSays(int address, int speed, int direction, uint32_t functions) {
        desk->ApplyStationState({address, speed, direction, functions});
    }

    RecordingFamily family;
    LinkSender sender{link, clock};
};
