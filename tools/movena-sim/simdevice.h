// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The simulator's end of the serial line: the master side of a new pseudo-terminal, or a
// real serial device. Non-blocking; the owner polls Fd().
class SimDevice {
public:
    SimDevice() = default;
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;
    ~SimDevice() { Close(); }

    // Opens a pseudo-terminal in raw mode; Path() is then the device the desk opens.
    bool OpenPseudoTerminal(std::string& error);
    // Opens a serial device at the given rate (9600 baud unless said otherwise), 8 data
    // bits, no parity, 1 stop bit, raw.
    bool OpenSerialDevice(const std::string& path, std::string& error, int baud = 9600);

    int Fd() const { return fd_; }
    // The slave side the simulator keeps open itself; -1 for a serial device.
    int KeptSlaveFd() const { return slaveKeeper_; }
    const std::string& Path() const { return path_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

private:
    int fd_ = -1;
    // The simulator keeps the slave side open itself: with no slave open, the master reports a
    // hang-up on every poll, and closing the desk's side would end the line for good.
    int slaveKeeper_ = -1;
    std::string path_;
};
