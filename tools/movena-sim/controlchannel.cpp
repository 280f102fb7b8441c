// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlchannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ControlChannel::Open(const std::string& path, std::string& error) {
    Close();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || mkfifo(path.c_str(), 0600) != 0) {
            error = "cannot create the control FIFO " + path + ": " + std::strerror(errno);
            return false;
        }
        createdFifo_ = true;
        info.st_mode = S_IFIFO;
    }
    path_ = path;
    if (S_ISFIFO(info.st_mode)) {
        isFifo_ = true;
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) fifoKeeper_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } else if (S_ISREG(info.st_mode)) {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        fileInode_ = info.st_ino;
        fileOffset_ = fd_ >= 0 ? lseek(fd_, 0, SEEK_END) : 0;
    } else {
        error = path + " is neither a FIFO nor a plain file";
        return false;
    }
    if (fd_ < 0 || (isFifo_ && fifoKeeper_ < 0)) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        Close();
        return false;
    }
    return true;
}

void ControlChannel::Close() {
    if (fd_ >= 0) close(fd_);
    if (fifoKeeper_ >= 0) close(fifoKeeper_);
    if (createdFifo_) unlink(path_.c_str());
    fd_ = -1;
    fifoKeeper_ = -1;
    isFifo_ = false;
    createdFifo_ = false;
    partial_.clear();
}

std::vector<std::string> ControlChannel::TakeLines() {
    if (!IsOpen()) return {};
    if (isFifo_) {
        ReadFifo();
    } else {
        ReadFile();
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(partial_.substr(start, end - start));
    }
    partial_.erase(0, start);
    return lines;
}

void ControlChannel::ReadFifo() {
    char buffer[512];
    ssize_t got;
    while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
        partial_.append(buffer, static_cast<size_t>(got));
    }
}

void ControlChannel::ReadFile() {
    // A file that was replaced or cut short is read again from its start.
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) return;
    if (info.st_ino != fileInode_) {
        const int reopened = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (reopened < 0) return;
        close(fd_);
        fd_ = reopened;
        fileInode_ = info.st_ino;
        fileOffset_ = 0;
        partial_.clear();
    } else if (info.st_size < fileOffset_) {
        fileOffset_ = 0;
        partial_.clear();
    }
    char buffer[512];
    ssize_t got;
    while ((got = pread(fd_, buffer, sizeof buffer, fileOffset_)) > 0) {
        partial_.append(buffer, static_cast<size_t>(got));
        fileOffset_ += got;
    }
}
