// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

// What the definitions dialog's fields show of one loco definition, as texts.
struct DefinitionTexts {
    static constexpr int SpeedFieldCount = 15;  // km/h of speed steps 0..14

    std::string Address;
    std::string Name;
    std::string Bitmap;
    std::array<std::string, SpeedFieldCount> Speeds;
    // Momentum times in seconds with at most one decimal ("2,8").
    std::string Acceleration;
    std::string Braking;
    // False while there is no definition to show: the fields are then empty and locked.
    bool Editable = true;
};

// The fields of the definitions dialog as its navigation fills and reads them.
class DefinitionFields {
public:
    virtual ~DefinitionFields() = default;

    virtual void Fill(const DefinitionTexts& texts) = 0;
    // Address is not read back: the field is read-only.
    virtual DefinitionTexts Read() const = 0;
};
