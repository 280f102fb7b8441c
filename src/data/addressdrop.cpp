// SPDX-License-Identifier: GPL-3.0-or-later
#include "addressdrop.h"

namespace {
std::string Listed(const std::vector<int>& addresses) {
    std::string text;
    for (const int address : addresses) {
        if (!text.empty()) text += ", ";
        text += std::to_string(address);
    }
    return text;
}
}  // namespace

std::string AddressDropText(const AddressDrop& drop, const AddressRange& range) {
    if (drop.Empty()) return {};
    std::string text = "Diese Zentrale fährt nur die Lokadressen " + std::to_string(range.First) +
                       " bis " + std::to_string(range.Last) + ".";
    if (!drop.Definitions.empty()) {
        text += drop.Definitions.size() == 1 ? " Die Lokdefinition " : " Die Lokdefinitionen ";
        text += Listed(drop.Definitions);
        text += drop.Definitions.size() == 1
                    ? " wird nicht angeboten; sie bleibt im Profil erhalten."
                    : " werden nicht angeboten; sie bleiben im Profil erhalten.";
    }
    for (const AddressDrop::Panel& panel : drop.Panels) {
        text += " Regler " + std::to_string(panel.Index + 1) + " (Lok " +
                std::to_string(panel.Address) + ") ist jetzt leer.";
    }
    return text;
}
