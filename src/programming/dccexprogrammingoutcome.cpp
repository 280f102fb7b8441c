// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammingoutcome.h"

namespace {
using Outcome = DccExProgrammingResult::Outcome;
using Operation = DccExProgrammingRequest::Operation;

std::string Number(int n) { return std::to_string(n); }

// What was asked, as the end of a sentence that says it did not happen.
std::string NotDone(const DccExProgrammingRequest& request) {
    return request.IsRead() ? "kein Wert gelesen." : "Schreiben nicht bestätigt.";
}

std::string DoneText(const DccExProgrammingRequest& request, int value) {
    switch (request.What) {
        case Operation::ReadCv:
            return "CV " + Number(request.Cv) + " gelesen: " + Number(value) + ".";
        case Operation::WriteCv:
            return "CV " + Number(request.Cv) + " = " + Number(value) +
                   " geschrieben, von der Zentrale geprüft.";
        case Operation::ReadBit:
            return "Bit " + Number(request.Bit) + " von CV " + Number(request.Cv) +
                   " gelesen: " + Number(value) + ".";
        case Operation::WriteBit:
            return "Bit " + Number(request.Bit) + " von CV " + Number(request.Cv) + " = " +
                   Number(value) + " geschrieben, von der Zentrale geprüft.";
        case Operation::ReadAddress:
            return "Adresse gelesen: " + Number(value) + (value > 127 ? " (lang)." : " (kurz).");
        case Operation::WriteAddress:
            return "Adresse " + Number(value) + " geschrieben, von der Zentrale geprüft.";
    }
    return {};
}
}  // namespace

std::string DccExResultText(const DccExProgrammingRequest& request,
                            const DccExProgrammingResult& result) {
    switch (result.outcome) {
        case Outcome::Done:
            return result.value ? DoneText(request, *result.value) : std::string();
        case Outcome::NoAcknowledge:
            return "Der Decoder antwortet nicht (-1): " + NotDone(request);
        case Outcome::CannotMeasure:
            return "Die Zentrale kann am Programmiergleis keinen Strom messen (-2): " +
                   NotDone(request);
        case Outcome::NoProgrammingTrack:
            return "Die Zentrale hat kein Programmiergleis (-3): " + NotDone(request);
        case Outcome::FailureCode:
            return "Die Zentrale meldet Fehler " + Number(result.code) + ": " + NotDone(request);
        case Outcome::LongAddressUnsupported:
            return "Der Decoder hat die lange Adresse " + Number(result.code) +
                   "; unter 128 fährt die Zentrale nur kurze Adressen.";
        case Outcome::Refused:
            return "Die Zentrale lehnt ab (<X>), etwa weil sie noch programmiert: " +
                   NotDone(request);
        case Outcome::TimedOut:
            return "Keine Antwort der Zentrale in " +
                   Number(static_cast<int>(result.timeoutMs / 1000)) + " s: " +
                   (request.IsRead() ? "kein Wert gelesen."
                                     : "ob geschrieben wurde, ist unbekannt.");
        case Outcome::ConnectionLost:
            return "Keine Verbindung zur Zentrale: " + NotDone(request);
        case Outcome::Stopped:
            return std::string("Abgebrochen: ") +
                   (request.IsRead() ? "kein Wert gelesen."
                                     : "ob geschrieben wird, ist unbekannt.") +
                   " Die Zentrale führt den Vorgang noch zu Ende; ihre Antwort wird verworfen.";
        case Outcome::SentOnMain:
        case Outcome::NotSent:
            break;
    }
    return {};
}

std::string DccExOnMainResultText(int cab, const DccExProgrammingResult& result) {
    switch (result.outcome) {
        case Outcome::SentOnMain:
            return "An Lok " + Number(cab) +
                   " auf dem Hauptgleis gesendet; ob der Decoder ihn übernommen hat, lässt sich "
                   "nicht zurücklesen.";
        case Outcome::ConnectionLost:
            return "Keine Verbindung zur Zentrale: nicht gesendet.";
        default:
            break;
    }
    return {};
}
