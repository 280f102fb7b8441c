// SPDX-License-Identifier: GPL-3.0-or-later
// Sends loco packets through the real channel and paced send, on the line owner's own thread,
// onto a pseudo-terminal while a second thread reads the far end, and reports the gaps between
// bytes on both sides and the processor time the sender used. Beside them, the machine's own
// overshoot of a 10 ms sleep, with the default timer slack and with the owner's minimal one.

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "commandstationlink.h"
#include "linksender.h"
#include "pseudoterminal.h"
#include "rs232doc.h"
#include "steadytickclock.h"
#include "locopacket.h"

namespace {
using Clock = std::chrono::steady_clock;

// Notes the moment each write starts, so the sender's own gaps can be told from the reader's.
class StampingTransport : public SerialTransport {
public:
    explicit StampingTransport(SerialTransport& inner) : inner_(inner) {}
    int Read(uint8_t* buffer, int n) override { return inner_.Read(buffer, n); }
    bool WaitReadable(uint32_t ms) override { return inner_.WaitReadable(ms); }
    int Write(const uint8_t* buffer, int n) override {
        stamps.push_back(Clock::now());
        return inner_.Write(buffer, n);
    }
    std::vector<Clock::time_point> stamps;

private:
    SerialTransport& inner_;
};

std::vector<double> GapsMs(const std::vector<Clock::time_point>& stamps) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        gaps.push_back(
            std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    }
    std::sort(gaps.begin(), gaps.end());
    return gaps;
}

double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// How far 10 ms sleeps to absolute deadlines overshoot on this machine, in ms, sorted.
std::vector<double> SleepOvershoots(int count) {
    SteadyTickClock clock;
    std::vector<double> overs;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        clock.Pause(10);
        overs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() -
                        10.0);
    }
    std::sort(overs.begin(), overs.end());
    return overs;
}

void Report(const char* what, const std::vector<double>& gaps) {
    std::printf("%-28s n=%zu  min %.3f  median %.3f  p99 %.3f  max %.3f ms\n", what, gaps.size(),
                gaps.empty() ? 0 : gaps.front(), Quantile(gaps, 0.5), Quantile(gaps, 0.99),
                gaps.empty() ? 0 : gaps.back());
}
}  // namespace

int main(int argc, char** argv) {
    const int packets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::size_t expected =
        static_cast<std::size_t>(packets) * LocoPacket::Length;

    PseudoTerminal pty;
    if (!pty.IsOpen()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    CRs232Doc channel;
    channel.SetDevice(pty.SlavePath());
    channel.Configure(1, 9600, 8, 'N', 1, 0);
    if (channel.Open() != 1) {
        std::fprintf(stderr, "cannot open %s\n", channel.PortName().c_str());
        return 1;
    }

    std::vector<Clock::time_point> arrivals;
    arrivals.reserve(expected);
    std::atomic<bool> senderDone{false};
    std::thread receiver([&] {
        while (arrivals.size() < expected) {
            pollfd ready{pty.MasterFd(), POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                if (senderDone) break;
                continue;
            }
            uint8_t chunk[64];
            const ssize_t got = ::read(pty.MasterFd(), chunk, sizeof chunk);
            const auto now = Clock::now();
            for (ssize_t i = 0; i < got; ++i) arrivals.push_back(now);
        }
    });

    StampingTransport stamping(channel);
    SteadyTickClock clock;
    CommandStationLink link(stamping, clock);
    link.LinkOpen = 1;
    stamping.stamps.reserve(expected);

    double cpuSeconds = 0;
    double wallSeconds = 0;
    LinkSender owner(link, clock);
    owner.Start();
    owner.RunAndWait([&](CommandStationLink&) {
        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = Clock::now();
        LocoState state;
        state.Address = 3;
        uint8_t packet[LocoPacket::Length];
        for (int i = 0; i < packets; ++i) {
            state.Speed = i % 15;
            LocoPacket::Build(state, i % 8, packet);
            link.SendPaced(packet, sizeof packet);
        }
        wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
        cpuSeconds = ThreadCpuSeconds() - cpuStart;
        senderDone = true;
    });
    owner.Stop();
    receiver.join();
    channel.Close();

    const std::vector<double> received = GapsMs(arrivals);
    const std::vector<double> sent = GapsMs(stamping.stamps);
    std::printf("%d packets, %zu bytes sent, %zu received, %.2f s\n", packets,
                stamping.stamps.size(), arrivals.size(), wallSeconds);
    Report("gap seen by the receiver:", received);
    Report("gap between writes (sender):", sent);
    std::printf("sender processor time: %.3f s = %.2f %% of one core\n", cpuSeconds,
                wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0.0);
    std::thread([] {
        Report("10 ms sleep overshoot, default slack:", SleepOvershoots(200));
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        Report("10 ms sleep overshoot, minimal slack:", SleepOvershoots(200));
    }).join();
    return arrivals.size() == expected ? 0 : 1;
}
