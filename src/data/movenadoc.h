// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "addressdrop.h"
#include "addressrange.h"
#include "layoutcell.h"
#include "locodefinition.h"
#include "throttleslot.h"

class Profile;

// The registry the desk works with: loco definitions, the eight throttle slots, a few settings
// and the layout grid. Definitions and slots come from the profile when the document is built
// and go back to it when it is closed; in between they live only here.
//
// The roster holds definitions for any address up to AddressRange::HighestAddress, only those
// the profile or the operator gave. It offers (lists) only the addresses the station family's
// range holds: a definition outside it is kept aside, written back to the profile as it was
// and listed again when the range holds it once more.
class CMovenaDoc {
public:
    static constexpr int LayoutColumns = 64;
    static constexpr int LayoutRows = 32;
    static constexpr int SlotCount = 8;
    static constexpr int SpeedSteps = LocoDefinition::SpeedSteps;
    static constexpr int HighestFunction = LocoDefinition::HighestFunction;
    // On a station with 126 speeds each of the desk's steps is worth this many: step 14 = 126.
    static constexpr int FineSpeedPerStep = 9;
    // Momentum times in tenths of a second; 0 (the default) drives without momentum.
    static constexpr int32_t MaxMomentumTenths = 600;
    // The km/h a definition may hold: whole numbers of at most three digits, as the speed
    // display shows them and the definitions dialog accepts them.
    static constexpr int32_t MinKmh = 0;
    static constexpr int32_t MaxKmh = 999;

    // The panels' selection is read in the range's terms (its empty-panel value); definitions
    // and panels the range does not hold are left out as UseAddressRange leaves them out.
    explicit CMovenaDoc(Profile& profile, const AddressRange& addresses = AddressRange::Velmora());
    CMovenaDoc(const CMovenaDoc&) = delete;
    CMovenaDoc& operator=(const CMovenaDoc&) = delete;

    // Indexed [x][y]. Kind 255 marks an empty cell.
    std::array<std::array<LayoutCell, LayoutRows>, LayoutColumns> Grid;
    // Slot i belongs to throttle panel i.
    std::array<ThrottleSlot, SlotCount> Slots;

    bool ScrollTrack = true;
    bool SwitchRefresh = true;               // held, not acted on
    int32_t SwitchRefreshMilliSecs = 1000;   // held, not acted on
    int32_t GameportRefreshMilliSecs = 100;  // held, not acted on

    // The definition of address a; one the roster holds nothing for reads as an undefined loco
    // (no name, km/h equal to the step number).
    const LocoDefinition& Definition(int a) const;
    // The definition of a to change, made undefined when the roster holds none yet. Null for
    // an address no family drives.
    LocoDefinition* EditDefinition(int a);

    // The listed (offered) addresses in list order: ascending after loading, new ones at the
    // end. Every one lies in the address range.
    std::vector<int32_t> DefinedAddresses;
    int DefinedCount() const { return static_cast<int>(DefinedAddresses.size()); }
    // Listed definitions the address range leaves out, ascending: kept for the profile.
    const std::vector<int32_t>& AsideAddresses() const { return aside_; }

    const AddressRange& Addresses() const { return addresses_; }
    // Makes the range the roster and the panels follow, at start and whenever the station
    // family changes: listed definitions outside it are set aside (kept, written back at close,
    // not offered), set-aside ones it holds are listed again, panels driving an address outside
    // it are emptied. Returns what was left out now; the first call after construction also
    // returns what the load left out.
    AddressDrop UseAddressRange(const AddressRange& addresses);

    // Reads whatever a layout file holds into the grid; 1 on success. Left empty until a
    // layout loader is installed, so opening a file then reads nothing.
    std::function<int(CMovenaDoc&, std::istream&)> LayoutLoader;

    // Leaves every member as it is: "new" changes nothing in the registry.
    int OnNewDocument();
    // Storing writes nothing (the program never writes a layout file); loading hands the file
    // to the layout loader. The loader's result is not passed on.
    void Serialize(bool isStoring, std::istream* file);
    // Writes the slots and the listed definitions back to the profile, in one write of the
    // file. False when the profile could not be written.
    bool OnCloseDocument();

    // Clears sendEnabled while the definitions dialog runs, then sets it to 1.
    void OnLocoSettings(int& sendEnabled, const std::function<void()>& runDialog);

    // Removes the entry at list position p; the roster keeps the address's values.
    void RemoveDefinedAt(int p);
    // Puts address a at the end of the list. 0 (nothing changed) for an address the range does
    // not hold or one listed already.
    int AppendDefined(int a);

    // A momentum time as the tables hold it: limited to 0..MaxMomentumTenths.
    static int32_t LimitMomentum(int64_t tenths);

    // The km/h of slot i's speed step. A slot whose step has no value reads like an undefined
    // loco: the step number itself.
    int32_t SpeedKmh(int i) const;
    // The km/h of slot i's speed 0..126 on a station with 126 speeds: between the values of
    // the two steps around it, in proportion, rounded to the nearest whole km/h.
    int32_t FineSpeedKmh(int i) const;

    // Sets one cell as a layout record does; State becomes 0. Cells outside the grid are
    // ignored.
    void SetCell(int x, int y, int kind, int p1, int32_t p2, int32_t p3);

private:
    void LoadSettings();
    void LoadDefinitions();
    void LoadSlots();
    // The addresses whose definitions the close rewrites: the listed and set-aside ones, and
    // every other definition section the profile holds for an address the range holds.
    std::vector<int> AddressesToRewrite() const;

    Profile& profile_;
    AddressRange addresses_;
    // Only addresses the profile or the operator gave; a map keeps them in address order.
    std::map<int, LocoDefinition> definitions_;
    std::vector<int32_t> aside_;
    AddressDrop loadDrop_;
};
