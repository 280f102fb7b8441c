// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "controlchannel.h"
#include "devicesymlink.h"
#include "simdevice.h"
#include "simoptions.h"
#include "simulatedstation.h"
#include "trafficrecord.h"

// The simulator's process: one poll() loop over the device, the control channel and the
// termination signals. It sleeps in poll until a byte, a command, a signal or the due time of
// a delayed answer arrives.
class SimServer {
public:
    static constexpr uint8_t StrayByte = 0xA5;

    explicit SimServer(const SimOptions& options);
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;
    ~SimServer();

    // Runs until quit, vanish (unless it replugs), a signal or a device failure; returns the
    // exit status.
    int Run();

private:
    enum class Outcome { Running, Stop, DeviceFailed };

    bool SetUp(std::string& error);
    bool OpenDevice(std::string& error);
    // Takes the device away; with --replug it comes back later, else the simulator ends.
    Outcome Vanish();
    Outcome ReplugWhenDue();
    int PollTimeoutMs() const;
    Outcome ReadDevice();
    Outcome WriteDevice();
    Outcome HandleControl();
    void QueueStray(int count);
    void ReleaseDueAnswers();
    void Log(TrafficRecord::Direction way, uint8_t byte, int64_t timeUs, bool shortGap);
    int64_t NowUs() const;

    SimOptions options_;
    SimulatedStation station_;
    SimDevice device_;
    DeviceSymlink link_;
    ControlChannel control_;
    std::FILE* log_ = nullptr;
    int signalFd_ = -1;
    int delayMs_ = 0;
    std::chrono::steady_clock::time_point start_;
    bool anyReceived_ = false;
    int64_t lastReceivedUs_ = 0;
    int64_t replugDueUs_ = -1;  // while the device is away under --replug

    struct DueByte {
        int64_t DueUs;
        uint8_t Byte;
    };
    std::deque<DueByte> delayed_;    // answers waiting for their delay, in order
    std::vector<uint8_t> outgoing_;  // due now, not yet taken by the device
};
