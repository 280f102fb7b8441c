// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dccexcommandline.h"
#include "dccexsimdecoder.h"

// The simulated station's programming track: one operation at a time on its decoder, each
// answered after the time the real track takes (a failure takes three times as long), in the
// reply forms the commands ask for.
class DccExSimProgramming {
public:
    // Milliseconds each operation takes when it succeeds, at 100 %.
    struct Timing {
        int ReadCvMs = 1000;
        int VerifyMs = 800;  // a read whose guess was right, and a bit read
        int WriteCvMs = 500;
        int WriteBitMs = 500;
        int ReadAddressMs = 4000;
        int WriteAddressMs = 1000;
        int FailureFactor = 3;
    };

    enum class Start { Started, Busy, BadValue };

    explicit DccExSimProgramming(DccExSimDecoder& decoder) : decoder_(decoder) {}

    // Every time above, scaled: 100 as the real track, 10 ten times faster.
    void SetTimePercent(int percent) { percent_ = percent; }
    const Timing& Times() const { return timing_; }
    // A station built without a programming track answers every operation at once with -3.
    void SetTrackMissing(bool missing) { trackMissing_ = missing; }

    static bool IsProgramming(DccExCommandLine::Kind kind);
    // Starts what the command asks for; Busy while another runs, BadValue for a CV, bit, value
    // or address out of range (the station answers both with <X>).
    Start Begin(const DccExCommandLine& command, int64_t nowUs);
    // The result line once its time has come, nothing before.
    std::optional<std::string> Finish(int64_t nowUs);
    bool Busy() const { return dueUs_ >= 0; }
    int64_t DueUs() const { return dueUs_; }
    // The station rebooted: an operation under way is never answered.
    void Cancel() { dueUs_ = -1; }

private:
    void Schedule(int ms, bool failed, std::string result, int64_t nowUs);

    DccExSimDecoder& decoder_;
    Timing timing_;
    int percent_ = 100;
    bool trackMissing_ = false;
    int64_t dueUs_ = -1;
    std::string result_;
};
