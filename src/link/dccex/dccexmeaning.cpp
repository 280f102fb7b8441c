// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexmeaning.h"

namespace {

using Command = DccExCommandLine::Kind;
using Event = DccExStationEvent::Kind;

std::string Num(int value) { return std::to_string(value); }

std::string Loco(int cab) { return "Lok " + Num(cab) + ": "; }

// Any nonzero direction reads as forward; only 0 reads as backward.
std::string Direction(int direction) { return direction != 0 ? "vorwärts" : "rückwärts"; }

// "Fahrstufe 63 von 126 vorwärts", "Halt rückwärts", "Nothalt".
std::string Drive(int speed, int direction, bool emergency) {
    // A negative speed is shown as an emergency stop as well, so a speed of -1 gives "Nothalt"
    // even when emergency is false.
    if (emergency || speed < 0) return "Nothalt";
    if (speed == 0) return "Halt " + Direction(direction);
    return "Fahrstufe " + Num(speed) + " von 126 " + Direction(direction);
}

std::string OnOff(bool on) { return on ? "ein" : "aus"; }

// An empty track name means the power of all outputs; "JOIN" ignores on, since the line only ever
// says that power is on with the programming track joined to the main.
std::string PowerText(bool on, const std::string& track) {
    if (track.empty()) return "Gleisspannung " + OnOff(on);
    if (track == "MAIN") return "Gleisspannung Hauptgleis " + OnOff(on);
    if (track == "PROG") return "Gleisspannung Programmiergleis " + OnOff(on);
    if (track == "JOIN") return "Gleisspannung ein, Programmiergleis am Hauptgleis";
    return "Gleisspannung Ausgang " + track + " " + OnOff(on);
}

// Only the three codes named in DccExStationEvent get words; any other code is shown as its
// number, such as "Fehler -7".
std::string Failure(int code) {
    switch (code) {
        case DccExStationEvent::NoAcknowledge:
            return "keine Antwort des Decoders";
        case DccExStationEvent::CannotMeasure:
            return "Programmiergleis kann nicht messen";
        case DccExStationEvent::NoProgrammingTrack:
            return "kein Programmiergleis";
        default:
            return "Fehler " + Num(code);
    }
}

// "CV 29 gelesen: 6", or "CV 29 lesen fehlgeschlagen: keine Antwort des Decoders".
std::string Result(const std::string& what, const std::string& done, const std::string& doing,
                   int value) {
    // A negative value is a failure code, not a result; so a read that ends in NoAcknowledge gives
    // "CV 29 lesen fehlgeschlagen: keine Antwort des Decoders".
    if (value < 0) return what + " " + doing + " fehlgeschlagen: " + Failure(value);
    return what + " " + done + ": " + Num(value);
}

std::string FunctionList(uint32_t functions) {
    std::string list;
    // Only bits 0 to 28 are looked at, in rising order; functions 0b101 gives "F0, F2", and none
    // set gives an empty list.
    for (int fn = 0; fn <= 28; ++fn) {
        if ((functions & (1U << fn)) == 0) continue;
        if (!list.empty()) list += ", ";
        list += "F" + Num(fn);
    }
    return list;
}

std::string GroupText(int byte1, int byte2) {
    // A group command with a second byte is told apart by byte2 >= 0 and named by byte1 alone, 222
    // or 223; a one-byte group is found by its high bits, so 0x93 masked with 0xE0 is 0x80 and
    // gives F0–F4, while 0xB3 masked with 0xF0 gives F5–F8.
    if (byte2 >= 0) return byte1 == 222 ? "F13–F20" : byte1 == 223 ? "F21–F28" : "?";
    // The checks cannot overlap: 0xA0 and 0xB0 masked with 0xE0 give 0xA0, never 0x80.
    if ((byte1 & 0xE0) == 0x80) return "F0–F4";
    if ((byte1 & 0xF0) == 0xB0) return "F5–F8";
    if ((byte1 & 0xF0) == 0xA0) return "F9–F12";
    return "?";
}

}  // namespace

