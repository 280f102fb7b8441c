// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts the definitions dialogs show in their message boxes.
namespace DefinitionMessages {

// The boxes carry the application's title, blank included.
inline constexpr const char* MessageTitle = "Movena ";
inline constexpr const char* AskStore = "Änderungen speichern ?";
inline constexpr const char* AskDelete = "Lok-Definition löschen ?";
inline constexpr const char* EnterAddress =
    "Geben Sie eine gültige Lokadresse im Bereich von 1 bis 98 ein !";
inline constexpr const char* NotAnInteger = "Please enter an integer.";
inline constexpr const char* AddressRange = "Gültige Lokadressen liegen im Bereich von 1 bis 98 !";
inline constexpr const char* AddressInUse = "Diese Lokadresse wird bereits verwendet !";

}  // namespace DefinitionMessages
