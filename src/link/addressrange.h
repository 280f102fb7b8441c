// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which loco addresses a station family drives. Every place that takes, offers or stores an
// address asks the family's range: the roster, the new-address prompt, the desk's selectors,
// the remote throttles and the profile's panel selection.
struct AddressRange {
    // The highest address any family drives; the roster holds definitions up to it.
    static constexpr int HighestAddress = 10239;
    // Decoders take 1 to 127 as short addresses; anything above is a long one.
    static constexpr int HighestShortAddress = 127;

    int First = 1;
    // The highest address the roster offers and the desk drives.
    int Last = 99;
    // The highest address a new definition, or a remote throttle's pick, may take.
    int LastNew = 98;
    // Addresses above this go out in the long form; a family without long addresses has
    // LastShort = Last.
    int LastShort = 99;
    // The profile's [LastSelection] value of a panel that drives no loco.
    int EmptyPanel = 255;

    // The first family: 1 to 99 in its roster, new ones 1 to 98, all short; an empty panel is
    // stored as 255, its station's own "no loco".
    static constexpr AddressRange Velmora() { return {}; }
    // DCC-EX: short 1 to 127, long 128 to 10239; 255 is a real address there, so an empty
    // panel is stored as 0, which no loco has.
    static constexpr AddressRange DccEx() {
        return {.First = 1,
                .Last = HighestAddress,
                .LastNew = HighestAddress,
                .LastShort = HighestShortAddress,
                .EmptyPanel = 0};
    }

    bool Holds(int address) const { return address >= First && address <= Last; }
    bool TakesNew(int address) const { return address >= First && address <= LastNew; }
    bool HasLongAddresses() const { return Last > LastShort; }
    bool IsLong(int address) const { return address > LastShort; }
    bool operator==(const AddressRange&) const = default;
};
