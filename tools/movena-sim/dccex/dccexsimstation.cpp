// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimstation.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using Kind = DccExCommandLine::Kind;

constexpr int MaxCab = 10239;
// The reference pages number functions up to 68; the station stores the first 32 of them.
constexpr int MaxFunction = 68;
constexpr int StoredFunctions = 32;

// What a WiFi module says while it starts, as a station with one prints it bare.
const char* const ChatterLines[] = {"AT+RST",    "OK",    "ready",       "AT+CWMODE=1", "OK",
                                    "AT+CWJAP?", "No AP", "AT+CIPMUX=1", "OK"};

bool ValidCab(int cab) { return cab >= 1 && cab <= MaxCab; }

}  // namespace

DccExSimStation::DccExSimStation(const Settings& settings)
    : settings_(settings), version_(DccExVersion::Parse(settings.Firmware)) {
    programming_.SetTimePercent(settings.ProgTimePercent);
}

DccExReply::PowerForm DccExSimStation::PowerForm() const {
    return version_.AtLeast(5, 2) ? DccExReply::PowerForm::PerTrack : DccExReply::PowerForm::Single;
}

void DccExSimStation::Receive(std::string_view bytes, int64_t nowUs) {
    for (char c : bytes) {
        // While it boots, the board keeps what fits into its receive buffer.
        if (booting_ && bootBuffered_++ >= BootBufferBytes) continue;
        Take(c, nowUs);
    }
}

void DccExSimStation::Take(char c, int64_t nowUs) {
    if (!inCommand_) {
        // Everything outside <...> is thrown away: line ends, typing, noise.
        if (c == '<') {
            inCommand_ = true;
            tooLong_ = false;
            command_.clear();
            commandBytes_ = 0;
        }
        return;
    }
    if (c == '<') {
        tooLong_ = false;
        command_.clear();
        commandBytes_ = 0;
        return;
    }
    if (c != '>') {
        ++commandBytes_;
        if (command_.size() < MaxCommandBytes) {
            command_.push_back(c);
        } else {
            tooLong_ = true;
        }
        return;
    }
    inCommand_ = false;
    if (tooLong_) {
        received_.push_back({nowUs, "<" + command_ + "...", true});
        Print(DccExReply::Diagnostic("Command too long, " + std::to_string(commandBytes_ + 2) +
                                     " bytes dropped"));
        return;
    }
    received_.push_back({nowUs, "<" + command_ + ">", false});
    waiting_.push_back({nowUs, command_});
}

void DccExSimStation::Run(int64_t nowUs) {
    while (booting_ && !bootChatter_.empty() && bootChatter_.front().first <= nowUs) {
        Print(std::move(bootChatter_.front().second));
        bootChatter_.pop_front();
    }
    if (booting_ && nowUs >= bootDoneUs_) Boot(bootDoneUs_);
    if (const auto result = programming_.Finish(nowUs)) Print(*result);
    // One command per pass of the loop, each pass taking its time.
    while (!booting_ && !waiting_.empty()) {
        const int64_t start = std::max(nextCommandUs_, waiting_.front().TimeUs);
        if (start > nowUs) break;
        const std::string text = std::move(waiting_.front().Text);
        waiting_.pop_front();
        Handle(text, start);
        nextCommandUs_ = start + settings_.LoopUs;
        if (const auto result = programming_.Finish(nowUs)) Print(*result);
    }
}

int64_t DccExSimStation::NextDueUs() const {
    int64_t due = -1;
    auto consider = [&](int64_t at) {
        if (at >= 0 && (due < 0 || at < due)) due = at;
    };
    if (booting_) {
        consider(bootDoneUs_);
        if (!bootChatter_.empty()) consider(bootChatter_.front().first);
    } else if (!waiting_.empty()) {
        consider(std::max(nextCommandUs_, waiting_.front().TimeUs));
    }
    consider(programming_.DueUs());
    return due;
}

std::vector<std::string> DccExSimStation::TakeOutput() { return std::exchange(output_, {}); }

std::vector<DccExSimStation::Received> DccExSimStation::TakeReceived() {
    return std::exchange(received_, {});
}

