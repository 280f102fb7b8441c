// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "linesettings.h"
#include "portproblem.h"
#include "serialtransport.h"

// The program's one serial channel, the line to the command station. It keeps the line
// settings, opens and sets up the device, reads what has already arrived without waiting,
// writes with a bounded wait, and closes. The protocol lives above it.
//
// A wait cursor while opening and a debugger trace have no use here and are left out; so are
// an event mask and driver buffer sizes, which the kernel owns.
class CRs232Doc : public SerialTransport {
public:
    // How long one Write may wait for room in the driver before it gives up.
    static constexpr int WriteTimeoutMs = 1000;

    // The modem lines as this channel last asked the device to set them. A pseudo-terminal
    // has none and refuses the request, so this is the record of what was asked.
    struct ModemLines {
        bool dtr = false;
        bool rts = false;
    };

    CRs232Doc() = default;
    ~CRs232Doc() override;
    CRs232Doc(const CRs232Doc&) = delete;
    CRs232Doc& operator=(const CRs232Doc&) = delete;

    // COMn is /dev/ttyS{n-1} unless a device is named: /dev/ttyUSB0, a by-id link, a pty.
    void SetDevice(std::string device) { device_ = std::move(device); }
    const std::string& Device() const { return device_; }
    // The device that Open uses, for messages.
    std::string PortName() const;

    // Stores the port number and fills the line settings; opens nothing. Handshake bit 0 is
    // DTR/DSR, bit 1 RTS/CTS, bit 2 XON/XOFF.
    void Configure(int port, int baud, int dataBits, char parity, int stopBits, int handshake);
    const LineSettings& Settings() const { return settings_; }
    bool Configured() const { return configured_; }

    // 1 when the device is open, locked for this program and set up; 0 when not configured,
    // already open, missing, taken by another program, not a terminal, or when it refuses the
    // settings (then it is closed again). LastFailure says why.
    int Open();
    bool IsOpen() const { return fd_ >= 0; }
    // Why the last Open failed; PortProblem::None after a success.
    const PortFailure& LastFailure() const { return failure_; }

    // Up to n bytes that are already queued; never waits. 0 on any failure.
    int Read(uint8_t* buffer, int n) override;
    // 1 when all n bytes were handed to the driver within WriteTimeoutMs, else 0.
    int Write(const uint8_t* buffer, int n) override;
    // Waits on the descriptor itself, so an answer is taken the moment it arrives.
    bool WaitReadable(uint32_t ms) override;
    // Purges the input, which also takes what the kernel has received but not yet queued
    // for reading (a read cannot see that yet), then reads off anything left.
    void DiscardWaiting() override;
    // Drops DTR, discards what is queued both ways and closes. Always 1.
    int Close();

    // A hang-up, EIO or ENXIO from the device means it went away: the channel closes its end
    // at once, so the system can give the name to the device when it comes back, and reports
    // DeviceGone until it is opened again.
    bool DeviceGone() const override { return gone_; }
    int ArrivalFd() const override { return fd_; }
    // Looks at the open device for a hang-up without reading; false when it has gone away,
    // now or earlier.
    bool CheckLine();

    // Bytes queued for reading, 0 when closed or when the device cannot tell.
    int Waiting() const;
    ModemLines RequestedModemLines() const { return modemLines_; }

private:
    // Records why Open fails at this step, closes fd and returns 0.
    int Fail(PortStep step, int error, int fd);
    int Fail(PortProblem problem, int error, int fd);
    bool RateTookEffect(int fd, const termios& wanted) const;
    void NoteFailure(int error);
    void LoseDevice();
    void SetModemLines(int lines, bool on);

    bool configured_ = false;
    int fd_ = -1;
    int port_ = 0;
    std::string device_;
    LineSettings settings_;
    ModemLines modemLines_;
    PortFailure failure_;
    bool gone_ = false;
};
