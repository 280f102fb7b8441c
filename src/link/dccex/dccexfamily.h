// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "dccexframereader.h"
#include "dccexpowertracker.h"
#include "dccexprogrammingwait.h"
#include "stationfamily.h"

struct DccExStationEvent;

// A DCC-EX station on its USB serial line: text commands in <...>, 126 speeds, F0-F28, track
// power, and a station that reports every loco's state to every client on its own.
//
// The station keeps refreshing every loco it was told about, so a state goes on the line only
// where it differs from what the station holds: a speed or direction as <t>, each changed
// function as <F>. A loco's first change goes at once; after that at most one speed line per
// loco per SpeedIntervalMs, the newest winning (the line's owner keeps only the newest). The
// station's broadcasts update what the family knows through a setter that never sends, and a
// broadcast that only confirms what the desk sent goes nowhere, so no echo loop can start.
//
// Opening the port resets most boards: nothing goes out until the station's banner was seen
// (or, for a board that does not reset, it answered a status request). A banner that comes
// unasked later, or a device that vanished and came back, means the station started anew.
class DccExFamily : public StationFamily {
public:
    static constexpr int MaxSpeed = 126;
    static constexpr int MaxFunction = 28;
    static constexpr uint32_t SpeedIntervalMs = 100;
    static constexpr uint32_t SpeedSpacingMarginMs = 3;
    // The gap between two lines of one burst, so a small board's receive buffer keeps up.
    static constexpr uint32_t LineGapMs = 5;
    // A board that reset prints its banner within this; one that did not is asked.
    static constexpr uint32_t BannerWaitMs = 3000;
    static constexpr uint32_t StatusRepeatMs = 2000;
    // After this without a banner the desk is told that no DCC-EX station answers.
    static constexpr uint32_t GiveUpMs = 30000;
    // A banner this soon after our status request is its answer, not a new start.
    static constexpr uint32_t StatusAnswerMs = 2000;
    // How often the line is read where it cannot tell when bytes arrive; where it can, the
    // family is asked as they arrive and every QuietListenMs for its waits, which count in
    // seconds, so that a quiet line leaves the line's thread asleep.
    static constexpr uint32_t ListenMs = 10;
    static constexpr uint32_t QuietListenMs = 250;
    // How long a state the desk sent may still come back as the station's confirmation.
    static constexpr uint32_t EchoWindowMs = 1000;

    int TopSpeed() const override { return MaxSpeed; }
    int HighestFunction() const override { return MaxFunction; }
    bool SwitchesTrackPower() const override { return true; }
    AddressRange Addresses() const override { return AddressRange::DccEx(); }
    Outcome SendState(CommandStationLink& link, int slot, const LocoState& state,
                      bool awaitAnswer) override;
    uint8_t StatusByte(const LocoState& state) const override;
    uint32_t HoldMs(int slot, const LocoState& state, uint32_t now) override;
    void BeginStopAll(CommandStationLink& link) override;
    void SetTrackPower(CommandStationLink& link, bool on) override;
    uint32_t ListenIntervalMs() const override { return ListenMs; }
    uint32_t QuietListenIntervalMs() const override { return QuietListenMs; }
    void Listen(CommandStationLink& link, const Tell& tell) override;

    // The station answered and may be sent to.
    bool Ready() const { return ready_; }

    // Programming track, on the line's thread. Sends the request and waits for its result
    // while the station's other lines go on as before; done is called once, on the line's
    // thread, from a later Listen (or at once when nothing could be sent). False, and done not
    // called, while another request waits.
    bool BeginProgramming(CommandStationLink& link, const DccExProgrammingRequest& request,
                          uint32_t timeoutMs, DccExProgrammingWait::Done done);
    // The operator stopped waiting. The station cannot be told to stop: its late result is
    // dropped when it comes.
    void AbandonProgramming(CommandStationLink& link);
    // A line that needs no answer (a write on the main); false when it did not go out.
    bool SendLine(CommandStationLink& link, const std::string& line);

private:
    struct Cab {
        // What the station holds of the loco, as far as the family knows; nothing before
        // the first state went out or came in.
        bool known = false;
        LocoState state;
        uint32_t lastSpeedTick = 0;
        // A stop all held the loco in an emergency stop: its next speed line goes out even
        // where it repeats what the station holds, which takes the loco out of it.
        bool emergencyHeld = false;
        // The states sent lately, with when: their broadcasts are confirmations.
        std::array<LocoState, 4> recent{};
        std::array<uint32_t, 4> recentTick{};
        int recentNext = 0;
    };

    // False when the line did not go out.
    bool WriteLine(CommandStationLink& link, const std::string& line);
    void Take(CommandStationLink& link, const DccExFrame& frame, const Tell& tell);
    void TakeLoco(const DccExStationEvent& event, uint32_t now, const Tell& tell);
    void TakeBanner(CommandStationLink& link, const DccExStationEvent& event, const Tell& tell);
    void AskStatus(CommandStationLink& link);
    // The station forgot every loco and its power: begin again as after opening.
    void Forget();
    bool IsEcho(const Cab& cab, const LocoState& state, uint32_t now) const;

    DccExFrameReader reader_;
    DccExPowerTracker power_;
    DccExProgrammingWait programming_;
    std::map<int, Cab> cabs_;
    bool started_ = false;
    bool ready_ = false;
    bool deviceWasGone_ = false;
    bool toldNotAnswering_ = false;
    uint32_t waitingSince_ = 0;
    uint32_t statusAskedAt_ = 0;
    bool statusAsked_ = false;
    uint32_t lastWrite_ = 0;
    bool wrote_ = false;
};
