// SPDX-License-Identifier: GPL-3.0-or-later
#include "rs232doc.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "arbitraryrate.h"
#include "lockholder.h"

namespace {
// A driver runs an arbitrary rate as near as its clock divider allows; a serial line keeps
// working within a few percent, so a rate this close is taken as set.
constexpr int RateTolerancePercent = 2;

bool MeansDeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// The group that may read and write the device, when it is not root's; empty otherwise.
std::string DeviceGroup(const std::string& path) {
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0 || device.st_gid == 0) return {};
    if ((device.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return {};
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(device.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return {};
    }
    return found->gr_name;
}
}  // namespace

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
    failure_ = {};
    // There is no COM0: without a device name a port below 1 names nothing.
    if (device_.empty() && port_ < 1) return Fail(PortProblem::NoSuchDevice, 0, -1);

    // Not blocking, so that neither the open (carrier) nor a read can wait on the line.
    const int fd = ::open(PortName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(PortStep::Open, errno, -1);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return Fail(PortStep::Terminal, errno, fd);
    // One desk per port: the lock stops a second desk, and every program that honours locks,
    // even one running as root, which the terminal's own claim below does not stop. The
    // system drops it with the descriptor, so a crashed desk leaves nothing behind. A device
    // that takes no locks is used unlocked.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return Fail(PortStep::Lock, errno, fd);
    }
    if (!settings_.ApplyTo(tio)) {
        const bool rate =
            LineSettings::KindOfRate(settings_.baudRate) == LineSettings::RateKind::Unsupported;
        return Fail(rate ? PortProblem::BaudRate : PortProblem::Other, rate ? 0 : EINVAL, fd);
    }
    // No sharing: a second open of the device fails until we close it. A device that does
    // not support the claim is used unclaimed.
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return Fail(PortStep::Settings, errno, fd);
    if (!RateTookEffect(fd, tio)) return Fail(PortStep::Settings, 0, fd);
    fd_ = fd;
    gone_ = false;
    SetModemLines(TIOCM_DTR | TIOCM_RTS, true);
    return 1;
}

bool CRs232Doc::RateTookEffect(int fd, const termios& wanted) const {
    const int baud = settings_.baudRate;
    if (LineSettings::KindOfRate(baud) == LineSettings::RateKind::Arbitrary) {
        if (!SetArbitraryRate(fd, baud)) return false;
        const int actual = ArbitraryRate(fd);
        return std::abs(actual - baud) * 100 <= baud * RateTolerancePercent;
    }
    // tcsetattr succeeds when any part took effect; a refused rate shows on reading back.
    termios applied{};
    return ::tcgetattr(fd, &applied) == 0 && ::cfgetospeed(&applied) == ::cfgetospeed(&wanted);
}

int CRs232Doc::Fail(PortStep step, int error, int fd) {
    return Fail(ClassifyPortFailure(step, error), error, fd);
}

int CRs232Doc::Fail(PortProblem problem, int error, int fd) {
    if (fd >= 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    failure_.Problem = problem;
    failure_.Error = error;
    if (problem == PortProblem::InUse) failure_.Holder = LockHolderOf(PortName());
    if (problem == PortProblem::NoPermission) failure_.Group = DeviceGroup(PortName());
    return 0;
}

int CRs232Doc::Waiting() const {
    if (!IsOpen()) return 0;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) return 0;
    return queued;
}

int CRs232Doc::Read(uint8_t* buffer, int n) {
    if (!IsOpen() || n <= 0) return 0;
    // Line errors are not kept as a state to clear here: with raw input they arrive in-band
    // or not at all.
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) {
        NoteFailure(errno);
        return 0;
    }
    const int k = n < queued ? n : queued;
    if (k <= 0) return 0;
    const ssize_t got = ::read(fd_, buffer, static_cast<size_t>(k));
    if (got < 0) NoteFailure(errno);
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
        if (put < 0 && errno != EAGAIN) {
            NoteFailure(errno);
            return 0;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return 0;
        pollfd room{fd_, POLLOUT, 0};
        if (::poll(&room, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return 0;
        if ((room.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            LoseDevice();
            return 0;
        }
    }
    return 1;
}

bool CRs232Doc::WaitReadable(uint32_t ms) {
    if (!IsOpen()) return false;
    pollfd line{fd_, POLLIN, 0};
    const timespec limit{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    if (::ppoll(&line, 1, &limit, nullptr) > 0 &&
        (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (line.revents & POLLIN) == 0) {
        LoseDevice();
    }
    return true;
}

void CRs232Doc::DiscardWaiting() {
    if (!IsOpen()) return;
    // Input only: nothing goes out on the line.
    if (::tcflush(fd_, TCIFLUSH) != 0) NoteFailure(errno);
    SerialTransport::DiscardWaiting();
}

int CRs232Doc::Close() {
    gone_ = false;
    if (!IsOpen()) return 1;
    SetModemLines(TIOCM_DTR, false);
    ::tcflush(fd_, TCIOFLUSH);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    return 1;
}

bool CRs232Doc::CheckLine() {
    if (IsOpen()) {
        pollfd line{fd_, POLLIN, 0};
        if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            LoseDevice();
        }
    }
    return !gone_;
}

void CRs232Doc::NoteFailure(int error) {
    if (MeansDeviceGone(error)) LoseDevice();
}

void CRs232Doc::LoseDevice() {
    // Nothing to drop or purge on a device that is gone; its lock goes with the descriptor.
    ::close(fd_);
    fd_ = -1;
    gone_ = true;
}

void CRs232Doc::SetModemLines(int lines, bool on) {
    // A device without modem lines (a pseudo-terminal) refuses this; that is no error.
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &lines);
    if (lines & TIOCM_DTR) modemLines_.dtr = on;
    if (lines & TIOCM_RTS) modemLines_.rts = on;
}
