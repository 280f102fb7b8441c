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
};
