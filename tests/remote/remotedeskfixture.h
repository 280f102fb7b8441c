// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deskworld.h"
#include "remotedesk.h"
#include "remoteobserver.h"
#include "throttledesk.h"

// What a client was told, one line per call: "V 3 p0 s5 f1 l1", "lost 3", "stopall".
class RecordingObserver : public RemoteObserver {
public:
    void LocoChanged(const RemoteLoco& loco) override {
        told.push_back("V " + std::to_string(loco.Address) + " p" + std::to_string(loco.Panel) +
                       " s" + std::to_string(loco.Step) + " f" + std::to_string(loco.Forward) +
                       " l" + std::to_string(loco.Light));
    }
    void LocoLost(int address) override { told.push_back("lost " + std::to_string(address)); }
    void DeskStoppedAll() override { told.push_back("stopall"); }

    std::vector<std::string> told;
};

// A desk whose roster holds 3 "BR 218", 7 "V 100" and 12 "E 44"; panel 1 drives 3
// and panel 3 drives 15 (not listed), every other panel is empty. The session core sits on it.
struct RemoteDeskWorld : DeskWorld {
    explicit RemoteDeskWorld(const std::string& slots = "Loc1=3\nLoc2=255\nLoc3=15\nLoc4=255\n"
                                                        "Loc5=255\nLoc6=255\nLoc7=255\nLoc8=255\n") {
        LoadDocument("[LocDef_03]\nName=BR 218\n[LocDef_07]\nName=V 100\n[LocDef_12]\nName=E 44\n"
                     "[LocDef_15]\nName=\n[LastSelection]\n" +
                     slots);
        desk = std::make_unique<CThrottleDesk>(*doc, link, sendEnabled, clock, timers, messages,
                                               status, panels, nullptr, nullptr);
        desk->ReadSettings(*profile);
        remote = std::make_unique<CRemoteDesk>(*desk, *doc);
    }
    std::vector<Packet> PacketsSince(std::size_t mark) const {
        const std::vector<Packet> all = serial.Packets();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }

    FakeDeskPanels panels;
    std::unique_ptr<CThrottleDesk> desk;
    std::unique_ptr<CRemoteDesk> remote;
};
