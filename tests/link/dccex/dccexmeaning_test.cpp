// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexmeaning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pairs a line with the German text expected for it; both tests below share it.
struct Case {
    std::string line;
    std::string meaning;
};

// OfCommand takes a whole sent line, angle brackets included. Speed -1 reads as emergency stop and
// 0 as stop; the four-number throttle names the cab, its second number, not the first;
// function-group byte 144 stands for F0–F4, and 223 with a second number for F21–F28.
TEST(DccExMeaning, OfSentLines) {
    const std::vector<Case> table = {
        {"<t 3 63 1>", "Lok 3: Fahrstufe 63 von 126 vorwärts"},
        {"<t 3 0 0>", "Lok 3: Halt rückwärts"},
        {"<t 3 -1 1>", "Lok 3: Nothalt"},
        {"<t 1 3 5 1>", "Lok 3: Fahrstufe 5 von 126 vorwärts"},
        {"<t 3>", "Lok 3: Zustand erfragt"},
        {"<F 3 2 1>", "Lok 3: F2 ein"},
        {"<F 3 0 0>", "Lok 3: F0 aus"},
        {"<f 3 144>", "Lok 3: Funktionen F0–F4 gesetzt"},
        {"<f 3 223 1>", "Lok 3: Funktionen F21–F28 gesetzt"},
        {"<!>", "Alle Loks: Nothalt"},
        {"<1>", "Gleisspannung ein"},
        {"<0>", "Gleisspannung aus"},
        {"<1 MAIN>", "Gleisspannung Hauptgleis ein"},
        {"<0 PROG>", "Gleisspannung Programmiergleis aus"},
        {"<s>", "Zustand der Zentrale erfragt"},
        {"<- 3>", "Lok 3: abgemeldet"},
        {"<R 29>", "CV 29 lesen"},
        {"<V 29 5 0>", "CV 29 Bit 5 lesen"},
        {"<W 3 20>", "CV 3 schreiben: 20"},
        {"<B 29 5 1>", "CV 29 Bit 5 schreiben: 1"},
        {"<R>", "Adresse lesen"},
        {"<W 1234>", "Adresse schreiben: 1234"},
        {"<w 3 3 20>", "Lok 3: CV 3 auf dem Hauptgleis schreiben: 20"},
        {"<Z>", "Unbekannter Befehl"},
        {"<t 3 x 1>", "Fehlerhafter Befehl"},
    };
    for (const Case& c : table) EXPECT_EQ(DccExMeaning::OfCommand(c.line), c.meaning) << c.line;
}

// The loco rows show how a speed byte is read: 192 is 128 plus 64, so forward and step 64 − 1 =
// 63; 150 gives step 21 forward, and function map 5 has bits 0 and 2 set, so F0 and F2 are on; 129
// leaves 1, an emergency stop; -1 in the second field means the station does not know the loco.
TEST(DccExMeaning, OfStationLines) {
    const std::vector<Case> table = {
        {"l 3 0 192 0", "Lok 3: Fahrstufe 63 von 126 vorwärts"},
        {"l 3 0 150 5", "Lok 3: Fahrstufe 21 von 126 vorwärts, F0, F2 ein"},
        {"l 3 0 0 0", "Lok 3: Halt rückwärts"},
        {"l 3 0 129 0", "Lok 3: Nothalt"},
        {"l 3 -1 128 0", "Lok 3: der Zentrale unbekannt"},
        {"p1", "Gleisspannung ein"},
        {"p0", "Gleisspannung aus"},
        {"p1 JOIN", "Gleisspannung ein, Programmiergleis am Hauptgleis"},
        {"p0 A", "Gleisspannung Ausgang A aus"},
        {"iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim",
         "Zentrale: DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD"},
        {"iDCC++ BASE STATION FOR ARDUINO", "Zentrale: DCC++ (nicht unterstützt)"},
        {"X", "Zentrale meldet Fehler"},
        {"- 3", "Lok 3: von der Zentrale abgemeldet"},
        {"!PAUSED", "Alle Loks: Nothalt-Pause"},
        {"# 42", "Lokplätze: 42"},
        {"v 29 6", "CV 29 gelesen: 6"},
        {"v 29 -1", "CV 29 lesen fehlgeschlagen: keine Antwort des Decoders"},
        {"v 29 5 1", "CV 29 Bit 5 gelesen: 1"},
        {"r 3 20", "CV 3 geschrieben: 20"},
        {"r0|0|29 5 1", "CV 29 Bit 5 geschrieben: 1"},
        {"r 1234", "Adresse gelesen: 1234"},
        {"r -3", "Adresse lesen fehlgeschlagen: kein Programmiergleis"},
        {"r LONG 100 UNSUPPORTED", "Lange Adresse 100 ist nicht fahrbar"},
        {"w 1234", "Adresse geschrieben: 1234"},
        {"H 1 0", "Nicht ausgewertet"},
        {"l 3", "Fehlerhafte Meldung"},
    };
    for (const Case& c : table) {
        // Frames reach OfFrame without their angle brackets; every row here is a Reply, so its
        // text alone decides the meaning.
        EXPECT_EQ(DccExMeaning::OfFrame({DccExFrame::Kind::Reply, c.line, 0}), c.meaning) << c.line;
    }
    // For the other kinds the text is not read: only the kind decides, and for Dropped the byte
    // count, here 300, goes into the message.
    EXPECT_EQ(DccExMeaning::OfFrame({DccExFrame::Kind::Diagnostic, "License", 0}),
              "Meldung der Zentrale");
    EXPECT_EQ(DccExMeaning::OfFrame({DccExFrame::Kind::Stray, "AT", 0}),
              "Text außerhalb der Meldungen");
    EXPECT_EQ(DccExMeaning::OfFrame({DccExFrame::Kind::Dropped, "<", 300}),
              "Überlange Eingabe verworfen: 300 Bytes");
}

}  // namespace
