// SPDX-License-Identifier: GPL-3.0-or-later
// A soak of the network doors: the real desk against the simulator, driven for a while by mixed
// floods on 127.0.0.1 while the desk's own key presses are timed to the wire:
//  - 4 phones, each changing its loco's speed nonstop and reading what comes back;
//  - 6 WebSockets, each changing its loco's speed nonstop, reconnecting every 20 s;
//  - 2 HTTP clients asking for the roster on a kept connection, with a refused oversized body
//    (413), a request without the token (403) and a head cut off mid-way among them;
//  - the desk's Up and Down keys on panel 8 every two seconds.
// It prints the desk's resident memory and open descriptors before the floods, once they run,
// and after they stopped, and the key presses' time to the wire (median, worst, missing).
// Every flood is held to a rate and stops by itself. Measure a Release build.
// Usage: bench-soak [minutes [phones sockets http]]
//   minutes: default 10 (a fraction such as 0.5 is taken); the flood counts default to 4 6 2,
//   and 0 leaves a kind out (to see one kind alone).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deskrun.h"
#include "phoneclient.h"
#include "processstats.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string Token = "5c0a4b3e2d1f09876543210fedcba987";
constexpr int KeyPanel = 8;
constexpr auto KeyEvery = 2s;

int OpenDescriptors(pid_t pid) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        ++count;
    }
    return count;
}

