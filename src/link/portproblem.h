// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

// Why the serial channel could not be opened, in the terms an operator can act on.
enum class PortProblem {
    None,
    NoSuchDevice,  // nothing there: unplugged adapter, mistyped name, a COM port without a UART
    NotSerial,     // there, but no terminal: a directory, a plain file, /dev/null
    NoPermission,  // the user may not open it
    InUse,         // another program (or another desk) holds it
    BaudRate,      // the device does not take the baud rate
    Other,
};

// The step of opening at which a system call failed.
enum class PortStep {
    Open,      // open() of the path
    Terminal,  // reading the line settings: only a terminal has them
    Lock,      // the exclusive lock on the device
    Settings,  // applying the line settings
};

// What a failed system call at that step means for the operator.
PortProblem ClassifyPortFailure(PortStep step, int error);

// One failed open, as much as the system told about it.
struct PortFailure {
    PortProblem Problem = PortProblem::None;
    int Error = 0;      // errno of the failing call, 0 when none applies
    pid_t Holder = 0;   // InUse: the process holding the device, 0 when unknown
    std::string Group;  // NoPermission: the group that may open the device
};

// The line of the port message that says why, in plain German, naming the device. Empty for
// PortProblem::None.
std::string PortFailureText(const PortFailure& failure, const std::string& device, int baud);
