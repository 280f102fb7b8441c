// SPDX-License-Identifier: GPL-3.0-or-later
#include "programmingoutcome.h"

std::string WriteOutcomeText(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::Confirmed:
            return "Schreiben von der Zentrale bestätigt.";
        case WriteOutcome::Refused:
            return "Schreiben abgelehnt: der Decoder hat den Wert nicht übernommen.";
        case WriteOutcome::NoAnswer:
            return "Keine Antwort der Zentrale: ob geschrieben wurde, ist unbekannt.";
        case WriteOutcome::ConnectionLost:
            return "Keine Verbindung zur Zentrale: Schreiben nicht bestätigt.";
        case WriteOutcome::NotSent:
            break;
    }
    return {};
}

std::string ReadOutcomeText(ReadOutcome outcome) {
    switch (outcome) {
        case ReadOutcome::Read:
            return "Wert gelesen.";
        case ReadOutcome::NoAnswer:
            return "Keine Antwort der Zentrale: kein Wert gelesen.";
        case ReadOutcome::NothingConfirmed:
            return "Kein Wert bestätigt: kein Wert gelesen.";
        case ReadOutcome::ConnectionLost:
            return "Keine Verbindung zur Zentrale: kein Wert gelesen.";
        case ReadOutcome::Stopped:
            return "Abgebrochen: kein Wert gelesen.";
        case ReadOutcome::NotSent:
            break;
    }
    return {};
}
