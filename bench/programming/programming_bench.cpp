// SPDX-License-Identifier: GPL-3.0-or-later
// Decoder programming against the simulator, run by hand:
//  - the wall time of a direct-mode read (16 packets) and of a paged scan that finds the value 10
//    (11 packets), each next to its floor on the wire (10 ms before every byte: 80 ms a packet)
//    plus the station's answer times taken from the simulator's log;
//  - the processor time of the real desk while its programming dialog runs a long paged scan.
// The reads run on the line's owner, as the programming dialog runs them. Beside them: the
// station's view of the gaps and of the turn between packets, and this machine's own overshoot
// of a 10 ms sleep.
// Usage: bench-programming [repetitions]   (default 5)

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "commandstationlink.h"
#include "decoderprogrammer.h"
#include "deskrun.h"
#include "escapekey.h"
#include "linksender.h"
#include "processstats.h"
#include "rs232doc.h"
#include "steadytickclock.h"

namespace {

using namespace std::chrono_literals;

constexpr double MsPerByte = 10.0;
constexpr int ProgrammingPacketBytes = 8;

class NeverEscape : public EscapeKey {
public:
    bool Down() override { return false; }
};

// The station's answer time of each programming packet: from the packet's last byte received
// to the result byte sent, as the simulator logged them.
std::vector<double> AnswerTimes(const std::vector<LoggedByte>& log) {
    std::vector<double> times;
    double lastReceived = 0;
    int answerBytes = 0;
    for (const LoggedByte& record : log) {
        if (record.received) {
            lastReceived = record.ms;
            answerBytes = 0;
        } else if (++answerBytes == 2) {
            times.push_back(record.ms - lastReceived);
        }
    }
    return times;
}

// The wire as the station saw it during the direct reads: the gaps between a packet's bytes,
// and the time from a packet's last byte to the next packet's first (the answer, its way back
// to the desk, and the next packet's first gap).
struct WireTimes {
    double byteGapMs;
    double turnaroundMs;
};

WireTimes MeasureWireTimes(const std::vector<ReceivedPacket>& packets) {
    constexpr unsigned DirectModeCode = 0x11;
    // A gap between packets longer than this lies between two reads.
    constexpr double SameReadMs = 40;
    std::vector<double> gaps;
    std::vector<double> turnarounds;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const ReceivedPacket& packet = packets[i];
        if (packet.bytes.size() != ProgrammingPacketBytes || packet.bytes[3] != DirectModeCode) {
            continue;
        }
        gaps.push_back((packet.lastMs - packet.ms) / (ProgrammingPacketBytes - 1));
        if (i + 1 < packets.size() && packets[i + 1].ms - packet.lastMs < SameReadMs) {
            turnarounds.push_back(packets[i + 1].ms - packet.lastMs);
        }
    }
    return {Median(gaps), Median(turnarounds)};
}

// How far 10 ms sleeps overshoot on this machine, on a thread with the line owner's minimal
// timer slack, in ms, sorted.
std::vector<double> SleepOvershootsMs(int count) {
    std::vector<double> overs;
    std::thread([&overs, count] {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        SteadyTickClock clock;
        for (int i = 0; i < count; ++i) {
            const auto start = std::chrono::steady_clock::now();
            clock.Pause(10);
            overs.push_back(std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count() -
                            10.0);
        }
    }).join();
    std::sort(overs.begin(), overs.end());
    return overs;
}

struct Timing {
    double medianMs;
    int succeeded;
};

// A read that fails (an answer missed its time-out on a busy machine) ends early, so only the
// reads that succeeded are timed.
template <typename Read>
Timing TimeReads(int repetitions, Read read) {
    std::vector<double> walls;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = read();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (ok) walls.push_back(ms);
    }
    return {Median(walls), static_cast<int>(walls.size())};
}

