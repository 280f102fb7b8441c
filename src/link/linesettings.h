// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <cstdint>

// The line settings of the serial channel as one plain record, filled from the arguments of
// CRs232Doc::Configure and applied to the device when it opens. The fields and the numbers of
// the enums follow the classic serial port settings record, so the record can be checked
// field by field against the line table.
struct LineSettings {
    enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
    enum class StopBits : uint8_t { One = 0, Two = 2 };
    enum class DtrControl : uint8_t { Disable = 0, Enable = 1, Handshake = 2 };
    enum class RtsControl : uint8_t { Disable = 0, Enable = 1, Handshake = 2 };

    // Handshake flags of Configure.
    static constexpr int HandshakeDtrDsr = 1 << 0;
    static constexpr int HandshakeRtsCts = 1 << 1;
    static constexpr int HandshakeXonXoff = 1 << 2;

    int baudRate = 0;
    bool binary = true;
    bool parityCheck = false;
    Parity parity = Parity::None;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    DtrControl dtrControl = DtrControl::Enable;
    RtsControl rtsControl = RtsControl::Enable;
    bool dsrSensitivity = false;
    bool txContinueOnXoff = false;
    bool outX = false;  // XON/XOFF on what we send
    bool inX = false;   // XON/XOFF on what we receive
    bool errorCharReplacement = false;
    bool discardNull = false;
    bool abortOnError = false;
    uint16_t xonLimit = 100;
    uint16_t xoffLimit = 100;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    char errorChar = 0;
    char eofChar = 0;
    char eventChar = 0;

    // The record as Configure fills it. Parity letters are upper case only: "e" is no parity.
    static LineSettings FromArguments(int baud, int dataBits, char parityLetter, int stopBits,
                                      int handshake);

    // How the device is set to a baud rate: termios names most standard rates; the standard
    // rates it lacks (14400, 28800, 56000, 128000, 256000) need the kernel's arbitrary-rate
    // interface; anything else is refused.
    enum class RateKind { Termios, Arbitrary, Unsupported };
    static RateKind KindOfRate(int baud);

    // Writes these settings over tio, which holds the device's current settings; the fields
    // they do not cover stay as the device had them, and so does the speed for a rate of kind
    // Arbitrary. false for an unsupported baud rate or data bits that termios cannot express;
    // tio is then unchanged.
    bool ApplyTo(termios& tio) const;
};