void DccExSimStation::Reboot(int64_t nowUs) {
    locos_.clear();
    mainOn_ = progOn_ = joined_ = false;
    paused_ = false;
    programming_.Cancel();
    waiting_.clear();
    inCommand_ = false;
    bootBuffered_ = 0;
    booting_ = true;
    bootDoneUs_ = nowUs + int64_t{settings_.BootMs} * 1000;
    bootChatter_.clear();
    if (settings_.ChattyBoot) {
        // The module's chatter fills the first three quarters of the boot.
        const int64_t span = int64_t{settings_.BootMs} * 750;
        const int64_t count = std::size(ChatterLines);
        for (int64_t i = 0; i < count; ++i) {
            bootChatter_.emplace_back(nowUs + span * i / count, ChatterLines[i]);
        }
    }
}

void DccExSimStation::Boot(int64_t nowUs) {
    booting_ = false;
    bootChatter_.clear();
    nextCommandUs_ = nowUs;
    Print(DccExReply::Diagnostic("Movena simulated DCC-EX station"));
    // A diagnostic over two lines with a ">" inside, as the station's command echo prints them.
    Print(DccExReply::Diagnostic("Tracks: A MAIN, B PROG\n   reading commands such as <t 3 50 1>"));
    const auto burst = DccExReply::PowerBurst(false, false, false, PowerForm());
    const bool powerFirst = !version_.AtLeast(4, 2);
    if (powerFirst) output_.insert(output_.end(), burst.begin(), burst.end());
    Print(DccExReply::Banner(settings_.Firmware, Board, Driver, Build));
    if (!powerFirst) output_.insert(output_.end(), burst.begin(), burst.end());
}

void DccExSimStation::Handle(const std::string& text, int64_t nowUs) {
    const DccExCommandLine c = DccExCommandLine::Parse(text);
    bool ok = true;
    switch (c.What) {
        case Kind::Throttle:
        case Kind::ThrottleOld:
            ok = HandleThrottle(c);
            break;
        case Kind::AskLoco:
            if (!ValidCab(c.Cab)) {
                ok = false;
            } else if (locos_.count(c.Cab) != 0) {
                Broadcast(c.Cab);
            } else {
                Print(DccExReply::UnknownLoco(c.Cab));
            }
            break;
        case Kind::Function:
            ok = HandleFunction(c);
            break;
        case Kind::FunctionGroup:
            ok = HandleFunctionGroup(c);
            break;
        case Kind::EmergencyStopAll:
            EmergencyStopAll();
            break;
        case Kind::Pause:
        case Kind::Resume:
        case Kind::PauseQuery:
            ok = version_.AtLeast(5, 5, 56);
            if (!ok) break;
            if (c.What == Kind::PauseQuery) {
                Print(paused_ ? DccExReply::Paused() : DccExReply::Resumed());
            } else {
                SetPaused(c.What == Kind::Pause);
            }
            break;
        case Kind::Power:
            ok = HandlePower(c);
            break;
        case Kind::Status:
            Status();
            break;
        case Kind::Capacity: {
            // Newer versions tell how many slots are left, older ones the table's size.
            const int used = static_cast<int>(locos_.size());
            Print(DccExReply::Capacity(version_.AtLeast(5, 5, 47) ? settings_.Capacity - used
                                                                  : settings_.Capacity));
            break;
        }
        case Kind::Forget:
            ok = ValidCab(c.Cab);
            if (ok) Forget(c.Cab);
            break;
        case Kind::ForgetAll:
            while (!locos_.empty()) Forget(locos_.begin()->first);
            break;
        case Kind::TrackModes:
            Print(DccExReply::TrackMode('A', "MAIN"));
            Print(DccExReply::TrackMode('B', joined_ ? "MAIN" : "PROG"));
            break;
        case Kind::WriteCvOnMain:
        case Kind::WriteBitOnMain: {
            const bool bitForm = c.What == Kind::WriteBitOnMain;
            ok = ValidCab(c.Cab) && DccExSimDecoder::ValidCv(c.Cv) && c.Value >= 0 &&
                 c.Value <= (bitForm ? 1 : 255) && (!bitForm || (c.Bit >= 0 && c.Bit <= 7));
            if (!ok) break;
            // Nothing comes back from the main track; the write is only remembered.
            int& cv = mainCvs_[{c.Cab, c.Cv}];
            cv = bitForm ? (c.Value != 0 ? cv | (1 << c.Bit) : cv & ~(1 << c.Bit)) : c.Value;
            break;
        }
        default:
            if (DccExSimProgramming::IsProgramming(c.What)) {
                ok = programming_.Begin(c, nowUs) == DccExSimProgramming::Start::Started;
            } else {
                // Unknown opcodes, wrong shapes, a read on the main without the hardware.
                ok = false;
            }
            break;
    }
    if (!ok) Print(DccExReply::Error());
}

