// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// Asks the operator for the address of a new loco definition.
class NewAddressPrompt {
public:
    virtual ~NewAddressPrompt() = default;

    // A valid address that is not among the first definedCount entries of defined, or nothing
    // when the operator cancelled.
    virtual std::optional<int> AskNewAddress(const int32_t* defined, int definedCount) = 0;
};
