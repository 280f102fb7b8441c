// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "cardports.h"

// The card's ports through the processor's port instructions. Linux lets a program use them
// only with root rights or CAP_SYS_RAWIO; a port the kernel refuses reads 0xFF (the card's
// "busy" status, so every conversion ends in its time-out) and ignores writes. On a machine
// that is not x86 every port is refused.
class X86CardPorts : public CardPorts {
public:
    X86CardPorts();

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    // Asks for count ports from first; false when any of them is refused.
    bool Reach(uint16_t first, int count);

private:
    enum class Access : uint8_t { Untried, Granted, Refused };
    bool Granted(uint16_t port);

    std::vector<Access> access_;
};
