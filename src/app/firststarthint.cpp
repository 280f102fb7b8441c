// SPDX-License-Identifier: GPL-3.0-or-later
#include "firststarthint.h"

std::string FirstStartHint(const std::string& profilePath, const std::string& device) {
    return "Willkommen bei Movena.\n\n"
           "Die Einstellungen, die Lokdefinitionen und die Belegung der Regler werden in\n" +
           profilePath +
           "\ngespeichert.\n\n"
           "Die Zentrale wird an der Schnittstelle " +
           device +
           " erwartet. Eine andere nennt der Eintrag CommDevice im Abschnitt [System] dieser "
           "Datei, zum Beispiel:\n\n[System]\nCommDevice=/dev/ttyUSB0\n\n"
           "Die Änderung gilt beim nächsten Start.";
}
