// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station family a whole-process benchmark runs the desk against, and the speeds it finds
// on that family's line, so that one measurement serves both families.

#include <algorithm>
#include <string>
#include <vector>

#include "dccexcommandline.h"
#include "dccexsimlog.h"
#include "deskrun.h"

enum class BenchFamily { Velmora, DccEx };

// Takes --dcc-ex out of the arguments: the DCC-EX family; without it the first family.
inline BenchFamily TakeFamilyArgument(std::vector<std::string>& args) {
    const auto found = std::find(args.begin(), args.end(), "--dcc-ex");
    if (found == args.end()) return BenchFamily::Velmora;
    args.erase(found);
    return BenchFamily::DccEx;
}

inline const char* FamilyName(BenchFamily family) {
    return family == BenchFamily::DccEx ? "DCC-EX" : "first family";
}

// Starts the simulator of the family; a DCC-EX station boots 0.3 s after the desk opens it.
inline std::string StartFamilySimulator(DeskRun& run, BenchFamily family) {
    if (family == BenchFamily::DccEx) {
        return run.StartSimulator({"--family", "dcc-ex", "--reset-delay", "300"});
    }
    return run.StartSimulator();
}

// The profile's [System] section for the family on the device.
inline std::string FamilySystemSection(BenchFamily family, const std::string& device) {
    return std::string("[System]\n") + (family == BenchFamily::DccEx ? "Station=DCC-EX\n" : "") +
           "CommDevice=" + device + "\n";
}

// The highest speed of the family's line: the first family's step 14, DCC-EX's 126.
inline int FamilyTopSpeed(BenchFamily family) { return family == BenchFamily::DccEx ? 126 : 14; }

// A loco's speed as it went on the line.
struct WireSpeed {
    double ms;  // on this machine's steady clock
    int slot;   // the first family's slot; -1 on DCC-EX, whose lines name no slot
    int address;
    int speed;  // in the family's own units (FamilyTopSpeed)
};

// Every speed the desk put on the line, in order.
inline std::vector<WireSpeed> SpeedsOnWire(const DeskRun& run, BenchFamily family) {
    const double start = run.SimulatorStartMs();
    std::vector<WireSpeed> speeds;
    if (family == BenchFamily::DccEx) {
        using Kind = DccExCommandLine::Kind;
        for (const DccExSimLogRecord& record :
             ReceivedCommands(ReadDccExSimLog(run.Folder() / "sim.log"))) {
            const DccExCommandLine command = DccExCommandLine::Parse(record.Text);
            if (command.What != Kind::Throttle) continue;
            speeds.push_back({start + record.Ms, -1, command.Cab, command.Speed});
        }
        return speeds;
    }
    for (const ReceivedPacket& packet : run.ReceivedPackets()) {
        // FF FF 03 slot address speedbyte 00; the step is the speed byte's low four bits.
        if (packet.bytes.size() != 7 || packet.bytes[2] != 3) continue;
        speeds.push_back({start + packet.ms, static_cast<int>(packet.bytes[3]),
                          static_cast<int>(packet.bytes[4]),
                          static_cast<int>(packet.bytes[5] & 0x0F)});
    }
    return speeds;
}
