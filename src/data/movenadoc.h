// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "layoutcell.h"
#include "throttleslot.h"

class Profile;

// The registry the desk works with: loco definitions, the eight throttle slots, a few settings
// and the layout grid. Definitions and slots come from the profile when the document is built
// and go back to it when it is closed; in between they live only here.
class CMovenaDoc {
public:
    static constexpr int LayoutColumns = 64;
    static constexpr int LayoutRows = 32;
    static constexpr int SlotCount = 8;
    static constexpr int AddressCount = 100;  // tables are indexed by address 0..99
    static constexpr int FirstAddress = 1;
    static constexpr int LastAddress = 99;
    static constexpr int SpeedSteps = 15;  // km/h for steps 0..14
    // On a station with 126 speeds each of the desk's steps is worth this many: step 14 = 126.
    static constexpr int FineSpeedPerStep = 9;
    // Momentum times in tenths of a second; 0 (the default) drives without momentum.
    static constexpr int32_t MaxMomentumTenths = 600;
    // The km/h a definition may hold: whole numbers of at most three digits, as the speed
    // display shows them and the definitions dialog accepts them.
    static constexpr int32_t MinKmh = 0;
    static constexpr int32_t MaxKmh = 999;

    explicit CMovenaDoc(Profile& profile);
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

    // Indexed by address; row 0 never holds a definition.
    std::array<std::string, AddressCount> Name;    // UTF-8
    std::array<std::string, AddressCount> Bitmap;  // picture name without folder and extension
    std::array<std::array<int32_t, SpeedSteps>, AddressCount> Kmh{};
    // Time from step 0 to 14 and from 14 to 0, in tenths of a second (0..600).
    std::array<int32_t, AddressCount> Acceleration{};
    std::array<int32_t, AddressCount> Braking{};
    // Functions F1..F28 of each definition, for a station that carries them: an optional label
    // (UTF-8, empty = none) and whether the function acts only while pressed; every function
    // latches unless marked so. Index 0 (the light) is unused.
    static constexpr int HighestFunction = 28;
    std::array<std::array<std::string, HighestFunction + 1>, AddressCount> FunctionLabels;
    std::array<uint32_t, AddressCount> MomentaryFunctions{};  // bit n = Fn

    // The defined addresses in list order; the first DefinedCount entries are valid.
    std::array<int32_t, AddressCount> DefinedAddresses{};
    int32_t DefinedCount = 0;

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

    // Removes the entry at list position p; the tables keep the address's values.
    void RemoveDefinedAt(int p);
    // Puts address a at the end of the list. 0 (nothing changed) for an address outside 1..99
    // or a full list.
    int AppendDefined(int a);

    // A momentum time as the tables hold it: limited to 0..MaxMomentumTenths.
    static int32_t LimitMomentum(int64_t tenths);

    // The km/h of slot i's speed step. A slot whose address or step has no row in the tables
    // reads like an undefined loco: the step number itself.
    int32_t SpeedKmh(int i) const;
    // The km/h of slot i's speed 0..126 on a station with 126 speeds: between the values of
    // the two steps around it, in proportion, rounded to the nearest whole km/h. A slot outside
    // the tables shows its step, as in SpeedKmh.
    int32_t FineSpeedKmh(int i) const;

    // Sets one cell as a layout record does; State becomes 0. Cells outside the grid are
    // ignored.
    void SetCell(int x, int y, int kind, int p1, int32_t p2, int32_t p3);

private:
    void LoadSettings();
    void LoadDefinitions();
    void LoadSlots();

    Profile& profile_;
};
