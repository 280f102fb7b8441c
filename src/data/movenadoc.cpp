// SPDX-License-Identifier: GPL-3.0-or-later
#include "movenadoc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profile.h"

namespace {
// Profile keys of the document, each with its default.
constexpr const char* CompatibilitySection = "Compatibility";
constexpr const char* SystemSection = "System";
constexpr const char* GameportSection = "Gameport";
constexpr const char* LastSelectionSection = "LastSelection";
constexpr const char* ScrollTrackKey = "ScrollTrack";
constexpr int ScrollTrackDefault = 1;
constexpr const char* SwitchRefreshKey = "SwitchRefresh";
constexpr int SwitchRefreshDefault = 1;
constexpr const char* SwitchRefreshMilliSecsKey = "SwitchRefreshMilliSecs";
constexpr int SwitchRefreshMilliSecsDefault = 1000;
constexpr const char* GameportRefreshKey = "RefreshMilliSecs";
constexpr int GameportRefreshDefault = 100;
constexpr const char* NameKey = "Name";
constexpr const char* BitmapKey = "Bitmap";
// Written only for a loco that has momentum, so a profile without it stays as it was.
constexpr const char* AccelerationKey = "Acceleration";
constexpr const char* BrakingKey = "Braking";
constexpr int MomentumDefault = 0;
// Functions F1..F28: "F1=Pfeife" labels F1, "F1Latch=0" makes it act only while pressed. Both
// are written only where set, so a roster without them stays as it was.
constexpr const char* MomentaryValue = "0";

// The names are made once: a load and a close go through all of them. Index a is the section
// of address a (0 included, which never holds a definition).
const std::vector<std::string>& DefinitionSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names;
        for (int a = 0; a < CMovenaDoc::AddressCount; ++a) {
            char section[24];
            std::snprintf(section, sizeof section, "LocDef_%02d", a);
            names.emplace_back(section);
        }
        return names;
    }();
    return sections;
}

const std::string& DefinitionSection(int address) { return DefinitionSections()[address]; }

// The sections of addresses 1 to 99, position 0 for address 1.
const ProfileNameSet& DefinableSections() {
    static const ProfileNameSet sections(std::vector<std::string>(
        DefinitionSections().begin() + CMovenaDoc::FirstAddress, DefinitionSections().end()));
    return sections;
}

const std::string& SpeedStepKey(int step) {
    static const std::array<std::string, CMovenaDoc::SpeedSteps> keys = [] {
        std::array<std::string, CMovenaDoc::SpeedSteps> names;
        for (int n = 0; n < CMovenaDoc::SpeedSteps; ++n) {
            char key[24];
            std::snprintf(key, sizeof key, "SpeedStep_%d", n);
            names[n] = key;
        }
        return names;
    }();
    return keys[step];
}

// "F1" .. "F28" at index 1..28.
const std::string& FunctionLabelKey(int function) {
    static const std::array<std::string, CMovenaDoc::HighestFunction + 1> keys = [] {
        std::array<std::string, CMovenaDoc::HighestFunction + 1> names;
        for (int n = 1; n <= CMovenaDoc::HighestFunction; ++n) names[n] = "F" + std::to_string(n);
        return names;
    }();
    return keys[function];
}

// "F1Latch" .. "F28Latch" at index 1..28.
const std::string& FunctionLatchKey(int function) {
    static const std::array<std::string, CMovenaDoc::HighestFunction + 1> keys = [] {
        std::array<std::string, CMovenaDoc::HighestFunction + 1> names;
        for (int n = 1; n <= CMovenaDoc::HighestFunction; ++n) {
            names[n] = "F" + std::to_string(n) + "Latch";
        }
        return names;
    }();
    return keys[function];
}

// The keys of a definition section, as the close deletes them.
const ProfileNameSet& DefinitionKeys() {
    static const ProfileNameSet keys = [] {
        std::vector<std::string_view> names = {NameKey, BitmapKey};
        for (int n = 0; n < CMovenaDoc::SpeedSteps; ++n) names.push_back(SpeedStepKey(n));
        names.push_back(AccelerationKey);
        names.push_back(BrakingKey);
        for (int n = 1; n <= CMovenaDoc::HighestFunction; ++n) {
            names.push_back(FunctionLabelKey(n));
            names.push_back(FunctionLatchKey(n));
        }
        return ProfileNameSet(names);
    }();
    return keys;
}

std::string SlotKey(int slot) {
    char key[24];
    std::snprintf(key, sizeof key, "Loc%d", slot + 1);
    return key;
}
}  // namespace

