// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "linkexchange.h"

// What the bytes of a packet stand for, read back the way the program builds them.
struct PacketMeaning {
    enum class Kind {
        None,  // nothing was sent (the link was not open)
        LocoCommand,
        VersionQuery,
        DirectVerifyBit,
        DirectWriteByte,
        PagedVerify,
        PagedWrite,
        SimpleVerify,
        SimpleWrite,
        Unknown,
    };

    Kind kind = Kind::Unknown;
    // Loco command: slot byte (0..7 from the desk), address, flags, speed step, km/h (−1: none).
    int slot = -1;
    int address = -1;
    int direction = -1;
    int light = -1;
    int step = -1;
    int kmh = -1;
    // Programming: CV (−1 in simple mode, which has none), value, and where it applies.
    int cv = -1;
    int value = -1;
    int bit = -1;
    int reg = -1;
    int page = -1;

    bool operator==(const PacketMeaning&) const = default;
};

// The km/h a loco definition gives for a speed step, −1 when there is none.
using KmhLookup = std::function<int(int address, int step)>;

PacketMeaning DecodePacket(const uint8_t* bytes, int count, const KmhLookup& kmh = {});

// One line for the operator: "Lok: Regler 3, Adresse 3, vorwärts, Licht an, Fahrstufe 5, 40 km/h".
std::string DescribePacket(const PacketMeaning& meaning);
// The answer as the sender of this kind of packet reads it: "bestätigt", "\"?\" statt \"!\"",
// "keine Antwort in der Zeit", "Version 1.0", "bestätigt, Ergebnis ja", with stray bytes
// flushed before the send named after it.
std::string DescribeAnswer(const LinkExchange& exchange, PacketMeaning::Kind kind);
