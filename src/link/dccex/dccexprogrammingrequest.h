// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DccExStationEvent;

// One operation on a DCC-EX station's programming track, as the desk asks for it: the line it
// sends, the ranges it may carry, how long the station may take, and which of the station's
// results answers it. The station runs one operation at a time and its results carry no id, so
// a result is taken only when its shape and numbers fit the operation asked for.
struct DccExProgrammingRequest {
    enum class Operation {
        ReadCv,        // <R cv>          -> <v cv value>
        WriteCv,       // <W cv value>    -> <r cv value>
        ReadBit,       // <V cv bit 0>    -> <v cv bit value>
        WriteBit,      // <B cv bit value> -> <r0|0|cv bit value>
        ReadAddress,   // <R>             -> <r address>
        WriteAddress,  // <W address>     -> <w address>
    };

    static constexpr int FirstCv = 1;
    static constexpr int LastCv = 1024;
    static constexpr int LastBit = 7;
    static constexpr int LastValue = 255;
    static constexpr int FirstAddress = 1;
    static constexpr int LastAddress = 10239;
    // How long the station may take before the desk stops waiting: a CV operation takes one or
    // two seconds (a failure three times as long), the address read several CVs' worth.
    static constexpr uint32_t CvTimeoutMs = 10000;
    static constexpr uint32_t AddressTimeoutMs = 20000;

    Operation What = Operation::ReadCv;
    int Cv = 1;
    int Bit = 0;
    // The value or bit to write; the address for WriteAddress.
    int Value = 0;

    static DccExProgrammingRequest ReadCv(int cv);
    static DccExProgrammingRequest WriteCv(int cv, int value);
    static DccExProgrammingRequest ReadBit(int cv, int bit);
    static DccExProgrammingRequest WriteBit(int cv, int bit, int value);
    static DccExProgrammingRequest ReadAddress();
    static DccExProgrammingRequest WriteAddress(int address);

    bool IsRead() const;
    bool IsAddress() const {
        return What == Operation::ReadAddress || What == Operation::WriteAddress;
    }
    // Whether every number lies in what the station takes; nothing else may be sent.
    bool InRange() const;
    // The command line, brackets included.
    std::string Line() const;
    uint32_t TimeoutMs() const { return IsAddress() ? AddressTimeoutMs : CvTimeoutMs; }

    // Whether the station's result answers this request. A failure code (a negative value)
    // answers it when it comes in the request's own form; a bare <r -3> (the station has no
    // programming track) answers any request, since no operation can run at all.
    bool AnsweredBy(const DccExStationEvent& result) const;

    bool operator==(const DccExProgrammingRequest&) const = default;
};
