#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The movena-sim program started by a test, with its standard output on a pipe. Killed at
// destruction if the test left it running.
class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess();

    bool Start(const std::vector<std::string>& arguments);
    // One line of standard output without its line break; nothing when none came in time or
    // the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    void Signal(int number);
    // The exit code once the process ended normally within the time-out.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string pending_;
};
