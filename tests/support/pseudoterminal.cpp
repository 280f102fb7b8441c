// SPDX-License-Identifier: GPL-3.0-or-later
#include "pseudoterminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

PseudoTerminal::PseudoTerminal() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    master_ = fd;
    slavePath_ = name;
}

PseudoTerminal::~PseudoTerminal() { CloseMaster(); }

std::vector<uint8_t> PseudoTerminal::ReadMaster(std::size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> bytes;
    while (master_ >= 0 && bytes.size() < count) {
        uint8_t chunk[256];
        const std::size_t want = std::min(sizeof chunk, count - bytes.size());
        const ssize_t got = ::read(master_, chunk, want);
        if (got > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        if (got < 0 && errno == EIO) {
            // No slave open right now: the master reports a hang-up until one opens.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd ready{master_, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
    return bytes;
}

std::vector<uint8_t> PseudoTerminal::DrainMaster() {
    std::vector<uint8_t> bytes;
    uint8_t chunk[256];
    ssize_t got = 0;
    while (master_ >= 0 && (got = ::read(master_, chunk, sizeof chunk)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

bool PseudoTerminal::WriteMaster(const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd room{master_, POLLOUT, 0};
            if (::poll(&room, 1, 1000) <= 0) return false;
        }
    }
    return done == bytes.size();
}

termios PseudoTerminal::SlaveSettings() const {
    termios tio{};
    if (master_ >= 0) ::tcgetattr(master_, &tio);
    return tio;
}

void PseudoTerminal::CloseMaster() {
    if (master_ < 0) return;
    ::close(master_);
    master_ = -1;
}