namespace DccExMeaning {

// A raw command line is parsed first, so a text that does not parse ends up as "Fehlerhafter
// Befehl" or "Unbekannter Befehl".
std::string OfCommand(std::string_view line) { return OfCommand(DccExCommandLine::Parse(line)); }

std::string OfCommand(const DccExCommandLine& c) {
    switch (c.What) {
        case Command::Throttle:
        case Command::ThrottleOld:
            // Both throttle forms read alike; a command never carries the emergency flag, so only
            // a negative speed shows "Nothalt".
            return Loco(c.Cab) + Drive(c.Speed, c.Direction, false);
        case Command::AskLoco:
            return Loco(c.Cab) + "Zustand erfragt";
        case Command::Function:
            // Only a state of exactly 1 reads "ein"; any other value reads "aus".
            return Loco(c.Cab) + "F" + Num(c.Function) + " " + OnOff(c.State == 1);
        case Command::FunctionGroup:
            return Loco(c.Cab) + "Funktionen " + GroupText(c.Byte1, c.Byte2) + " gesetzt";
        case Command::EmergencyStopAll:
            return "Alle Loks: Nothalt";
        case Command::Pause:
            return "Alle Loks: Nothalt-Pause";
        case Command::Resume:
            return "Alle Loks: Pause aufgehoben";
        case Command::PauseQuery:
            return "Nothalt-Pause erfragt";
        case Command::Power:
            return PowerText(c.On, c.Track);
        case Command::Status:
            return "Zustand der Zentrale erfragt";
        case Command::Capacity:
            return "Freie Lokplätze erfragt";
        case Command::Forget:
            return Loco(c.Cab) + "abgemeldet";
        case Command::ForgetAll:
            return "Alle Loks abgemeldet";
        case Command::TrackModes:
            return "Gleisausgänge erfragt";
        case Command::ReadCv:
            return "CV " + Num(c.Cv) + " lesen";
        case Command::VerifyCv:
            return "CV " + Num(c.Cv) + " lesen (vermutet " + Num(c.Value) + ")";
        case Command::VerifyBit:
            return "CV " + Num(c.Cv) + " Bit " + Num(c.Bit) + " lesen";
        case Command::WriteCv:
            return "CV " + Num(c.Cv) + " schreiben: " + Num(c.Value);
        case Command::WriteBit:
            return "CV " + Num(c.Cv) + " Bit " + Num(c.Bit) + " schreiben: " + Num(c.Value);
        case Command::ReadAddress:
            return "Adresse lesen";
        case Command::WriteAddress:
            return "Adresse schreiben: " + Num(c.Value);
        case Command::ReadLocoId:
            return "Lok-Kennung lesen";
        case Command::ReadConsist:
            return "Traktionsadresse lesen";
        case Command::WriteCvOnMain:
            return Loco(c.Cab) + "CV " + Num(c.Cv) +
                   " auf dem Hauptgleis schreiben: " + Num(c.Value);
        case Command::WriteBitOnMain:
            return Loco(c.Cab) + "CV " + Num(c.Cv) + " Bit " + Num(c.Bit) +
                   " auf dem Hauptgleis schreiben: " + Num(c.Value);
        case Command::ReadCvOnMain:
            return Loco(c.Cab) + "CV " + Num(c.Cv) + " auf dem Hauptgleis lesen";
        // An unknown command is one that parsed but is not known here, unlike a malformed one,
        // which falls out of the switch to the generic text below.
        case Command::Unknown:
            return "Unbekannter Befehl";
        case Command::Malformed:
            break;
    }
    return "Fehlerhafter Befehl";
}

// A frame is decoded as the family decodes it, so the monitor's text and the desk's action come
// from the same event.
std::string OfFrame(const DccExFrame& frame) { return OfEvent(DccExStationEvent::Decode(frame)); }

std::string OfEvent(const DccExStationEvent& e) {
    switch (e.What) {
        case Event::Loco: {
            // A loco the station does not drive has no speed worth showing, so this check has to
            // come before the drive text.
            if (e.UnknownToStation()) {
                return Loco(e.Cab) + "der Zentrale unbekannt";
            }
            std::string text = Loco(e.Cab) + Drive(e.Speed, e.Direction, e.EmergencyStopped);
            const std::string functions = FunctionList(e.Functions);
            // The function list is added only when at least one function is on: "Lok 3: Halt
            // vorwärts, F0 ein".
            if (!functions.empty()) text += ", " + functions + " ein";
            return text;
        }
        case Event::Power:
            return PowerText(e.On, e.Track);
        case Event::TrackMode:
            return "Gleisausgang " + e.Track + ": " + e.Mode;
        case Event::Banner: {
            std::string text = "Zentrale: DCC-EX " + e.VersionText;
            // Board and driver are added only when present, so a short banner gives no trailing
            // commas.
            if (!e.Board.empty()) text += ", " + e.Board;
            if (!e.Driver.empty()) text += ", " + e.Driver;
            return text;
        }
        case Event::ClassicBanner:
            return "Zentrale: DCC++ (nicht unterstützt)";
        case Event::Error:
            return "Zentrale meldet Fehler";
        case Event::Forgotten:
            return Loco(e.Cab) + "von der Zentrale abgemeldet";
        case Event::Paused:
            return "Alle Loks: Nothalt-Pause";
        case Event::Resumed:
            return "Alle Loks: Pause aufgehoben";
        case Event::Capacity:
            return "Lokplätze: " + Num(e.Count);
        case Event::CvValue:
            // Opcode 'v' is worded as a read; any other opcode as a write.
            return Result("CV " + Num(e.Cv), e.Opcode == 'v' ? "gelesen" : "geschrieben",
                          e.Opcode == 'v' ? "lesen" : "schreiben", e.Value);
        case Event::CvBitValue:
            return Result("CV " + Num(e.Cv) + " Bit " + Num(e.Bit),
                          e.Opcode == 'v' ? "gelesen" : "geschrieben",
                          e.Opcode == 'v' ? "lesen" : "schreiben", e.Value);
        case Event::Address:
            return Result("Adresse", "gelesen", "lesen", e.Address);
        case Event::LongAddressUnsupported:
            return "Lange Adresse " + Num(e.Address) + " ist nicht fahrbar";
        case Event::AddressWritten:
            return Result("Adresse", "geschrieben", "schreiben", e.Address);
        case Event::LocoId:
            return Result("Lok-Kennung", "gelesen", "lesen", e.Address);
        case Event::Consist:
            return Result("Traktionsadresse", "gelesen", "lesen", e.Address);
        case Event::CvOnMain:
            // A read on the main is tied to a loco, so the loco's address comes first.
            return Loco(e.Cab) + Result("CV " + Num(e.Cv), "gelesen", "lesen", e.Value);
        case Event::Diagnostic:
            return "Meldung der Zentrale";
        case Event::Stray:
            return "Text außerhalb der Meldungen";
        case Event::Dropped:
            // DroppedBytes is the full count of the overlong input, including the part kept as its
            // preview.
            return "Überlange Eingabe verworfen: " + std::to_string(e.DroppedBytes) + " Bytes";
        case Event::Ignored:
            return "Nicht ausgewertet";
        case Event::Malformed:
            break;
    }
    // Malformed events and any kind not listed above end here.
    return "Fehlerhafte Meldung";
}

}  // namespace DccExMeaning
