// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool SimDevice::OpenPseudoTerminal(std::string& error) {
    Close();
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        error = SystemError("cannot open a pseudo-terminal");
        return false;
    }
    char name[128];
    if (grantpt(fd_) != 0 || unlockpt(fd_) != 0 || ptsname_r(fd_, name, sizeof name) != 0) {
        error = SystemError("cannot set up the pseudo-terminal");
        Close();
        return false;
    }
    path_ = name;
    slaveKeeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios raw{};
    if (slaveKeeper_ < 0 || tcgetattr(slaveKeeper_, &raw) != 0) {
        error = SystemError("cannot open " + path_);
        Close();
        return false;
    }
    // Raw both ways: no echo of the station's answers back to the station, no line editing,
    // no translation of CR or 0xFF.
    cfmakeraw(&raw);
    if (tcsetattr(slaveKeeper_, TCSANOW, &raw) != 0 ||
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) {
        error = SystemError("cannot set raw mode on " + path_);
        Close();
        return false;
    }
    return true;
}

bool SimDevice::OpenSerialDevice(const std::string& path, std::string& error, int baud) {
    Close();
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error = SystemError("cannot open " + path);
        return false;
    }
    path_ = path;
    termios line{};
    if (tcgetattr(fd_, &line) != 0) {
        error = SystemError(path + " is not a serial device");
        Close();
        return false;
    }
    cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    const speed_t speed = baud == 115200 ? B115200 : B9600;
    if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0 ||
        tcsetattr(fd_, TCSANOW, &line) != 0) {
        error = SystemError("cannot set " + std::to_string(baud) + " 8N1 raw on " + path);
        Close();
        return false;
    }
    tcflush(fd_, TCIOFLUSH);
    return true;
}

void SimDevice::Close() {
    if (fd_ >= 0) close(fd_);
    if (slaveKeeper_ >= 0) close(slaveKeeper_);
    fd_ = -1;
    slaveKeeper_ = -1;
}