DccExSimStation::Loco* DccExSimStation::Find(int cab, bool add) {
    if (const auto found = locos_.find(cab); found != locos_.end()) return &found->second;
    if (!add) return nullptr;
    if (static_cast<int>(locos_.size()) >= settings_.Capacity) {
        Print(DccExReply::Diagnostic("Loco table full"));
        return nullptr;
    }
    // The lowest slot no loco holds.
    std::vector<bool> taken(locos_.size() + 1, false);
    for (const auto& [other, loco] : locos_) {
        if (loco.Slot < static_cast<int>(taken.size()))
            taken[static_cast<size_t>(loco.Slot)] = true;
    }
    const int slot = static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
    return &(locos_[cab] = Loco{128, 0, slot});
}

void DccExSimStation::Broadcast(int cab) {
    const Loco& loco = locos_.at(cab);
    // Newer versions print 0 where older ones print the slot.
    const int reg = version_.AtLeast(5, 5, 46) ? 0 : loco.Slot;
    Print(DccExReply::Loco(cab, reg, loco.SpeedByte, loco.Functions));
}

bool DccExSimStation::HandleThrottle(const DccExCommandLine& c) {
    if (c.Direction != 0 && c.Direction != 1) return false;
    if (c.Speed < DccExSpeed::EmergencyStop || c.Speed > DccExSpeed::Max) return false;
    // Address 0 takes only the emergency stop of every loco.
    if (c.Cab == 0 && c.Speed == DccExSpeed::EmergencyStop) {
        EmergencyStopAll();
        return true;
    }
    if (!ValidCab(c.Cab)) return false;
    Loco* loco = Find(c.Cab, true);
    // A full table: newer versions refuse with <X>, older ones only print the diagnostic.
    if (loco == nullptr) return !version_.AtLeast(5, 5);
    if (c.What == Kind::ThrottleOld) {
        Print(DccExReply::OldThrottle(c.Reg, c.Speed, c.Direction));
    }
    const int speedByte = DccExSpeed::SpeedByte(c.Speed, c.Direction);
    if (loco->SpeedByte != speedByte) {
        loco->SpeedByte = speedByte;
        Broadcast(c.Cab);
    }
    return true;
}

bool DccExSimStation::Drive(int cab, int speed, int direction) {
    DccExCommandLine c;
    c.What = Kind::Throttle;
    c.Cab = cab;
    c.Speed = speed;
    c.Direction = direction;
    return ValidCab(cab) && HandleThrottle(c) && locos_.count(cab) != 0;
}

bool DccExSimStation::SetFunctionBit(int cab, int function, bool on) {
    Loco* loco = Find(cab, false);
    // Older versions keep F0 to F28 only; F32 and above are sent once and never stored.
    const int stored = version_.AtLeast(5, 0) ? StoredFunctions : 29;
    if (loco == nullptr || function >= stored) return false;
    const uint32_t bit = 1U << function;
    const uint32_t functions = on ? loco->Functions | bit : loco->Functions & ~bit;
    if (functions == loco->Functions) return false;
    loco->Functions = functions;
    Broadcast(cab);
    return true;
}

bool DccExSimStation::HandleFunction(const DccExCommandLine& c) {
    if (!ValidCab(c.Cab) || c.Function < 0 || c.Function > MaxFunction) return false;
    if (Find(c.Cab, true) == nullptr) return !version_.AtLeast(5, 5);
    SetFunctionBit(c.Cab, c.Function, c.State == 1);
    return true;
}

bool DccExSimStation::SetFunction(int cab, int function, bool on) {
    DccExCommandLine c;
    c.What = Kind::Function;
    c.Cab = cab;
    c.Function = function;
    c.State = on ? 1 : 0;
    return HandleFunction(c) && locos_.count(cab) != 0;
}

