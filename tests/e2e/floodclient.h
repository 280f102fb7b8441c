// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// A client that floods the desk from a thread of its own over TCP on 127.0.0.1: phone lines, or
// JSON messages over a WebSocket it opened itself (masked text frames, as a browser sends
// them). What the desk sends back is read and dropped on another thread, so the desk never
// takes it for a client that does not read. Bounded: it stops at its deadline or after its
// count, whichever comes first, and on destruction.
class FloodClient {
public:
    // The k-th message of the flood (without line end or framing).
    using Message = std::function<std::string(long k)>;

    FloodClient() = default;
    ~FloodClient();
    FloodClient(const FloodClient&) = delete;
    FloodClient& operator=(const FloodClient&) = delete;

    // A phone: connected, greeting left to the reader.
    bool ConnectPhone(int port);
    // A WebSocket on /json/ with the token; true once the desk switched protocols.
    bool ConnectWebSocket(int port, const std::string& token);
    // One message now, on the caller's thread (before the flood starts).
    bool Send(const std::string& message);

    // Sends messages until the span is over or `count` went out, at most `perSecond` a second
    // (0: as fast as the desk takes them); returns at once.
    void Start(const Message& message, std::chrono::milliseconds span, long count,
               long perSecond = 0);
    // Waits for the flood to end and returns how many messages went out.
    long Join();
    void Close();

private:
    bool Connect(int port);
    void StartReader();
    std::string Framed(const std::string& message) const;

    int fd_ = -1;
    bool webSocket_ = false;
    std::thread sender_;
    std::thread reader_;
    std::atomic<bool> ending_{false};
    std::atomic<long> sent_{0};
};
