// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "dccexsimoptions.h"
#include "dccexsimstation.h"
#include "simloop.h"
#include "simloopfamily.h"

// The DCC-EX station in the simulator's loop, with a watch on the pseudo-terminal that tells
// when the desk opens it (the moment a real board resets). Commands are logged as the station
// takes them, lines as it prints them.
class DccExSimServer : public SimLoopFamily {
public:
    explicit DccExSimServer(const DccExSimOptions& options);
    DccExSimServer(const DccExSimServer&) = delete;
    DccExSimServer& operator=(const DccExSimServer&) = delete;
    ~DccExSimServer() override;

    // Serves the line until quit, vanish (unless it replugs), a signal or a device failure;
    // returns the exit status.
    int Run();

    int Baud() const override { return 115200; }
    void DeviceOpened(SimLoop& loop) override;
    void Started(SimLoop& loop) override;
    int WatchFd() const override { return watchFd_; }
    void WatchReady(SimLoop& loop) override;
    Control HandleControl(SimLoop& loop, const std::string& line) override;
    void Received(SimLoop& loop, const uint8_t* bytes, size_t count, int64_t nowUs) override;
    void Pump(SimLoop& loop) override;
    int64_t NextDueUs() const override { return station_.NextDueUs(); }
    void Vanished() override;
    void Replugged(SimLoop& loop) override;

private:
    // What is written to the device but not yet taken; a desk that reads nothing cannot make
    // the simulator grow without bound.
    static constexpr size_t MaxOutgoingBytes = 1 << 20;

    void CloseWatch();
    void Reboot(SimLoop& loop);
    // One record: when (arrival for a command), what kind, the line on one line.
    static void LogRecord(SimLoop& loop, const char* kind, const std::string& text, int64_t us);

    DccExSimOptions options_;
    DccExSimStation station_;
    int watchFd_ = -1;  // inotify, on the pseudo-terminal's slave
    int openers_ = 0;   // the desk's open descriptors on it
};
