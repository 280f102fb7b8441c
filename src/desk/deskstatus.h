// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The status bar as the desk reports to it.
class DeskStatus {
public:
    virtual ~DeskStatus() = default;

    virtual void SetStatusText(const std::string& text) = 0;
    // slotNumber 1..8; only the low eight bits of data are shown.
    virtual void ShowSlotCommand(int slotNumber, int address, int data) = 0;
    // Bit 0: switch the activity indicator over; bit 1: move the send indicator to slot.
    virtual void UpdateActivity(int changes, int slot) = 0;
    // A message the operator must get to read: held over the message pane for a few seconds,
    // so the next packet's "OK" does not wipe it at once.
    virtual void ShowNotice(const std::string& text) { SetStatusText(text); }
    // Which station the desk drives, as it said so itself: "DCC-EX 5.6.0". Kept in a pane of
    // its own, so the packets' "OK" never wipes it.
    virtual void ShowStation(const std::string& text) { (void)text; }
};
