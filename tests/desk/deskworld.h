// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commandstationlink.h"
#include "deskfakes.h"
#include "fakeserialtransport.h"
#include "manualoneshottimers.h"
#include "manualtickclock.h"
#include "movenadoc.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"

using Packet = std::vector<uint8_t>;

// The first family's mark of a panel that drives no loco, in the profile and on the wire.
constexpr int Empty = 255;
// The slot of a panel that drives no loco.
constexpr int EmptySlot = ThrottleSlot::EmptyAddress;

// The loco packet the desk sends for one slot.
inline Packet LocoPacket(int slot, int address, int speedByte) {
    return {0xFF,
            0xFF,
            0x03,
            static_cast<uint8_t>(slot),
            static_cast<uint8_t>(address),
            static_cast<uint8_t>(speedByte),
            0x00};
}

// What a desk runs on in a test: a clock and timers that move only when told, a station that
// acknowledges every packet, a recorded status bar and message sink, and a document loaded from
// a profile in a folder of its own.
struct DeskWorld {
    DeskWorld() {
        serial.autoAnswer = '!';
        link.LinkOpen = 1;
    }

    // Writes the profile and loads a fresh document from it.
    void LoadDocument(const std::string& profileText) {
        doc.reset();
        profile.reset();
        const std::string path = folder.File("Movena.ini");
        WriteBytes(path, profileText);
        profile = std::make_unique<Profile>(path);
        doc = std::make_unique<CMovenaDoc>(*profile);
    }

    TempFolder folder;
    ManualTickClock clock;
    FakeSerialTransport serial{clock};
    CommandStationLink link{serial, clock};
    int sendEnabled = 1;
    ManualOneShotTimers timers;
    RecordingMessageSink messages;
    FakeDeskStatus status;
    std::unique_ptr<Profile> profile;
    std::unique_ptr<CMovenaDoc> doc;
};
