// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "addressrange.h"

// Asks the operator for the address of a new loco definition.
class NewAddressPrompt {
public:
    virtual ~NewAddressPrompt() = default;

    // An address the range takes for a new definition that is not among the first
    // definedCount entries of defined, or nothing when the operator cancelled.
    virtual std::optional<int> AskNewAddress(const int32_t* defined, int definedCount,
                                             const AddressRange& addresses) = 0;
};
