// SPDX-License-Identifier: GPL-3.0-or-later
#include "functionkeys.h"

#include "deskstatus.h"
#include "movenadoc.h"
#include "throttledesk.h"

FunctionKeys::FunctionKeys(CThrottleDesk& desk, const CMovenaDoc& doc, DeskStatus& status)
    : desk_(desk), doc_(doc), status_(status) {}

std::string FunctionKeys::NoFunctionsText() {
    return "Funktionen ab F1 kann diese Zentrale nicht schalten";
}

std::string FunctionKeys::FunctionNotCarriedText(int function) {
    return "F" + std::to_string(function) + " kann diese Zentrale nicht schalten";
}

std::string FunctionKeys::NoLocoText(int panel) {
    return "Regler " + std::to_string(panel + 1) + " fährt keine Lok";
}

bool FunctionKeys::Momentary(int panel, int function) const {
    const ThrottleSlot& slot = doc_.Slots[panel];
    if (!slot.Occupied()) return false;
    return (doc_.Definition(slot.Address).MomentaryFunctions >> function & 1u) != 0;
}

void FunctionKeys::Press(int panel, int function) {
    if (function < FirstFunction || function > LastFunction) return;
    if (panel < 0 || panel >= CThrottleDesk::PanelCount) return;
    if (held_[function].panel >= 0) return;
    if (desk_.HighestFunction() == 0) {
        status_.ShowNotice(NoFunctionsText());
        return;
    }
    if (function > desk_.HighestFunction()) {
        status_.ShowNotice(FunctionNotCarriedText(function));
        return;
    }
    const ThrottleSlot& slot = doc_.Slots[panel];
    if (!slot.Occupied()) {
        status_.ShowNotice(NoLocoText(panel));
        return;
    }
    if (!Momentary(panel, function)) {
        desk_.SetFunction(panel, function, !desk_.Function(panel, function));
        return;
    }
    if (desk_.SetFunction(panel, function, true)) held_[function] = {panel, slot.Address};
}

void FunctionKeys::Release(int function) {
    if (function < FirstFunction || function > LastFunction) return;
    const Held held = held_[function];
    held_[function] = {};
    if (held.panel < 0) return;
    // A loco picked meanwhile never had the function switched on by this key.
    if (doc_.Slots[held.panel].Address != held.address) return;
    desk_.SetFunction(held.panel, function, false);
}

void FunctionKeys::ReleaseAll() {
    for (int function = FirstFunction; function <= LastFunction; ++function) Release(function);
}
