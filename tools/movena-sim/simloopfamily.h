// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SimLoop;

// What one station family does inside the simulator's shared loop (SimLoop): it takes what
// arrives on the line, hands the loop what is due to go out, and carries out its own control
// commands. Every call runs on the loop's thread, with the loop passed in.
class SimLoopFamily {
public:
    // What a control command asks of the loop beyond the family's own work.
    enum class Control { Done, Vanish, Quit };

    virtual ~SimLoopFamily() = default;

    // The rate of a real serial device (--device).
    virtual int Baud() const = 0;
    // The device was opened: at start and after each replug.
    virtual void DeviceOpened(SimLoop& loop) { (void)loop; }
    // The device path was printed and the loop is about to begin.
    virtual void Started(SimLoop& loop) { (void)loop; }
    // A descriptor of the family's own for the loop to wait on (-1: none), and its turn when
    // it is ready; it comes before the control channel and the line.
    virtual int WatchFd() const { return -1; }
    virtual void WatchReady(SimLoop& loop) { (void)loop; }
    // One control command (a complete, possibly blank line).
    virtual Control HandleControl(SimLoop& loop, const std::string& line) = 0;
    // Bytes that arrived on the line at nowUs.
    virtual void Received(SimLoop& loop, const uint8_t* bytes, size_t count, int64_t nowUs) = 0;
    // Every turn of the loop: what is due now goes to loop.Queue.
    virtual void Pump(SimLoop& loop) = 0;
    // When the family has something due next, in the loop's microseconds; -1 for nothing.
    virtual int64_t NextDueUs() const { return -1; }
    // Bytes the device took, at nowUs.
    virtual void Written(SimLoop& loop, std::string_view bytes, int64_t nowUs) {
        (void)loop;
        (void)bytes;
        (void)nowUs;
    }
    // The device was taken away; what waited for it is gone with it.
    virtual void Vanished() {}
    // The device is served again after a replug (after DeviceOpened).
    virtual void Replugged(SimLoop& loop) { (void)loop; }
};
