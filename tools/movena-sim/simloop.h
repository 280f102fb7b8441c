// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "controlchannel.h"
#include "devicesymlink.h"
#include "simdevice.h"
#include "simlineoptions.h"
#include "simloopfamily.h"

// The simulator's process, whatever the family: one poll() loop over the device, the control
// channel, the termination signals and the family's own descriptor. It sleeps in poll until
// input arrives or the family has something due. It owns the device and its symlink, the log
// and the control channel, takes the device away on vanish and serves it again on replug;
// the family says what the station does.
class SimLoop {
public:
    SimLoop(const SimLineOptions& options, SimLoopFamily& family);
    SimLoop(const SimLoop&) = delete;
    SimLoop& operator=(const SimLoop&) = delete;
    ~SimLoop();

    // Runs until quit, vanish (unless it replugs), a signal or a device failure; returns the
    // exit status.
    int Run();

    // Microseconds since the simulator started: the log's time.
    int64_t NowUs() const;
    const SimDevice& Device() const { return device_; }
    // Whether a serial device is served rather than a pseudo-terminal.
    bool ServesSerialDevice() const { return !options_.DevicePath.empty(); }

    // Bytes for the line, sent as soon as the device takes them (once it is back, while away).
    void Queue(std::string_view bytes) { outgoing_.append(bytes); }
    std::size_t Queued() const { return outgoing_.size(); }
    void DropQueued() { outgoing_.clear(); }

    // One record of the log, as it stands (without --log nothing).
    void Log(const std::string& record);
    // A note in the log: "<note> <ms since start>".
    void LogNote(const std::string& note);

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

    SimLineOptions options_;
    SimLoopFamily& family_;
    SimDevice device_;
    DeviceSymlink link_;
    ControlChannel control_;
    std::FILE* log_ = nullptr;
    int signalFd_ = -1;
    std::chrono::steady_clock::time_point start_;
    int64_t replugDueUs_ = -1;  // while the device is away under --replug
    std::string outgoing_;      // due now, not yet taken by the device
};
