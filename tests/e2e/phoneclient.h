// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A phone as the tests play it: a plain TCP client on 127.0.0.1 speaking lines.
class PhoneClient {
public:
    PhoneClient() = default;
    ~PhoneClient();
    PhoneClient(const PhoneClient&) = delete;
    PhoneClient& operator=(const PhoneClient&) = delete;

    // Tries until the port accepts or the time is up. A receive buffer above 0 is set on the
    // socket first: a phone that does not read then backs up quickly.
    bool Connect(int port, std::chrono::milliseconds timeout, int receiveBuffer = 0);
    void Send(const std::string& line);
    // Bytes as they stand, no line end added.
    void SendRaw(const std::string& bytes);
    // The next line; nothing when none came in time or the server closed.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Reads until the line comes; every line read on the way is kept in Seen().
    bool WaitFor(const std::string& line, std::chrono::milliseconds timeout);
    // Reads lines for the given time (or until the server closes).
    std::vector<std::string> ReadFor(std::chrono::milliseconds span);
    // True when the server closed the connection within the time.
    bool ClosedWithin(std::chrono::milliseconds timeout);
    void Close();
    // Closes with a reset instead of an orderly end, as a phone that lost its network may.
    void Reset();
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    // Fills the buffer; false on timeout or end of stream.
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string buffer_;
    bool ended_ = false;
    std::vector<std::string> seen_;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();
