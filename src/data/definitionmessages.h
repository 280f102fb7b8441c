// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "addressrange.h"

// The texts the definitions dialogs show in their message boxes.
namespace DefinitionMessages {

// The boxes carry the application's title, blank included.
inline constexpr const char* MessageTitle = "Movena ";
inline constexpr const char* AskStore = "Änderungen speichern ?";
inline constexpr const char* AskDelete = "Lok-Definition löschen ?";
// An empty new-address field, and an address the family's range does not take for a new loco.
inline std::string EnterAddressText(const AddressRange& addresses) {
    return "Geben Sie eine gültige Lokadresse im Bereich von " + std::to_string(addresses.First) +
           " bis " + std::to_string(addresses.LastNew) + " ein !";
}
inline std::string AddressRangeText(const AddressRange& addresses) {
    return "Gültige Lokadressen liegen im Bereich von " + std::to_string(addresses.First) +
           " bis " + std::to_string(addresses.LastNew) + " !";
}
// The dialog framework's prompt for a field that holds no whole number, as a German system
// shows it.
inline constexpr const char* NotAnInteger = "Bitte eine ganze Zahl eingeben.";
inline constexpr const char* AddressInUse = "Diese Lokadresse wird bereits verwendet !";
// A km/h field that holds no whole number from 0 to 999; step is the field's speed step.
inline std::string SpeedRangeText(int step) {
    return "Geben Sie bei St. " + std::to_string(step) +
           " eine ganze Zahl von 0 bis 999 (km/h) ein !";
}

// A momentum field ("Anfahren (s)", "Bremsen (s)") that holds no time the desk takes.
inline std::string MomentumRangeText(const std::string& field) {
    return "Geben Sie bei " + field +
           " eine Zeit von 0 bis 60 Sekunden mit höchstens einer Nachkommastelle ein "
           "(z. B. 2,8) !";
}

}  // namespace DefinitionMessages
