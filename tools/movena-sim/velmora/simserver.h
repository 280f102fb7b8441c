// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "simloop.h"
#include "simloopfamily.h"
#include "simoptions.h"
#include "simulatedstation.h"
#include "trafficrecord.h"

// The first family's station in the simulator's loop: every byte received is logged and fed
// to the station, its answers wait out the delay asked for, and what goes out is logged as the
// device takes it.
class SimServer : public SimLoopFamily {
public:
    static constexpr uint8_t StrayByte = 0xA5;

    explicit SimServer(const SimOptions& options);

    // Serves the line until quit, vanish (unless it replugs), a signal or a device failure;
    // returns the exit status.
    int Run();

    int Baud() const override { return 9600; }
    void Started(SimLoop& loop) override;
    Control HandleControl(SimLoop& loop, const std::string& line) override;
    void Received(SimLoop& loop, const uint8_t* bytes, size_t count, int64_t nowUs) override;
    void Pump(SimLoop& loop) override;
    int64_t NextDueUs() const override;
    void Written(SimLoop& loop, std::string_view bytes, int64_t nowUs) override;
    void Vanished() override { delayed_.clear(); }

private:
    void QueueStray(SimLoop& loop, int count);
    void Log(SimLoop& loop, TrafficRecord::Direction way, uint8_t byte, int64_t timeUs,
             bool shortGap);

    SimOptions options_;
    SimulatedStation station_;
    int delayMs_ = 0;
    bool anyReceived_ = false;
    int64_t lastReceivedUs_ = 0;

    struct DueByte {
        int64_t DueUs;
        uint8_t Byte;
    };
    std::deque<DueByte> delayed_;  // answers waiting for their delay, in order
};
