// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "deskrun.h"

// The real desk against the real simulator while network clients flood it, measured from the
// wire; shared by the end-to-end tests (which judge it generously) and the benchmark (which
// prints it). Panels 1 to 5 drive locos 1 to 5; phones and the web server are on.
class FloodScenario {
public:
    // A burst of lines from one phone driving loco 1.
    struct Burst {
        int lines = 0;
        // From the burst's last byte written to the first byte of the packet from which on the
        // loco stays at the burst's last speed; negative when that never came.
        double settleMs = -1;
        int finalStep = 0;
    };
    // Desk keys pressed on panel 3 while a phone floods loco 1 and a WebSocket floods panel 2;
    // panels 4 and 5 only get refreshes.
    struct KeysUnderFlood {
        // Per key: from the moment its step was due to the first byte of its packet.
        std::vector<double> keyToWireMs;
        // Per key: from the moment its step ran in the desk to the first byte of its packet.
        std::vector<double> ranToWireMs;
        // Per key: packets that began after its step ran and before its own packet.
        std::vector<int> packetsBefore;
        // Per refreshed slot (panels 4 and 5): the longest time between two of its packets
        // while the floods ran.
        std::vector<double> longestRefreshGapMs;
        int floodPackets = 0;
        long phoneLines = 0;
        long webMessages = 0;
        // What went wrong, if anything did.
        std::string problem;
    };

    // Runs the given build of the program instead of this one's (for figures before a change).
    explicit FloodScenario(const std::string& program = {});

    static constexpr int Keys = 8;
    static constexpr int RefreshMs = 2000;

    Burst BurstFromOnePhone(int lines);
    KeysUnderFlood PressKeysUnderFlood();
    // The packets on the wire, one line each, for a failure's message.
    std::string WireLog(double fromMs) const;

private:
    void StartDesk(const std::string& script);

    DeskRun run_;
    int phonePort_ = 0;
    int webPort_ = 0;
};
