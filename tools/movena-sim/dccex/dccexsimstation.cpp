// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimstation.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using Kind = DccExCommandLine::Kind;

// What a WiFi module says while it starts, as a station with one prints it bare.
const char* const ChatterLines[] = {"AT+RST",    "OK",    "ready",       "AT+CWMODE=1", "OK",
                                    "AT+CWJAP?", "No AP", "AT+CIPMUX=1", "OK"};

// The loco table's own cab range, used for the commands that name a cab but do not go through the
// table first.
bool ValidCab(int cab) { return DccExSimLocoTable::ValidCab(cab); }

}  // namespace

// The version is parsed once, and every version-dependent reply form asks version_. There is no
// Reboot here, so booting_ stays false and the station starts silent.
DccExSimStation::DccExSimStation(const Settings& settings)
    : settings_(settings), version_(DccExVersion::Parse(settings.Firmware)) {
    programming_.SetTimePercent(settings.ProgTimePercent);
    programming_.SetTrackMissing(settings.NoProgTrack);
}

// Firmware from 5.2 reports power per track; older firmware uses the single form.
DccExReply::PowerForm DccExSimStation::PowerForm() const {
    return version_.AtLeast(5, 2) ? DccExReply::PowerForm::PerTrack : DccExReply::PowerForm::Single;
}

// bootBuffered_ counts every byte that arrives during boot, so only the first 64 reach Take, and
// Reboot sets the count back to zero. Commands taken during boot wait in waiting_ until Run sees
// booting_ false.
void DccExSimStation::Receive(std::string_view bytes, int64_t nowUs) {
    for (char c : bytes) {
        // While it boots, the board keeps what fits into its receive buffer.
        if (booting_ && bootBuffered_++ >= BootBufferBytes) continue;
        Take(c, nowUs);
    }
}

// Take is a small state machine: bytes outside a command are skipped, and a '>' closes the
// command.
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
    // A second '<' restarts the command, throwing away the part already read.
    if (c == '<') {
        tooLong_ = false;
        command_.clear();
        commandBytes_ = 0;
        return;
    }
    if (c != '>') {
        ++commandBytes_;
        // command_ keeps at most 63 characters, while commandBytes_ counts them all. For example,
        // 70 characters between the brackets log the first 63 followed by "..." and report "72
        // bytes dropped", the brackets included.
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

// The work runs in this order: chatter, then the end of boot, then a programming result, then the
// waiting commands. Boot gets bootDoneUs_ rather than nowUs, so command slots count from the
// moment the boot ended.
void DccExSimStation::Run(int64_t nowUs) {
    while (booting_ && !bootChatter_.empty() && bootChatter_.front().first <= nowUs) {
        Print(std::move(bootChatter_.front().second));
        bootChatter_.pop_front();
    }
    if (booting_ && nowUs >= bootDoneUs_) Boot(bootDoneUs_);
    if (const auto result = programming_.Finish(nowUs)) Print(*result);
    // One command per pass of the loop, each pass taking its time.
    while (!booting_ && !waiting_.empty()) {
        // For example, with LoopUs 1000, three commands arriving at 0 start at 0, 1000 and 2000
        // µs. Only those whose start has come are handled in this call.
        const int64_t start = std::max(nextCommandUs_, waiting_.front().TimeUs);
        if (start > nowUs) break;
        const std::string text = std::move(waiting_.front().Text);
        waiting_.pop_front();
        Handle(text, start);
        nextCommandUs_ = start + settings_.LoopUs;
        // Checked after each command, a zero-delay result (no programming track) is printed right
        // after its own command, before the next command's reply.
        if (const auto result = programming_.Finish(nowUs)) Print(*result);
    }
}

// During boot, waiting commands are not considered, because none can run before bootDoneUs_.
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

// The output already printed, the log records, the main-track CVs and the decoder survive a reset.
// A half-read command is dropped, because inCommand_ goes false.
void DccExSimStation::Reboot(int64_t nowUs) {
    locos_.Clear();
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

// Before 4.2 the power lines come before the banner, and after it from 4.2 on. All outputs are
// reported off, since Reboot switched them off.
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

// Any case that leaves ok false answers with the error line. Pause, resume and the pause query
// need at least 5.5.56.
void DccExSimStation::Handle(const std::string& text, int64_t nowUs) {
    const DccExCommandLine c = DccExCommandLine::Parse(text);
    bool ok = true;
    switch (c.What) {
        case Kind::Throttle:
        case Kind::ThrottleOld:
            ok = locos_.Throttle(c);
            break;
        case Kind::AskLoco:
            ok = locos_.AskLoco(c.Cab);
            break;
        case Kind::Function:
            ok = locos_.Function(c);
            break;
        case Kind::FunctionGroup:
            ok = locos_.FunctionGroup(c);
            break;
        case Kind::EmergencyStopAll:
            locos_.EmergencyStopAll();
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
        case Kind::Capacity:
            Print(DccExReply::Capacity(locos_.Capacity()));
            break;
        case Kind::Forget:
            ok = ValidCab(c.Cab);
            if (ok) locos_.Forget(c.Cab);
            break;
        case Kind::ForgetAll:
            locos_.ForgetAll();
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

// Besides the throttle accepting the command, the cab must then be in the loco table for the call
// to count as done.
bool DccExSimStation::Drive(int cab, int speed, int direction) {
    DccExCommandLine c;
    c.What = Kind::Throttle;
    c.Cab = cab;
    c.Speed = speed;
    c.Direction = direction;
    return ValidCab(cab) && locos_.Throttle(c) && Locos().count(cab) != 0;
}

bool DccExSimStation::SetFunction(int cab, int function, bool on) {
    DccExCommandLine c;
    c.What = Kind::Function;
    c.Cab = cab;
    c.Function = function;
    c.State = on ? 1 : 0;
    return locos_.Function(c) && Locos().count(cab) != 0;
}

// changed compares only the two outputs, so joining while both are already on sets joined_ but
// prints nothing. joined_ also holds only while main is on.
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

// On MAIN: when joined, switching main off also switches programming off and unjoins, while
// switching it on keeps the join. For example, when joined with both on, a MAIN-off command gives
// SetOutputs(false, false, false).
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

// Repeating the current state prints nothing.
void DccExSimStation::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Print(paused ? DccExReply::Paused() : DccExReply::Resumed());
}

// The lines follow the same order as Boot, with the current power, and end with the fixed line.
void DccExSimStation::Status() {
    const auto burst = DccExReply::PowerBurst(mainOn_, progOn_, joined_, PowerForm());
    const bool powerFirst = !version_.AtLeast(4, 2);
    if (powerFirst) output_.insert(output_.end(), burst.begin(), burst.end());
    Print(DccExReply::Banner(settings_.Firmware, Board, Driver, Build));
    if (!powerFirst) output_.insert(output_.end(), burst.begin(), burst.end());
    Print("<H 1 0>");
}
