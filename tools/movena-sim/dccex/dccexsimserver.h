// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "controlchannel.h"
#include "dccexsimoptions.h"
#include "dccexsimstation.h"
#include "devicesymlink.h"
#include "simdevice.h"

// The DCC-EX simulator's process: one poll() loop over the device, the control channel, the
// termination signals and a watch on the pseudo-terminal that tells when the desk opens it
// (the moment a real board resets). It sleeps in poll until input arrives or the station has
// something due.
class DccExSimServer {
public:
    explicit DccExSimServer(const DccExSimOptions& options);
    DccExSimServer(const DccExSimServer&) = delete;
    DccExSimServer& operator=(const DccExSimServer&) = delete;
    ~DccExSimServer();

    // Runs until quit, vanish (unless it replugs), a signal or a device failure; returns the
    // exit status.
    int Run();

private:
    enum class Outcome { Running, Stop, DeviceFailed };

    // What is written to the device but not yet taken; a desk that reads nothing cannot make
    // the simulator grow without bound.
    static constexpr size_t MaxOutgoingBytes = 1 << 20;

    bool SetUp(std::string& error);
    bool OpenDevice(std::string& error);
    void WatchOpens();
    void HandleOpens();
    Outcome Vanish();
    Outcome ReplugWhenDue();
    int PollTimeoutMs() const;
    Outcome ReadDevice();
    Outcome WriteDevice();
    Outcome HandleControl();
    void Reboot();
    // Runs the station up to now and moves what it printed and received to the line and log.
    void Pump();
    // One record: when (arrival for a command), what kind, the line on one line.
    void LogRecord(const char* kind, const std::string& text, int64_t us);
    void LogNote(const std::string& note);
    int64_t NowUs() const;

    DccExSimOptions options_;
    DccExSimStation station_;
    SimDevice device_;
    DeviceSymlink link_;
    ControlChannel control_;
    std::FILE* log_ = nullptr;
    int signalFd_ = -1;
    int watchFd_ = -1;  // inotify, on the pseudo-terminal's slave
    int openers_ = 0;   // the desk's open descriptors on it
    bool serialDevice_ = false;
    std::chrono::steady_clock::time_point start_;
    int64_t replugDueUs_ = -1;
    std::string outgoing_;
};
