// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A program started by a test, with its standard output on a pipe.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with arguments; extra environment entries are "NAME=value".
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {},
               const std::string& workingFolder = {});

    // One line of standard output, without its line end; nothing when none came in time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

    void Signal(int number);
    // The exit status (as from waitpid) once the process has ended within timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // The exit code once the process has ended normally within timeout; nothing when it is
    // still running or was ended by a signal.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    pid_t Pid() const { return pid_; }

    // Standard error of the next Start goes to this file instead of the test's own.
    std::string stderrFile;

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string pending_;
    std::optional<int> status_;
};