// A blocking TCP connection to 127.0.0.1 with a receive time-out, for the floods' threads.
class Line {
public:
    explicit Line(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval wait{0, 200'000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Close();
    }
    ~Line() { Close(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool Open() const { return fd_ >= 0; }
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (Open() && sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return Open();
    }
    // What has come in, without waiting; false once the server closed.
    bool Drain(std::string* into = nullptr) {
        char buffer[16384];
        while (Open()) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (into != nullptr) into->append(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }
    // Reads until the text has come, the server closed or the time is up.
    bool ReadUntil(const std::string& text, std::string& got, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        char buffer[16384];
        while (Open() && got.find(text) == std::string::npos && Clock::now() < deadline) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n == 0) return false;
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got.find(text) != std::string::npos;
    }
    // Reads one answer whole (its head and the body its Content-Length gives); its status, or
    // 0 when none came in time.
    int ReadAnswer(std::chrono::milliseconds timeout) {
        std::string got;
        if (!ReadUntil("\r\n\r\n", got, timeout)) return 0;
        const std::size_t headEnd = got.find("\r\n\r\n") + 4;
        const std::size_t length = got.find("Content-Length: ");
        const std::size_t bodySize =
            length < headEnd ? std::strtoul(got.c_str() + length + 16, nullptr, 10) : 0;
        const auto deadline = Clock::now() + timeout;
        char buffer[16384];
        while (Open() && got.size() < headEnd + bodySize && Clock::now() < deadline) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n == 0) break;
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        if (got.size() < headEnd + bodySize || got.rfind("HTTP/1.1 ", 0) != 0) return 0;
        return std::atoi(got.c_str() + 9);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A script's WebSocket: the handshake, then masked text frames.
class SoakSocket {
public:
    explicit SoakSocket(int port) : line_(port) {
        std::string got;
        line_.Send(
            "GET /json/?token=" + Token +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: c29hay1iZW5jaC1rZXktMQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        open_ = line_.ReadUntil("\r\n\r\n", got, 5s) && got.rfind("HTTP/1.1 101", 0) == 0;
    }
    bool Open() const { return open_ && line_.Open(); }
    bool SendText(const std::string& text) {
        std::string frame(1, '\x81');
        if (text.size() < 126) {
            frame += static_cast<char>(0x80 | text.size());
        } else {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>(text.size() >> 8);
            frame += static_cast<char>(text.size() & 0xFF);
        }
        const char mask[4] = {0x5a, 0x13, 0x77, 0x2c};
        frame.append(mask, 4);
        for (std::size_t i = 0; i < text.size(); ++i)
            frame += static_cast<char>(text[i] ^ mask[i % 4]);
        return line_.Send(frame);
    }
    bool Drain() { return line_.Drain(); }

private:
    Line line_;
    bool open_ = false;
};

struct Counters {
    std::atomic<long> phoneLines{0};
    std::atomic<long> socketMessages{0};
    std::atomic<long> socketReconnects{0};
    std::atomic<long> httpAnswers{0};
    std::atomic<long> refusals{0};
};

void PhoneFlood(int port, int address, const std::atomic<bool>& stop, Counters& counters) {
    PhoneClient phone;
    if (!phone.Connect(port, 30s)) return;
    phone.Send("NSoak " + std::to_string(address));
    phone.Send("HUsoak-" + std::to_string(address));
    const std::string key = "S" + std::to_string(address);
    phone.Send("MT+" + key + "<;>" + key);
    int v = 0;
    while (!stop) {
        // Bursts of 20 speed lines, then what came back is read: about 1000 lines a second.
        for (int k = 0; k < 20; ++k) {
            v = (v + 9) % 127;
            phone.Send("MTA" + key + "<;>V" + std::to_string(v));
        }
        counters.phoneLines += 20;
        phone.ReadFor(20ms);
    }
    phone.Send("MTA" + key + "<;>V0");
}

void SocketFlood(int port, int address, const std::atomic<bool>& stop, Counters& counters) {
    while (!stop) {
        SoakSocket socket(port);
        if (!socket.Open()) {
            std::this_thread::sleep_for(200ms);
            continue;
        }
        ++counters.socketReconnects;
        socket.SendText(R"({"type":"throttle","data":{"throttle":"s","name":"s","address":)" +
                        std::to_string(address) + "}}");
        const auto until = Clock::now() + 20s;
        int step = 0;
        while (!stop && Clock::now() < until && socket.Open()) {
            for (int k = 0; k < 10; ++k) {
                step = (step + 1) % 15;
                socket.SendText(R"({"type":"throttle","data":{"name":"s","step":)" +
                                std::to_string(step) + "}}");
            }
            counters.socketMessages += 10;
            if (!socket.Drain()) break;
            std::this_thread::sleep_for(10ms);
        }
    }
}

// One request on a connection of its own; true when the server answered with the status.
bool AskOnce(int port, const std::string& request, int status, const std::string& body = {}) {
    Line line(port);
    line.Send(request);
    if (!body.empty()) line.Send(body);
    return line.ReadAnswer(3s) == status;
}

void HttpFlood(int port, const std::atomic<bool>& stop, Counters& counters) {
    const std::string roster =
        "GET /json/roster?token=" + Token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const std::string oversized = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                  Token + "\r\nContent-Length: 1000000000000\r\n\r\n";
    const std::string keyless = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    int round = 0;
    while (!stop) {
        Line line(port);
        // Twenty questions on one kept connection.
        for (int k = 0; k < 20 && !stop && line.Open(); ++k) {
            line.Send(roster);
            if (line.ReadAnswer(3s) != 200) break;
            ++counters.httpAnswers;
            std::this_thread::sleep_for(5ms);
        }
        ++round;
        counters.refusals += AskOnce(port, oversized, 413, std::string(256 * 1024, 'x'));
        counters.refusals += AskOnce(port, keyless, 403);
        if (round % 10 == 0) {
            // A head cut off mid-way and left: the server's head time closes it.
            Line cut(port);
            cut.Send("GET / HTTP/1.1\r\nHost: 12");
            std::this_thread::sleep_for(50ms);
        }
    }
}

struct Sample {
    long rssKiB;
    int descriptors;
};

Sample Measure(pid_t pid) { return {ResidentKiB(pid), OpenDescriptors(pid)}; }

// The script of the desk's own keys: panel 8 selected, then Up and Down by turns, each stamped
// just before it is pressed.
std::string KeyScript(const std::filesystem::path& stamps, double minutes, int& presses) {
    const long startMs = 20'000;  // after the floods have started
    const long endMs = startMs + static_cast<long>(minutes * 60'000);
    std::string script = "500 key " + std::to_string(KeyPanel);
    presses = 0;
    for (long at = startMs; at < endMs; at += std::chrono::milliseconds(KeyEvery).count()) {
        script += ";" + std::to_string(at) + " stamp " + stamps.string() + ";" +
                  std::to_string(at) + (presses % 2 == 0 ? " key Up" : " key Down");
        ++presses;
    }
    return script;
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int phones = argc > 2 ? std::atoi(argv[2]) : 4;
    const int sockets = argc > 3 ? std::atoi(argv[3]) : 6;
    const int http = argc > 4 ? std::atoi(argv[4]) : 2;
    if (!(minutes > 0) || phones < 0 || phones > 8 || sockets < 0 || sockets > 16 || http < 0 ||
        http > 16) {
        std::fprintf(stderr,
                     "usage: bench-soak [minutes [phones (0-8) sockets (0-16) http (0-16)]]\n");
        return 2;
    }
#ifndef NDEBUG
    std::printf("note: this is not a Release build; its figures say little\n");
#endif
    DeskRun run;
    const std::string device = run.StartSimulator();
    const int phonePort = FreeLoopbackPort();
    const int webPort = FreeLoopbackPort();
    std::string profile = "[System]\nCommDevice=" + device + "\n" + EightPanels();
    for (int k = 1; k <= 8; ++k) {
        profile += "[LocDef_0" + std::to_string(k) + "]\nName=Lok " + std::to_string(k) + "\n";
    }
    profile += "[WiThrottle]\nEnabled=1\nPort=" + std::to_string(phonePort) +
               "\nHeartbeatSeconds=10\n[Web]\nEnabled=1\nPort=" + std::to_string(webPort) +
               "\nToken=" + Token + "\n";
    run.WriteProfile(profile);
    int presses = 0;
    run.StartDesk(KeyScript(run.StampPath(), minutes, presses));
    const pid_t pid = run.Desk().Pid();

    // Both servers up, then the start-up's round of packets over.
    PhoneClient probe;
    if (!probe.Connect(phonePort, 60s)) {
        std::fprintf(stderr, "the desk's phone server did not come up\n");
        return 1;
    }
    probe.Close();
    for (int tries = 0; tries < 100 && !SoakSocket(webPort).Open(); ++tries) {
        std::this_thread::sleep_for(200ms);
    }
    std::this_thread::sleep_for(5s);
    const Sample before = Measure(pid);

    std::atomic<bool> stop{false};
    Counters counters;
    std::vector<std::thread> floods;
    // Phones drive locos 1 to 4 (and on), sockets 5 to 7 in turn; panel 8 stays the keys'.
    for (int k = 0; k < phones; ++k) {
        floods.emplace_back(PhoneFlood, phonePort, 1 + k % 4, std::cref(stop), std::ref(counters));
    }
    for (int k = 0; k < sockets; ++k) {
        floods.emplace_back(SocketFlood, webPort, 5 + k % 3, std::cref(stop), std::ref(counters));
    }
    for (int k = 0; k < http; ++k) {
        floods.emplace_back(HttpFlood, webPort, std::cref(stop), std::ref(counters));
    }

    std::this_thread::sleep_for(15s);
    const Sample running = Measure(pid);
    const auto span = std::chrono::duration<double>(minutes * 60.0);
    std::this_thread::sleep_until(Clock::now() + std::chrono::duration_cast<Clock::duration>(span));
    stop = true;
    for (std::thread& flood : floods) flood.join();
    // Past the servers' head time and the lingering closes, so only what stays is counted.
    std::this_thread::sleep_for(15s);
    const Sample after = Measure(pid);
    const bool alive = run.Desk().Running();

    // The keys' time to the wire: the first packet for the panel's loco with the new step.
    const std::vector<double> stamps = run.StampsInSimulatorTime();
    const std::vector<ReceivedPacket> packets = run.ReceivedPackets();
    std::vector<double> latencies;
    int missing = 0;
    int step = 0;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        step = i % 2 == 0 ? step + 1 : step - 1;
        double found = -1;
        for (const ReceivedPacket& packet : packets) {
            if (packet.ms < stamps[i] || packet.ms > stamps[i] + 3000) continue;
            if (packet.bytes.size() == 7 && packet.bytes[4] == KeyPanel &&
                static_cast<int>(packet.bytes[5] & 0x0F) == step) {
                found = packet.ms - stamps[i];
                break;
            }
        }
        if (found < 0) {
            ++missing;
        } else {
            latencies.push_back(found);
        }
    }
    run.TerminateDesk();

    std::printf(
        "soak of %.1f min with %d phones, %d sockets, %d HTTP clients: %ld phone lines, %ld "
        "WebSocket messages (%ld connections), "
        "%ld HTTP answers, %ld refusals as expected (413/403)\n",
        minutes, phones, sockets, http, counters.phoneLines.load(), counters.socketMessages.load(),
        counters.socketReconnects.load(), counters.httpAnswers.load(), counters.refusals.load());
    std::printf(
        "desk memory: %ld KiB before the floods, %ld KiB once they ran, %ld KiB after "
        "(%+ld KiB against the running figure)\n",
        before.rssKiB, running.rssKiB, after.rssKiB, after.rssKiB - running.rssKiB);
    std::printf("desk descriptors: %d before, %d while flooded, %d after\n", before.descriptors,
                running.descriptors, after.descriptors);
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "desk key to wire: median %.1f ms, worst %.1f ms, %zu of %zu presses on the "
        "wire within 3 s (%d missing, %d scripted)\n",
        Median(latencies), latencies.empty() ? 0.0 : latencies.back(), latencies.size(),
        stamps.size(), missing, presses);
    std::printf("desk %s\n", alive ? "still running at the end" : "HAD ENDED before the end");
    return alive ? 0 : 1;
}