int MeasureReads(int repetitions) {
    DeskRun run;
    const std::string device = run.StartSimulator({"--cv", "1=10"});
    if (device.empty()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    CRs232Doc channel;
    channel.SetDevice(device);
    channel.Configure(1, 9600, 8, 'N', 1, 0);
    SteadyTickClock clock;
    CommandStationLink link(channel, clock);
    link.LinkOpen = channel.Open();
    if (link.LinkOpen != 1) {
        std::fprintf(stderr, "cannot open %s\n", device.c_str());
        return 1;
    }
    NeverEscape escape;
    CDecoderProgrammer programmer(link, escape);
    LinkSender owner(link, clock);
    owner.Start();
    std::optional<int> value;
    std::string ones;
    std::string zeros;

    const auto onOwner = [&owner](auto read) {
        bool ok = false;
        owner.RunAndWait([&](CommandStationLink&) { ok = read(); });
        return ok;
    };
    const Timing direct = TimeReads(repetitions, [&] {
        return onOwner([&] {
            return programmer.ReadCv(CDecoderProgrammer::DirectMode, 29, value, ones, zeros,
                                     nullptr, nullptr) == ReadOutcome::Read &&
                   value == 6;
        });
    });
    const Timing paged = TimeReads(repetitions, [&] {
        return onOwner([&] {
            return programmer.ReadCv(CDecoderProgrammer::PagedMode, 1, value, ones, zeros,
                                     nullptr, nullptr) == ReadOutcome::Read &&
                   value == 10;
        });
    });
    owner.Stop();
    channel.Close();
    std::this_thread::sleep_for(200ms);  // the simulator's last log lines

    const double answer = Median(AnswerTimes(run.SimulatorLog()));
    const auto report = [answer, repetitions](const char* what, int packets, Timing timing) {
        const double floor = packets * ProgrammingPacketBytes * MsPerByte;
        const double expected = floor + packets * answer;
        std::printf(
            "%-21s %2d packets, %d of %d reads right: median %.1f ms; wire floor %.0f "
            "ms, with answers %.1f ms; ratio %.3f\n",
            what, packets, timing.succeeded, repetitions, timing.medianMs, floor, expected,
            timing.medianMs / expected);
    };
    std::printf("station answer time per packet: median %.2f ms\n", answer);
    const WireTimes wire = MeasureWireTimes(run.ReceivedPackets());
    std::printf(
        "at the station: a byte gap within a packet median %.3f ms; from a packet's last byte "
        "to the next one's first median %.3f ms (10 ms of it the gap)\n",
        wire.byteGapMs, wire.turnaroundMs);
    const std::vector<double> overshoot = SleepOvershootsMs(200);
    std::printf("this machine's 10 ms sleep overshoot, minimal slack: median %.3f ms, p90 %.3f ms\n",
                Median(overshoot), overshoot[overshoot.size() * 9 / 10]);
    report("direct read of CV 29", 16, direct);
    report("paged scan to 10", 11, paged);
    return 0;
}

// The real desk: the programming dialog scans CV 1 in paged mode up to 255 (256 packets, some
// 23 s). The desk's processor time is sampled every half second and taken over the samples
// that lie within the scan, as the simulator's log shows it (a scan on a busy machine may end
// early when an answer misses its time-out).
int MeasureDeskDuringScan() {
    DeskRun run;
    const std::string device = run.StartSimulator({"--cv", "1=255"});
    if (device.empty()) return 1;
    run.WriteProfile("[System]\nCommDevice=" + device + "\n");
    run.StartDesk("1000 command 32779;1300 select 1030 3;1400 click 1034");

    struct Sample {
        double steadyMs;
        double cpuSeconds;
    };
    std::vector<Sample> samples;
    const auto steadyMs = [] {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const pid_t pid = run.Desk().Pid();
    for (int i = 0; i < 64; ++i) {  // 32 s: start-up and the whole scan
        samples.push_back({steadyMs(), ProcessCpuSeconds(pid)});
        std::this_thread::sleep_for(500ms);
    }
    run.TerminateDesk();

    std::vector<double> scanTimes;
    for (const auto& packet : run.ReceivedPackets()) {
        if (packet.bytes.size() == 8 && packet.bytes[3] == 0x20) {
            scanTimes.push_back(packet.ms + run.SimulatorStartMs());
        }
    }
    if (scanTimes.size() < 2) {
        std::fprintf(stderr, "the scan did not run\n");
        return 1;
    }
    const Sample* first = nullptr;
    const Sample* last = nullptr;
    for (const Sample& sample : samples) {
        if (sample.steadyMs < scanTimes.front() || sample.steadyMs > scanTimes.back()) continue;
        if (first == nullptr) first = &sample;
        last = &sample;
    }
    if (first == nullptr || first == last) {
        std::fprintf(stderr, "the scan was too short to measure\n");
        return 1;
    }
    const double wall = (last->steadyMs - first->steadyMs) / 1000.0;
    std::printf(
        "desk processor time during a paged scan: %.2f%% of one core over %.1f s "
        "(%zu candidates sent)\n",
        100.0 * (last->cpuSeconds - first->cpuSeconds) / wall, wall, scanTimes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (MeasureReads(repetitions) != 0) return 1;
    return MeasureDeskDuringScan();
}