CMovenaDoc::CMovenaDoc(Profile& profile) : profile_(profile) {
    // The grid starts empty and the slots with their record defaults by member initialisation.
    // Nearly two thousand reads; inside a batch the file is read once for all of them.
    Profile::Batch batch(profile_);
    LoadSettings();
    LoadDefinitions();
    LoadSlots();
}

void CMovenaDoc::LoadSettings() {
    ScrollTrack =
        profile_.GetProfileInt(CompatibilitySection, ScrollTrackKey, ScrollTrackDefault) == 1;
    SwitchRefresh =
        profile_.GetProfileInt(SystemSection, SwitchRefreshKey, SwitchRefreshDefault) == 1;
    SwitchRefreshMilliSecs = profile_.GetProfileInt(SystemSection, SwitchRefreshMilliSecsKey,
                                                    SwitchRefreshMilliSecsDefault);
    GameportRefreshMilliSecs =
        profile_.GetProfileInt(GameportSection, GameportRefreshKey, GameportRefreshDefault);
}

void CMovenaDoc::LoadDefinitions() {
    DefinedCount = 0;
    // One look into the profile for all definitions.
    const std::vector<Profile::Section> sections = profile_.GetProfileSections(DefinableSections());
    for (int a = FirstAddress; a <= LastAddress; ++a) {
        const Profile::Section& section = sections[a - FirstAddress];
        if (section.Empty()) {
            // Nearly every address: the defaults, without asking for each key.
            Name[a].clear();
            Bitmap[a].clear();
            for (int n = 0; n < SpeedSteps; ++n) Kmh[a][n] = n;
            for (std::string& label : FunctionLabels[a]) label.clear();
            MomentaryFunctions[a] = 0;
            continue;
        }
        Name[a] = section.GetString(NameKey, "");
        Bitmap[a] = section.GetString(BitmapKey, "");
        // A missing value reads as the step number, so an undefined loco shows its steps. A
        // hand-edited value the display cannot show stands at the nearest one it can, so the
        // roster written back at close holds only values the dialog accepts.
        for (int n = 0; n < SpeedSteps; ++n) {
            Kmh[a][n] = std::clamp(section.GetInt(SpeedStepKey(n), n), MinKmh, MaxKmh);
        }
        Acceleration[a] = LimitMomentum(section.GetInt(AccelerationKey, MomentumDefault));
        Braking[a] = LimitMomentum(section.GetInt(BrakingKey, MomentumDefault));
        // Only "0" makes a function momentary; any other value keeps the default, latching,
        // and takes nothing else of the definition with it.
        MomentaryFunctions[a] = 0;
        for (int n = 1; n <= HighestFunction; ++n) {
            FunctionLabels[a][n] = section.GetString(FunctionLabelKey(n), "");
            if (section.GetString(FunctionLatchKey(n), "") == MomentaryValue) {
                MomentaryFunctions[a] |= 1u << n;
            }
        }
        if (!Name[a].empty()) DefinedAddresses[DefinedCount++] = a;
    }
}

void CMovenaDoc::LoadSlots() {
    for (int i = 0; i < SlotCount; ++i) {
        // A missing selection is an empty panel: a first start must not drive (and stop) locos
        // that other controllers on the layout may be running. Only an address the roster can
        // hold is driven; anything else (0, 150, 999, a word) would reach a stranger's loco, or
        // every loco at once, so such a panel starts empty too.
        const int address =
            profile_.GetProfileInt(LastSelectionSection, SlotKey(i), ThrottleSlot::EmptyAddress);
        Slots[i].Address = address >= FirstAddress && address <= LastAddress
                               ? static_cast<uint8_t>(address)
                               : ThrottleSlot::EmptyAddress;
    }
}

int CMovenaDoc::OnNewDocument() { return 1; }

void CMovenaDoc::Serialize(bool isStoring, std::istream* file) {
    if (isStoring || file == nullptr || !LayoutLoader) return;
    file->clear();
    file->seekg(0);
    LayoutLoader(*this, *file);
}

