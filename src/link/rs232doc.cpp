#include "rs232doc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

CRs232Doc::~CRs232Doc() { Close(); }

std::string CRs232Doc::PortName() const {
    if (!device_.empty()) return device_;
    return "/dev/ttyS" + std::to_string(port_ - 1);
}

void CRs232Doc::Configure(int port, int baud, int dataBits, char parity, int stopBits,
                          int handshake) {
    port_ = port;
    settings_ = LineSettings::FromArguments(baud, dataBits, parity, stopBits, handshake);
    configured_ = true;
}

int CRs232Doc::Open() {
    if (!configured_ || IsOpen()) return 0;
    // There is no COM0: without a device name a port below 1 names nothing.
    if (device_.empty() && port_ < 1) return 0;

    // Not blocking, so that neither the open (carrier) nor a read can wait on the line.
    const int fd = ::open(PortName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 || !settings_.ApplyTo(tio)) {
        ::close(fd);
        return 0;
    }
    // No sharing: a second open of the device fails until we close it. A device that does
    // not support the claim is used unclaimed.
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    termios applied{};
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 || ::tcgetattr(fd, &applied) != 0 ||
        ::cfgetospeed(&applied) != ::cfgetospeed(&tio)) {
        // tcsetattr succeeds when any part took effect; a refused rate shows on reading back.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return 0;
    }
    fd_ = fd;
    SetModemLines(TIOCM_DTR | TIOCM_RTS, true);
    return 1;
}

int CRs232Doc::Waiting() const {
    if (!IsOpen()) return 0;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) return 0;
    return queued;
}

int CRs232Doc::Read(uint8_t* buffer, int n) {
    // Line errors are not kept as a state to clear here: with raw input they arrive in-band
    // or not at all.
    const int queued = Waiting();
    const int k = n < queued ? n : queued;
    if (k <= 0) return 0;
    const ssize_t got = ::read(fd_, buffer, static_cast<size_t>(k));
    return got > 0 ? static_cast<int>(got) : 0;
}

int CRs232Doc::Write(const uint8_t* buffer, int n) {
    if (!IsOpen() || n < 0) return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteTimeoutMs);
    int done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd_, buffer + done, static_cast<size_t>(n - done));
        if (put > 0) {
            done += static_cast<int>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN) return 0;  // gone or broken: EIO from a vanished pty
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return 0;
        pollfd room{fd_, POLLOUT, 0};
        if (::poll(&room, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return 0;
    }
    return 1;
}

int CRs232Doc::Close() {
    if (!IsOpen()) return 1;
    SetModemLines(TIOCM_DTR, false);
    ::tcflush(fd_, TCIOFLUSH);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    return 1;
}

void CRs232Doc::SetModemLines(int lines, bool on) {
    // A device without modem lines (a pseudo-terminal) refuses this; that is no error.
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &lines);
    if (lines & TIOCM_DTR) modemLines_.dtr = on;
    if (lines & TIOCM_RTS) modemLines_.rts = on;
}
