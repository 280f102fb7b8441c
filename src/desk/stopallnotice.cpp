// SPDX-License-Identifier: GPL-3.0-or-later
#include "stopallnotice.h"

std::string StopAllNotice(int stopped, int unacknowledged, int waitingForZero) {
    if (stopped == 0) return "Alle Loks anhalten: kein Regler belegt";
    std::string text =
        "Alle Loks angehalten (" + std::to_string(stopped) + (stopped == 1 ? " Lok)" : " Loks)");
    if (unacknowledged > 0) {
        text += ", " + std::to_string(unacknowledged) + " ohne Bestätigung";
    }
    if (waitingForZero > 0) {
        text += ", " + std::to_string(waitingForZero) + " Regler erst auf 0 stellen";
    }
    return text;
}
