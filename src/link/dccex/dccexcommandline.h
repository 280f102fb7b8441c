// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A command line as the station receives it, taken apart: the simulator answers through it
// and the traffic monitor reads the meaning of a sent line from it. Only the shape is checked
// here (the opcode, how many numbers, that they are numbers); value ranges are the station's
// business, as each version draws them a little differently.
struct DccExCommandLine {
    enum class Kind {
        Throttle,          // <t cab speed dir>
        ThrottleOld,       // <t reg cab speed dir>
        AskLoco,           // <t cab>
        Function,          // <F cab fn state>
        FunctionGroup,     // <f cab byte1> or <f cab byte1 byte2>
        EmergencyStopAll,  // <!>
        Pause,             // <!P>
        Resume,            // <!R>
        PauseQuery,        // <!Q>
        Power,             // <1> <0> <1 MAIN> <0 PROG> <1 JOIN> <1 A> ...
        Status,            // <s>
        Capacity,          // <#>
        Forget,            // <- cab>
        ForgetAll,         // <->
        TrackModes,        // <=>
        ReadCv,            // <R cv>, and <R cv n1 n2> with Echo
        VerifyCv,          // <V cv guess>
        VerifyBit,         // <V cv bit guess>
        WriteCv,           // <W cv value>, and <W cv value n1 n2> with Echo
        WriteBit,          // <B cv bit value>, and <B cv bit value n1 n2> with Echo
        ReadAddress,       // <R>
        WriteAddress,      // <W address>
        ReadLocoId,        // <R LOCOID>
        ReadConsist,       // <R CONSIST>
        WriteCvOnMain,     // <w cab cv value>
        WriteBitOnMain,    // <b cab cv bit value>
        ReadCvOnMain,      // <r cab cv>
        Unknown,           // an opcode or form this program does not use
        Malformed,         // a known opcode with the wrong count or a word that is no number
    };

    Kind What = Kind::Malformed;
    char Opcode = '\0';
    int Cab = 0;
    int Reg = 0;    // ThrottleOld
    int Speed = 0;  // -1..126 when well formed for the station; not checked here
    int Direction = 0;
    int Function = 0;
    int State = 0;      // Function: 1 on, anything else off
    int Byte1 = 0;      // FunctionGroup
    int Byte2 = -1;     // FunctionGroup: -1 for the one-byte form
    bool On = false;    // Power
    std::string Track;  // Power: "" for all, else MAIN, PROG, JOIN or a letter A..H
    int Cv = 0;
    int Bit = 0;
    int Value = 0;      // the guess for Verify, the value to write, the address to write
    bool Echo = false;  // the old forms that carry two numbers to echo back
    int Echo1 = 0;
    int Echo2 = 0;

    // Text is what stands between the brackets ("t 3 27 1"); a whole line with its brackets
    // is also taken.
    static DccExCommandLine Parse(std::string_view text);
};