bool DccExSimStation::HandleFunctionGroup(const DccExCommandLine& c) {
    if (!ValidCab(c.Cab)) return false;
    // Which functions the group sets, and the bit of each in the byte.
    std::vector<std::pair<int, int>> group;
    int bits = c.Byte1;
    if (c.Byte2 < 0) {
        if (c.Byte1 >= 128 && c.Byte1 <= 159) {
            group = {{0, 4}, {1, 0}, {2, 1}, {3, 2}, {4, 3}};
        } else if (c.Byte1 >= 176 && c.Byte1 <= 191) {
            group = {{5, 0}, {6, 1}, {7, 2}, {8, 3}};
        } else if (c.Byte1 >= 160 && c.Byte1 <= 175) {
            group = {{9, 0}, {10, 1}, {11, 2}, {12, 3}};
        } else {
            return false;
        }
    } else {
        if ((c.Byte1 != 222 && c.Byte1 != 223) || c.Byte2 > 255) return false;
        const int first = c.Byte1 == 222 ? 13 : 21;
        for (int i = 0; i < 8; ++i) group.emplace_back(first + i, i);
        bits = c.Byte2;
    }
    if (Find(c.Cab, true) == nullptr) return !version_.AtLeast(5, 5);
    // The group is set one function after the other: one broadcast per change.
    for (const auto& [function, bit] : group) SetFunctionBit(c.Cab, function, (bits >> bit) & 1);
    return true;
}

void DccExSimStation::SetOutputs(bool mainOn, bool progOn, bool joined) {
    // Joined, the programming output carries the main signal.
    if (joined) progOn = mainOn;
    const bool changed = mainOn != mainOn_ || progOn != progOn_;
    mainOn_ = mainOn;
    progOn_ = progOn;
    joined_ = joined && mainOn;
    // A command that changes no output's power prints nothing.
    if (!changed) return;
    for (std::string& line : DccExReply::PowerBurst(mainOn_, progOn_, joined_, PowerForm())) {
        Print(std::move(line));
    }
}

bool DccExSimStation::HandlePower(const DccExCommandLine& c) {
    const std::string& track = c.Track;
    if (track.empty()) {
        SetOutputs(c.On, c.On, false);
    } else if (track == "MAIN" || track == "A") {
        SetOutputs(c.On, joined_ && !c.On ? false : progOn_, c.On && joined_);
    } else if (track == "PROG" || track == "B") {
        SetOutputs(mainOn_, c.On, false);
    } else if (track == "JOIN") {
        SetOutputs(true, true, true);
    } else {
        // This board has outputs A and B only.
        return false;
    }
    return true;
}

void DccExSimStation::SetPower(bool on) { SetOutputs(on, on, false); }

void DccExSimStation::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Print(paused ? DccExReply::Paused() : DccExReply::Resumed());
}

void DccExSimStation::EmergencyStopAll() {
    // Every loco to the emergency stop code, its direction kept. Newer versions print every
    // loco, older ones those whose state changed.
    const bool everyLoco = version_.AtLeast(5, 5);
    for (auto& [cab, loco] : locos_) {
        const int stopped = (loco.SpeedByte & 0x80) | 1;
        const bool changed = stopped != loco.SpeedByte;
        loco.SpeedByte = stopped;
        if (changed || everyLoco) Broadcast(cab);
    }
}

void DccExSimStation::Forget(int cab) {
    if (locos_.erase(cab) == 0) return;
    // Since 5.2.71 a forgotten loco is stopped and said so; before, nothing is printed.
    if (!version_.AtLeast(5, 2, 71)) return;
    Print(DccExReply::Loco(cab, 0, 1, 0));
    Print(DccExReply::Forgotten(cab));
}

void DccExSimStation::Status() {
    const auto burst = DccExReply::PowerBurst(mainOn_, progOn_, joined_, PowerForm());
    const bool powerFirst = !version_.AtLeast(4, 2);
    if (powerFirst) output_.insert(output_.end(), burst.begin(), burst.end());
    Print(DccExReply::Banner(settings_.Firmware, Board, Driver, Build));
    if (!powerFirst) output_.insert(output_.end(), burst.begin(), burst.end());
    Print("<H 1 0>");
}
