// SPDX-License-Identifier: GPL-3.0-or-later
// What the traffic monitor costs: runs the real desk against the simulator with eight occupied
// slots, once with the monitor closed and once with it open, several times each in turn, and
// reports for each the desk's processor time (percent of one core) and the gaps between the
// bytes of a packet as the simulator saw them.
// Usage: bench-traffic-monitor [seconds per run] [runs per case] [LocAutoRefresh ms]
//        (defaults 20, 3, 2000; the first 5 s of each run, start-up, are left out)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deskrun.h"
#include "processstats.h"

namespace {

struct Result {
    double cpuPercent = 0;
    std::vector<double> gaps;
    std::size_t packets = 0;
};

Result RunOnce(bool monitorOpen, int seconds, int refreshMs) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    // Eight occupied panels: a first start no longer fills them, and empty ones are not sent.
    run.WriteProfile("[System]\nCommDevice=" + device +
                     "\nLocAutoRefresh=" + std::to_string(refreshMs) + "\n" + EightPanels());
    // The monitor opens before the first packet and stays in front for the whole run.
    run.StartDesk(monitorOpen ? "200 command 32791" : "");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const pid_t pid = run.Desk().Pid();
    const double cpuPercent = CpuPercentOver(pid, std::chrono::seconds(seconds - 5));
    run.TerminateDesk();

    Result result;
    result.cpuPercent = cpuPercent;
    double last = 0;
    int inPacket = 0;
    for (const LoggedByte& record : run.SimulatorLog()) {
        if (!record.received) {
            inPacket = 0;
            continue;
        }
        if (inPacket++ > 0) result.gaps.push_back(record.ms - last);
        last = record.ms;
    }
    result.packets = run.ReceivedPackets().size();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(6, std::atoi(argv[1])) : 20;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int refreshMs = argc > 3 ? std::atoi(argv[3]) : 2000;

    std::vector<double> cpu[2];
    std::vector<double> gaps[2];
    std::size_t packets[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        // Alternating, so a change in the machine's load falls on both cases alike.
        for (int open = 0; open < 2; ++open) {
            Result r = RunOnce(open == 1, seconds, refreshMs);
            cpu[open].push_back(r.cpuPercent);
            gaps[open].insert(gaps[open].end(), r.gaps.begin(), r.gaps.end());
            packets[open] += r.packets;
            std::printf("run %d, monitor %s: %.2f%% of one core, %zu packets\n", i + 1,
                        open ? "open  " : "closed", r.cpuPercent, r.packets);
        }
    }
    for (int open = 0; open < 2; ++open) {
        const auto [least, most] = std::minmax_element(gaps[open].begin(), gaps[open].end());
        std::printf(
            "monitor %s: processor median %.2f%% of one core; byte gaps median %.3f ms, "
            "least %.3f ms, most %.3f ms (%zu gaps, %zu packets)\n",
            open ? "open  " : "closed", Median(cpu[open]), Median(gaps[open]),
            gaps[open].empty() ? 0.0 : *least, gaps[open].empty() ? 0.0 : *most, gaps[open].size(),
            packets[open]);
    }
    std::printf("monitor adds %.2f percentage points of one core (median against median)\n",
                Median(cpu[1]) - Median(cpu[0]));
    return 0;
}
