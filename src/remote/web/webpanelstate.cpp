// SPDX-License-Identifier: GPL-3.0-or-later
#include "webpanelstate.h"

#include <algorithm>

#include "movenadoc.h"
#include "throttledesk.h"

std::string LocoDisplayName(const CMovenaDoc& doc, int address) {
    if (address >= CMovenaDoc::FirstAddress && address <= CMovenaDoc::LastAddress &&
        !doc.Name[address].empty()) {
        return doc.Name[address];
    }
    return "Lok " + std::to_string(address);
}

WebPanelState ReadPanelState(const CMovenaDoc& doc, int panel) {
    const ThrottleSlot& slot = doc.Slots[panel];
    WebPanelState state;
    state.Panel = panel;
    state.Step = CThrottleDesk::LimitStep(slot.SpeedStep);
    state.Forward = slot.Direction == 1;
    state.Light = slot.Headlight == 1;
    if (slot.Occupied()) {
        state.Address = slot.Address;
        state.Name = LocoDisplayName(doc, slot.Address);
        state.Kmh = doc.SpeedKmh(panel);
    }
    return state;
}

std::vector<WebRosterLoco> ReadRoster(const std::vector<RosterEntry>& roster,
                                      const CMovenaDoc& doc,
                                      const std::function<bool(int address)>& hasPicture) {
    std::vector<WebRosterLoco> locos;
    for (const RosterEntry& entry : roster) {
        WebRosterLoco loco;
        loco.Address = entry.Address;
        loco.Name = entry.Name;
        loco.HasPicture = hasPicture && hasPicture(entry.Address);
        for (const ThrottleSlot& slot : doc.Slots) {
            if (slot.Occupied() && slot.Address == entry.Address) loco.Light = slot.Headlight == 1;
        }
        if (entry.Address >= 0 && entry.Address < CMovenaDoc::AddressCount) {
            std::copy(doc.Kmh[entry.Address].begin(), doc.Kmh[entry.Address].end(),
                      loco.Kmh.begin());
        }
        locos.push_back(std::move(loco));
    }
    return locos;
}