bool CMovenaDoc::OnCloseDocument() {
    // Some three thousand keys; one batch writes the file once, with the same result as a write
    // for each, and each definition's keys go in one write to its section.
    Profile::Batch batch(profile_);
    bool written = true;

    for (int i = 0; i < SlotCount; ++i) {
        written &= profile_.WriteProfileInt(LastSelectionSection, SlotKey(i), Slots[i].Address);
    }
    // Every definition goes first, so one that was deleted in the dialog leaves no keys behind.
    // Only its keys go; the section itself and anything else in it stay.
    written &= profile_.DeleteProfileKeys(DefinableSections(), DefinitionKeys());
    std::vector<std::pair<std::string_view, std::string>> keys;
    for (int p = 0; p < DefinedCount; ++p) {
        const int a = DefinedAddresses[p];
        // Whole strings, as the load read them: a NUL byte must not cut a name short.
        keys.clear();
        keys.emplace_back(NameKey, Name[a]);
        keys.emplace_back(BitmapKey, Bitmap[a]);
        for (int n = 0; n < SpeedSteps; ++n) {
            keys.emplace_back(SpeedStepKey(n), std::to_string(Kmh[a][n]));
        }
        if (Acceleration[a] != MomentumDefault) {
            keys.emplace_back(AccelerationKey, std::to_string(Acceleration[a]));
        }
        if (Braking[a] != MomentumDefault) {
            keys.emplace_back(BrakingKey, std::to_string(Braking[a]));
        }
        for (int n = 1; n <= HighestFunction; ++n) {
            if (!FunctionLabels[a][n].empty()) {
                keys.emplace_back(FunctionLabelKey(n), FunctionLabels[a][n]);
            }
            if ((MomentaryFunctions[a] >> n & 1u) != 0) {
                keys.emplace_back(FunctionLatchKey(n), MomentaryValue);
            }
        }
        written &= profile_.WriteProfileKeys(DefinitionSection(a), keys);
    }
    // Commit first: it ends the batch whatever the single writes gave.
    const bool committed = batch.Commit();
    return committed && written;
}

void CMovenaDoc::OnLocoSettings(int& sendEnabled, const std::function<void()>& runDialog) {
    sendEnabled = 0;
    if (runDialog) runDialog();
    // Set, not restored: the desk sends again whatever the flag held before.
    sendEnabled = 1;
}

void CMovenaDoc::RemoveDefinedAt(int p) {
    if (p < 0 || p >= DefinedCount) return;
    for (int q = p; q + 1 < DefinedCount; ++q) DefinedAddresses[q] = DefinedAddresses[q + 1];
    --DefinedCount;
}

int CMovenaDoc::AppendDefined(int a) {
    if (a < FirstAddress || a > LastAddress || DefinedCount >= AddressCount) return 0;
    DefinedAddresses[DefinedCount++] = a;
    return 1;
}

int32_t CMovenaDoc::LimitMomentum(int64_t tenths) {
    if (tenths < 0) return 0;
    return tenths > MaxMomentumTenths ? MaxMomentumTenths : static_cast<int32_t>(tenths);
}

int32_t CMovenaDoc::SpeedKmh(int i) const {
    if (i < 0 || i >= SlotCount) return 0;
    const ThrottleSlot& slot = Slots[i];
    // Address 0 and 100..254 can only come from a hand-edited profile; such a slot shows its
    // step as an undefined loco does, instead of reading outside the tables.
    if (slot.Address < FirstAddress || slot.Address > LastAddress || slot.SpeedStep >= SpeedSteps) {
        return slot.SpeedStep;
    }
    return Kmh[slot.Address][slot.SpeedStep];
}

int32_t CMovenaDoc::FineSpeedKmh(int i) const {
    if (i < 0 || i >= SlotCount) return 0;
    const ThrottleSlot& slot = Slots[i];
    if (slot.Address < FirstAddress || slot.Address > LastAddress) return slot.SpeedStep;
    const int lower = std::min<int>(slot.FineSpeed / FineSpeedPerStep, SpeedSteps - 1);
    const int part = slot.FineSpeed - lower * FineSpeedPerStep;
    const int32_t from = Kmh[slot.Address][lower];
    if (part <= 0 || lower + 1 >= SpeedSteps) return from;
    const int32_t to = Kmh[slot.Address][lower + 1];
    // Whole numbers throughout: twice the share, plus one step for rounding, halved.
    const int32_t twice = 2 * (to - from) * part;
    const int32_t rounded = twice >= 0 ? (twice + FineSpeedPerStep) / (2 * FineSpeedPerStep)
                                       : -((-twice + FineSpeedPerStep) / (2 * FineSpeedPerStep));
    return from + rounded;
}

void CMovenaDoc::SetCell(int x, int y, int kind, int p1, int32_t p2, int32_t p3) {
    if (x < 0 || x >= LayoutColumns || y < 0 || y >= LayoutRows) return;
    LayoutCell& cell = Grid[x][y];
    cell.Kind = static_cast<uint8_t>(kind);
    cell.State = 0;
    cell.Param1 = static_cast<uint8_t>(p1);
    cell.Param2 = p2;
    cell.Param3 = p3;
}
