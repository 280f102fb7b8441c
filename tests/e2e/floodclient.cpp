// SPDX-License-Identifier: GPL-3.0-or-later
#include "floodclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

// Writes everything unless the deadline passes first (a desk that stopped reading).
bool WriteAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0) {
            if (Clock::now() >= deadline) return false;
            continue;
        }
        const ssize_t n =
            ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Clock::time_point SoonEnough() { return Clock::now() + std::chrono::seconds(10); }
}  // namespace

FloodClient::~FloodClient() { Close(); }

bool FloodClient::Connect(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The desk may still be starting: tried again until it listens, for a while.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        ::close(fd_);
        fd_ = -1;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool FloodClient::ConnectPhone(int port) {
    if (!Connect(port)) return false;
    StartReader();
    return true;
}

void FloodClient::StartReader() {
    reader_ = std::thread([this] {
        char buffer[65536];
        while (!ending_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
        }
    });
}

bool FloodClient::ConnectWebSocket(int port, const std::string& token) {
    if (!Connect(port)) return false;
    webSocket_ = true;
    const std::string request = "GET /json/?token=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    if (!WriteAll(fd_, request, SoonEnough())) return false;
    // The answer's head, byte by byte so nothing of the first frames is taken with it.
    std::string head;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (head.find("\r\n\r\n") == std::string::npos && Clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (::recv(fd_, &c, 1, 0) != 1) return false;
        head += c;
    }
    if (head.rfind("HTTP/1.1 101", 0) != 0) return false;
    StartReader();
    return true;
}

std::string FloodClient::Framed(const std::string& message) const {
    if (!webSocket_) return message + "\n";
    // FIN and text; masked with a fixed key, as every client frame must be masked.
    std::string frame(1, static_cast<char>(0x81));
    const std::size_t n = message.size();
    if (n < 126) {
        frame += static_cast<char>(0x80 | n);
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>((n >> 8) & 0xFF);
        frame += static_cast<char>(n & 0xFF);
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < n; ++i) frame += static_cast<char>(message[i] ^ mask[i % 4]);
    return frame;
}

bool FloodClient::Send(const std::string& message) {
    return fd_ >= 0 && WriteAll(fd_, Framed(message), SoonEnough());
}

void FloodClient::Start(const Message& message, std::chrono::milliseconds span, long count,
                        long perSecond) {
    sender_ = std::thread([this, message, span, count, perSecond] {
        const auto start = Clock::now();
        const auto end = start + span;
        // A few messages a write, as a busy client's stack would send them.
        for (long k = 0; k < count && !ending_ && Clock::now() < end;) {
            std::string batch;
            long inBatch = 0;
            for (; inBatch < 16 && k < count; ++inBatch, ++k) batch += Framed(message(k));
            if (!WriteAll(fd_, batch, end)) return;
            sent_ += inBatch;
            if (perSecond > 0) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(k * 1000000 / perSecond));
            }
        }
    });
}

long FloodClient::Join() {
    if (sender_.joinable()) sender_.join();
    return sent_;
}

void FloodClient::Close() {
    ending_ = true;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (sender_.joinable()) sender_.join();
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}
