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
#include "profiletext.h"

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

constexpr const char* DefinitionPrefix = "LocDef_";

// "LocDef_07", "LocDef_1234": as many digits as the address needs, at least two.
std::string DefinitionSection(int address) {
    char section[24];
    std::snprintf(section, sizeof section, "LocDef_%02d", address);
    return section;
}

// The address whose definition section this is, by its folded name; 0 for any other section.
// Only the name the program itself writes counts ("LocDef_7" and "LocDef_007" are not 7), so
// a section it never wrote is never read or rewritten as a definition.
int AddressOfSection(const std::string& folded) {
    const std::string prefix = FoldName(DefinitionPrefix);
    if (folded.size() <= prefix.size() || folded.size() > prefix.size() + 5 ||
        folded.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    int address = 0;
    for (std::size_t i = prefix.size(); i < folded.size(); ++i) {
        if (folded[i] < '0' || folded[i] > '9') return 0;
        address = address * 10 + (folded[i] - '0');
    }
    if (address < 1 || address > AddressRange::HighestAddress) return 0;
    return FoldName(DefinitionSection(address)) == folded ? address : 0;
}

// The addresses of the definition sections the profile holds, ascending.
std::vector<int> DefinitionSectionsIn(const Profile& profile) {
    std::vector<int> addresses;
    for (const std::string& name : profile.GetProfileSectionNames()) {
        if (const int address = AddressOfSection(name)) addresses.push_back(address);
    }
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

ProfileNameSet SectionsOf(const std::vector<int>& addresses) {
    std::vector<std::string> names;
    names.reserve(addresses.size());
    for (const int address : addresses) names.push_back(DefinitionSection(address));
    return ProfileNameSet(names);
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

CMovenaDoc::CMovenaDoc(Profile& profile, const AddressRange& addresses)
    : profile_(profile), addresses_(addresses) {
    // The grid starts empty and the slots with their record defaults by member initialisation.
    // Inside a batch the file is read once for all the reads.
    Profile::Batch batch(profile_);
    LoadSettings();
    LoadDefinitions();
    LoadSlots();
    loadDrop_ = UseAddressRange(addresses);
    // A panel the profile says drove a loco the roster has no definition for was edited by
    // hand or drove a stranger; it starts empty without a word, as it always did. One that
    // drove a loco of the roster is named with it.
    std::erase_if(loadDrop_.Panels, [this](const AddressDrop::Panel& panel) {
        return std::find(aside_.begin(), aside_.end(), panel.Address) == aside_.end();
    });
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
    DefinedAddresses.clear();
    definitions_.clear();
    // Only the sections the profile holds, and one look into it for all of them.
    const std::vector<int> addresses = DefinitionSectionsIn(profile_);
    const std::vector<Profile::Section> sections = profile_.GetProfileSections(SectionsOf(addresses));
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const Profile::Section& section = sections[i];
        // A section without keys holds nothing: the address reads as undefined.
        if (section.Empty()) continue;
        const int a = addresses[i];
        LocoDefinition& loco = definitions_[a];
        loco.Name = section.GetString(NameKey, "");
        loco.Bitmap = section.GetString(BitmapKey, "");
        // A missing value reads as the step number, so an undefined loco shows its steps. A
        // hand-edited value the display cannot show stands at the nearest one it can, so the
        // roster written back at close holds only values the dialog accepts.
        for (int n = 0; n < SpeedSteps; ++n) {
            loco.Kmh[n] = std::clamp(section.GetInt(SpeedStepKey(n), n), MinKmh, MaxKmh);
        }
        loco.Acceleration = LimitMomentum(section.GetInt(AccelerationKey, MomentumDefault));
        loco.Braking = LimitMomentum(section.GetInt(BrakingKey, MomentumDefault));
        // Only "0" makes a function momentary; any other value keeps the default, latching,
        // and takes nothing else of the definition with it.
        for (int n = 1; n <= HighestFunction; ++n) {
            loco.FunctionLabels[n] = section.GetString(FunctionLabelKey(n), "");
            if (section.GetString(FunctionLatchKey(n), "") == MomentaryValue) {
                loco.MomentaryFunctions |= 1u << n;
            }
        }
        if (!loco.Name.empty()) DefinedAddresses.push_back(a);
    }
}

void CMovenaDoc::LoadSlots() {
    for (int i = 0; i < SlotCount; ++i) {
        // A missing selection is an empty panel: a first start must not drive (and stop) locos
        // that other controllers on the layout may be running. The family's own empty value
        // (255 on the first family, 0 on DCC-EX) empties the panel too, and so does anything no
        // family drives (0, -4, a word), which would reach a stranger's loco or every loco at
        // once. An address the family cannot drive is emptied by the range, which names it
        // when the roster holds its definition.
        const int address =
            profile_.GetProfileInt(LastSelectionSection, SlotKey(i), addresses_.EmptyPanel);
        const bool drivable = address != addresses_.EmptyPanel && address >= 1 &&
                              address <= AddressRange::HighestAddress;
        Slots[i].Address = drivable ? address : ThrottleSlot::EmptyAddress;
    }
}

const LocoDefinition& CMovenaDoc::Definition(int a) const {
    static const LocoDefinition undefined;
    const auto found = definitions_.find(a);
    return found != definitions_.end() ? found->second : undefined;
}

LocoDefinition* CMovenaDoc::EditDefinition(int a) {
    if (a < 1 || a > AddressRange::HighestAddress) return nullptr;
    return &definitions_[a];
}

AddressDrop CMovenaDoc::UseAddressRange(const AddressRange& addresses) {
    AddressDrop drop = std::exchange(loadDrop_, {});
    addresses_ = addresses;
    const auto has = [](const std::vector<int32_t>& list, int32_t a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    std::vector<int32_t> listed;
    for (const int32_t a : DefinedAddresses) {
        if (addresses_.Holds(a)) {
            listed.push_back(a);
        } else if (!has(aside_, a)) {
            aside_.push_back(a);
            drop.Definitions.push_back(a);
        }
    }
    // Back in range: listed again where the ascending order puts it.
    std::vector<int32_t> stillAside;
    for (const int32_t a : aside_) {
        if (!addresses_.Holds(a)) {
            stillAside.push_back(a);
        } else if (!has(listed, a)) {
            listed.insert(std::find_if(listed.begin(), listed.end(),
                                       [a](int32_t b) { return b > a; }),
                          a);
        }
    }
    std::sort(stillAside.begin(), stillAside.end());
    aside_ = std::move(stillAside);
    DefinedAddresses = std::move(listed);
    // What the load left out and this range offers again is no drop; a panel the load emptied
    // for it drives its loco again, unless another panel took the loco meanwhile.
    std::erase_if(drop.Definitions, [this](int a) { return addresses_.Holds(a); });
    std::erase_if(drop.Panels, [this](const AddressDrop::Panel& panel) {
        if (!addresses_.Holds(panel.Address)) return false;
        const bool taken = std::any_of(Slots.begin(), Slots.end(), [&panel](const ThrottleSlot& s) {
            return s.Address == panel.Address;
        });
        if (!taken && !Slots[panel.Index].Occupied()) Slots[panel.Index].Address = panel.Address;
        return true;
    });
    std::sort(drop.Definitions.begin(), drop.Definitions.end());
    drop.Definitions.erase(std::unique(drop.Definitions.begin(), drop.Definitions.end()),
                           drop.Definitions.end());
    for (int i = 0; i < SlotCount; ++i) {
        ThrottleSlot& slot = Slots[i];
        if (!slot.Occupied() || addresses_.Holds(slot.Address)) continue;
        drop.Panels.push_back({i, slot.Address});
        slot.Address = ThrottleSlot::EmptyAddress;
    }
    return drop;
}

int CMovenaDoc::OnNewDocument() { return 1; }

void CMovenaDoc::Serialize(bool isStoring, std::istream* file) {
    if (isStoring || file == nullptr || !LayoutLoader) return;
    file->clear();
    file->seekg(0);
    LayoutLoader(*this, *file);
}

std::vector<int> CMovenaDoc::AddressesToRewrite() const {
    std::vector<int> addresses;
    for (const int a : DefinitionSectionsIn(profile_)) {
        if (addresses_.Holds(a)) addresses.push_back(a);
    }
    addresses.insert(addresses.end(), DefinedAddresses.begin(), DefinedAddresses.end());
    addresses.insert(addresses.end(), aside_.begin(), aside_.end());
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

bool CMovenaDoc::OnCloseDocument() {
    // Some three thousand keys; one batch writes the file once, with the same result as a write
    // for each, and each definition's keys go in one write to its section.
    Profile::Batch batch(profile_);
    bool written = true;

    for (int i = 0; i < SlotCount; ++i) {
        const int stored = Slots[i].Occupied() ? Slots[i].Address : addresses_.EmptyPanel;
        written &= profile_.WriteProfileInt(LastSelectionSection, SlotKey(i), stored);
    }
    // Every definition of the range goes first, so one that was deleted in the dialog leaves no
    // keys behind. Only its keys go; the section itself and anything else in it stay. A
    // definition for an address the range does not hold and that was never listed stays as
    // it is.
    written &= profile_.DeleteProfileKeys(SectionsOf(AddressesToRewrite()), DefinitionKeys());
    std::vector<int32_t> kept = DefinedAddresses;
    kept.insert(kept.end(), aside_.begin(), aside_.end());
    std::vector<std::pair<std::string_view, std::string>> keys;
    for (const int32_t a : kept) {
        const LocoDefinition& loco = Definition(a);
        // Whole strings, as the load read them: a NUL byte must not cut a name short.
        keys.clear();
        keys.emplace_back(NameKey, loco.Name);
        keys.emplace_back(BitmapKey, loco.Bitmap);
        for (int n = 0; n < SpeedSteps; ++n) {
            keys.emplace_back(SpeedStepKey(n), std::to_string(loco.Kmh[n]));
        }
        if (loco.Acceleration != MomentumDefault) {
            keys.emplace_back(AccelerationKey, std::to_string(loco.Acceleration));
        }
        if (loco.Braking != MomentumDefault) {
            keys.emplace_back(BrakingKey, std::to_string(loco.Braking));
        }
        for (int n = 1; n <= HighestFunction; ++n) {
            if (!loco.FunctionLabels[n].empty()) {
                keys.emplace_back(FunctionLabelKey(n), loco.FunctionLabels[n]);
            }
            if ((loco.MomentaryFunctions >> n & 1u) != 0) {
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
    if (p < 0 || p >= DefinedCount()) return;
    DefinedAddresses.erase(DefinedAddresses.begin() + p);
}

int CMovenaDoc::AppendDefined(int a) {
    if (!addresses_.Holds(a)) return 0;
    DefinedAddresses.push_back(a);
    return 1;
}

int32_t CMovenaDoc::LimitMomentum(int64_t tenths) {
    if (tenths < 0) return 0;
    return tenths > MaxMomentumTenths ? MaxMomentumTenths : static_cast<int32_t>(tenths);
}

int32_t CMovenaDoc::SpeedKmh(int i) const {
    if (i < 0 || i >= SlotCount) return 0;
    const ThrottleSlot& slot = Slots[i];
    if (slot.SpeedStep >= SpeedSteps) return slot.SpeedStep;
    return Definition(slot.Address).Kmh[slot.SpeedStep];
}

int32_t CMovenaDoc::FineSpeedKmh(int i) const {
    if (i < 0 || i >= SlotCount) return 0;
    const ThrottleSlot& slot = Slots[i];
    const LocoDefinition& loco = Definition(slot.Address);
    const int lower = std::min<int>(slot.FineSpeed / FineSpeedPerStep, SpeedSteps - 1);
    const int part = slot.FineSpeed - lower * FineSpeedPerStep;
    const int32_t from = loco.Kmh[lower];
    if (part <= 0 || lower + 1 >= SpeedSteps) return from;
    const int32_t to = loco.Kmh[lower + 1];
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
