// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// What the protocol needs of a serial channel: read what has already arrived, write bytes.
class SerialTransport {
public:
    virtual ~SerialTransport() = default;

    // Places up to n bytes that are already waiting into buffer; never waits for more.
    virtual int Read(uint8_t* buffer, int n) = 0;
    // 1 when the bytes were handed to the port and the write has ended, 0 when refused.
    virtual int Write(const uint8_t* buffer, int n) = 0;
    // Waits up to ms milliseconds for a byte to arrive, and returns as soon as one has, or when
    // the device is gone; false when this channel cannot wait (the caller then naps instead).
    virtual bool WaitReadable(uint32_t ms) {
        (void)ms;
        return false;
    }
    // A descriptor that polls readable when a byte arrives (or the device hangs up), for a
    // waiter that waits on other things besides; -1 when the channel has none.
    virtual int ArrivalFd() const { return -1; }
    // True once the device that was open has gone away (unplugged, hung up), until it is
    // opened again.
    virtual bool DeviceGone() const { return false; }
    // Throws away everything that has arrived and not been read, however much it is.
    virtual void DiscardWaiting() {
        uint8_t chunk[256];
        while (Read(chunk, sizeof chunk) > 0) {
        }
    }
};
