// SPDX-License-Identifier: GPL-3.0-or-later
#include "linesettings.h"

namespace {
bool TermiosSpeed(int baud, speed_t& speed) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate rates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate& rate : rates) {
        if (rate.baud == baud) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

// Standard rates of serial ports that termios has no name for.
constexpr int ArbitraryRates[] = {14400, 28800, 56000, 128000, 256000};

bool CharacterSize(int dataBits, tcflag_t& size) {
    switch (dataBits) {
        case 5:
            size = CS5;
            return true;
        case 6:
            size = CS6;
            return true;
        case 7:
            size = CS7;
            return true;
        case 8:
            size = CS8;
            return true;
        default:
            return false;
    }
}
}  // namespace

LineSettings LineSettings::FromArguments(int baud, int dataBits, char parityLetter, int stopBits,
                                         int handshake) {
    LineSettings s;
    s.baudRate = baud;
    s.dataBits = dataBits;
    switch (parityLetter) {
        case 'E':
            s.parity = Parity::Even;
            break;
        case 'O':
            s.parity = Parity::Odd;
            break;
        case 'M':
            s.parity = Parity::Mark;
            break;
        case 'S':
            s.parity = Parity::Space;
            break;
        default:
            s.parity = Parity::None;
            break;
    }
    s.parityCheck = s.parity != Parity::None;
    s.stopBits = stopBits == 2 ? StopBits::Two : StopBits::One;

    const bool dtrDsr = (handshake & HandshakeDtrDsr) != 0;
    s.outxDsrFlow = dtrDsr;
    s.dtrControl = dtrDsr ? DtrControl::Handshake : DtrControl::Enable;
    const bool rtsCts = (handshake & HandshakeRtsCts) != 0;
    s.outxCtsFlow = rtsCts;
    s.rtsControl = rtsCts ? RtsControl::Handshake : RtsControl::Enable;
    const bool xonXoff = (handshake & HandshakeXonXoff) != 0;
    s.outX = xonXoff;
    s.inX = xonXoff;
    return s;
}

LineSettings::RateKind LineSettings::KindOfRate(int baud) {
    speed_t speed = 0;
    if (TermiosSpeed(baud, speed)) return RateKind::Termios;
    for (const int rate : ArbitraryRates) {
        if (rate == baud) return RateKind::Arbitrary;
    }
    return RateKind::Unsupported;
}

bool LineSettings::ApplyTo(termios& tio) const {
    tcflag_t size = 0;
    if (KindOfRate(baudRate) == RateKind::Unsupported || !CharacterSize(dataBits, size)) {
        return false;
    }

    termios t = tio;
    // Raw bytes both ways: no line editing, echo, signals, newline or null translation, and no
    // marking or replacing of bytes with line errors.
    cfmakeraw(&t);
    speed_t speed = 0;
    if (TermiosSpeed(baudRate, speed)) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }

    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    switch (parity) {
        case Parity::None:
            break;
        case Parity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case Parity::Even:
            t.c_cflag |= PARENB;
            break;
        case Parity::Mark:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case Parity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (stopBits == StopBits::Two) t.c_cflag |= CSTOPB;

    t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (parityCheck) t.c_iflag |= INPCK;
    if (outX) t.c_iflag |= IXON;
    if (inX) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(xoffChar);

    // termios knows one hardware handshake, RTS/CTS. DSR flow control and DTR in handshake
    // mode have no twin here: the flags stay in the record and DTR is simply kept on. The XON
    // and XOFF limits are the kernel's business.
    if (outxCtsFlow || rtsControl == RtsControl::Handshake) t.c_cflag |= CRTSCTS;

    // Read returns what is queued and never waits, whatever the descriptor's blocking mode.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    tio = t;
    return true;
}
