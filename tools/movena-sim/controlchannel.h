// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where a test (or a user) tells a running simulator what to do next: a FIFO, or a plain file
// that grows. Hands out complete lines only.
class ControlChannel {
public:
    // How often a plain file is looked at.
    static constexpr int FilePollMs = 50;

    ControlChannel() = default;
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel() { Close(); }

    // A missing path becomes a FIFO of ours (removed by Close); an existing FIFO is used as it
    // is; an existing plain file is followed from its current end.
    bool Open(const std::string& path, std::string& error);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    // The descriptor to poll for input, -1 when the channel must be looked at by time.
    int PollFd() const { return isFifo_ ? fd_ : -1; }
    // Milliseconds until the next look, -1 when polling PollFd() is enough.
    int PollIntervalMs() const { return IsOpen() && !isFifo_ ? FilePollMs : -1; }

    // The complete lines that arrived since the last call.
    std::vector<std::string> TakeLines();

private:
    void ReadFifo();
    void ReadFile();

    std::string path_;
    int fd_ = -1;
    // Our own writer on the FIFO, so that a writer closing its end does not leave the FIFO
    // at end-of-file, which poll would report on every call.
    int fifoKeeper_ = -1;
    bool isFifo_ = false;
    bool createdFifo_ = false;
    off_t fileOffset_ = 0;
    ino_t fileInode_ = 0;
    std::string partial_;
};
