// SPDX-License-Identifier: GPL-3.0-or-later
#include "webpanelstate.h"

#include <algorithm>

#include "movenadoc.h"
#include "throttledesk.h"

std::string LocoDisplayName(const CMovenaDoc& doc, int address) {
    const std::string& name = doc.Definition(address).Name;
    if (doc.Addresses().Holds(address) && !name.empty()) return name;
    return "Lok " + std::to_string(address);
}

WebPanelState ReadPanelState(const CThrottleDesk& desk, const CMovenaDoc& doc, int panel,
                             int highestFunction) {
    const ThrottleSlot& slot = doc.Slots[panel];
    WebPanelState state;
    state.Panel = panel;
    state.Step = CThrottleDesk::LimitStep(slot.SpeedStep);
    state.Forward = slot.Direction == 1;
    state.Light = slot.Headlight == 1;
    if (slot.Occupied()) {
        state.Address = slot.Address;
        state.Name = LocoDisplayName(doc, slot.Address);
        state.Kmh = desk.SpeedKmh(panel);
        const LocoDefinition& loco = doc.Definition(slot.Address);
        const int highest = std::min(highestFunction, CMovenaDoc::HighestFunction);
        if (highest > 0) state.Functions.push_back({0, "Licht", false, state.Light});
        for (int n = 1; n <= highest; ++n) {
            state.Functions.push_back({n, loco.FunctionLabels[n],
                                       (loco.MomentaryFunctions >> n & 1u) != 0,
                                       (slot.Functions >> n & 1u) != 0});
        }
    }
    return state;
}

std::vector<WebRosterLoco> ReadRoster(const std::vector<RosterEntry>& roster, const CMovenaDoc& doc,
                                      const std::function<bool(int address)>& hasPicture,
                                      int highestFunction) {
    const int highest = std::min(highestFunction, CMovenaDoc::HighestFunction);
    std::vector<WebRosterLoco> locos;
    for (const RosterEntry& entry : roster) {
        WebRosterLoco loco;
        loco.Address = entry.Address;
        loco.Name = entry.Name;
        loco.IsLong = entry.IsLong;
        loco.HasPicture = hasPicture && hasPicture(entry.Address);
        uint32_t on = 0;
        for (const ThrottleSlot& slot : doc.Slots) {
            if (slot.Occupied() && slot.Address == entry.Address) {
                loco.Light = slot.Headlight == 1;
                on = slot.Functions;
            }
        }
        const LocoDefinition& definition = doc.Definition(entry.Address);
        std::copy(definition.Kmh.begin(), definition.Kmh.end(), loco.Kmh.begin());
        for (int n = 1; n <= highest; ++n) {
            loco.Functions.push_back({n, definition.FunctionLabels[n],
                                      (definition.MomentaryFunctions >> n & 1u) != 0,
                                      (on >> n & 1u) != 0});
        }
        locos.push_back(std::move(loco));
    }
    return locos;
}
