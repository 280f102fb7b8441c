// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Byte input and output on the I/O ports the analog input card sits on.
class CardPorts {
public:
    virtual ~CardPorts() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
};
