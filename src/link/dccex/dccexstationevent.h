// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dccexframereader.h"

// A station's version as far as it can be read: "5.6.0" is 5, 6, 0; a suffix ("4.2.3 rc1")
// is kept only in the text. Parts that cannot be read stay -1.
struct DccExVersion {
    int Major = -1;
    int Minor = -1;
    int Patch = -1;

    static DccExVersion Parse(std::string_view text);
    // True when this version is known and at least major.minor.patch.
    bool AtLeast(int major, int minor, int patch = 0) const;
};

// What one frame from the station means. Lines this program does not use (turnouts,
// sensors, clock, ...) are Ignored; a known line of the wrong shape is Malformed. Neither is
// an error of the station.
struct DccExStationEvent {
    enum class Kind {
        Loco,           // <l cab reg speedByte functMap>
        Power,          // <p0> <p1> <p1 MAIN> <p1 PROG> <p1 JOIN> <p0 A> ...
        TrackMode,      // <= A MAIN>
        Banner,         // <iDCC-EX V-... / board / driver / G-build> (also iDCCEX)
        ClassicBanner,  // <iDCC++ BASE STATION ...>: the older dialect, not spoken here
        Error,          // <X>
        Forgotten,      // <- cab>
        Paused,         // <!PAUSED>
        Resumed,        // <!RESUMED>
        Capacity,       // <# n>
        // Programming results. Value (or Address) below 0 is a failure with that code.
        CvValue,                 // <v cv value>; <r cv value> and <w cv value> (written forms) too,
                                 // with Opcode telling which; the old <rn1|n2|cv value> with Echo
        CvBitValue,              // <v cv bit value>; <r0|0|cv bit value> and <rn1|n2|cv bit value>
        Address,                 // <r addr>
        LongAddressUnsupported,  // <r LONG n UNSUPPORTED>: Address holds n
        AddressWritten,          // <w addr>
        LocoId,                  // <r LOCOID n>
        Consist,                 // <r CONSIST n>
        CvOnMain,                // <r cab cv value>
        Diagnostic,              // <* ... *>
        Stray,                   // text outside frames
        Dropped,                 // input too long, discarded
        Ignored,
        Malformed,
    };

    // Failure codes of programming results.
    static constexpr int NoAcknowledge = -1;
    static constexpr int CannotMeasure = -2;
    static constexpr int NoProgrammingTrack = -3;
    // The functions this program drives, F0 to F28.
    static constexpr uint32_t FunctionMask = 0x1FFFFFFF;

    Kind What = Kind::Ignored;
    char Opcode = '\0';

    // Loco: speed 0..126 (0 when emergency-stopped), direction 1 forward.
    int Cab = 0;
    int Reg = 0;  // the station's own slot number; -1 when the station does not know the loco
    int Speed = 0;
    bool EmergencyStopped = false;
    int Direction = 1;
    uint32_t Functions = 0;     // F0-F28
    uint32_t AllFunctions = 0;  // every bit the station sent

    // Power: On, and Track "" for the whole station, else MAIN, PROG, JOIN or a letter.
    // TrackMode: Track is the letter, Mode the mode (upper case).
    bool On = false;
    std::string Track;
    std::string Mode;

    // Banner.
    std::string VersionText;
    DccExVersion Version;
    std::string Board;
    std::string Driver;
    std::string Build;

    // Capacity, programming results.
    int Count = 0;
    int Cv = 0;
    int Bit = -1;
    int Value = 0;
    int Address = 0;
    bool Echo = false;
    int Echo1 = 0;
    int Echo2 = 0;

    // Diagnostic, Stray, Dropped: the text; Dropped also how many bytes went.
    std::string Text;
    size_t DroppedBytes = 0;

    // The answer to <t cab> for a loco the station does not drive (<l cab -1 128 0>): it says
    // nothing about the loco's state and must not be applied as one.
    bool UnknownToStation() const { return What == Kind::Loco && Reg < 0; }
    bool IsProgrammingResult() const;
    // A programming result that reports a failure (any negative value).
    bool IsFailure() const;
    // The value or address of a programming result.
    int Result() const;

    static DccExStationEvent Decode(const DccExFrame& frame);
    // The text between a reply's brackets (a whole line with its brackets is also taken).
    static DccExStationEvent DecodeReply(std::string_view text);
};
