// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dccexcommandline.h"
#include "dccexstationevent.h"

// The simulated station's table of the locos it drives, with the lines it prints about them:
// a loco's <l> broadcast only when its speed, direction or functions changed, the emergency
// stop of all, forgetting. Lines go to the station's output; the version decides the details
// that differ between versions (what the slot field holds, what <#> counts, ...).
class DccExSimLocoTable {
public:
    struct Loco {
        int SpeedByte = 128;  // stopped, forward
        uint32_t Functions = 0;
        int Slot = 0;
    };

    DccExSimLocoTable(const DccExVersion& version, int capacity, std::vector<std::string>& output)
        : version_(version), capacity_(capacity), output_(output) {}

    static bool ValidCab(int cab);

    // Each false when the station answers <X>.
    bool Throttle(const DccExCommandLine& command);       // <t cab speed dir>, either form
    bool AskLoco(int cab);                                // <t cab>
    bool Function(const DccExCommandLine& command);       // <F cab fn state>
    bool FunctionGroup(const DccExCommandLine& command);  // <f cab byte1 [byte2]>
    void EmergencyStopAll();                              // <!>
    void Forget(int cab);                                 // <- cab>
    void ForgetAll();                                     // <->
    // What <#> answers.
    int Capacity() const;

    void Clear() { locos_.clear(); }
    const std::map<int, Loco>& Locos() const { return locos_; }

private:
    // The loco, added to the table if it is new; null when the table is full.
    Loco* Find(int cab, bool add);
    void Broadcast(int cab);
    bool SetFunctionBit(int cab, int function, bool on);

    const DccExVersion& version_;
    int capacity_;
    std::vector<std::string>& output_;
    std::map<int, Loco> locos_;
};
