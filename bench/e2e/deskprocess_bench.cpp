// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real desk against the simulator with eight occupied slots and reports:
//  - the processor time the desk used while it only refreshed (percent of one core),
//  - the refresh period each slot actually got (median and worst),
//  - the desk's resident memory once it is up.
// Usage: bench-desk-process [seconds]   (default 25; the first 5 s of start-up are left out)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "deskrun.h"
#include "processstats.h"

namespace {
constexpr std::size_t EightSlots = 8;
}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 25;
    DeskRun run;
    const std::string device = run.StartSimulator();
    if (device.empty()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    // Panels 1 to 8 drive locos 1 to 8: without a selection a first start has empty panels and
    // the desk would only idle.
    run.WriteProfile("[System]\nCommDevice=" + device + "\n" + EightPanels());
    run.StartDesk();

    std::this_thread::sleep_for(std::chrono::seconds(5));  // splash, start-up, first round
    const pid_t pid = run.Desk().Pid();
    const long rssKiB = ResidentKiB(pid);
    const double cpuPercent = CpuPercentOver(pid, std::chrono::seconds(seconds - 5));
    run.TerminateDesk();

    std::map<unsigned, std::vector<double>> sentAt;
    for (const auto& packet : run.ReceivedPackets()) {
        if (packet.bytes.size() == 7 && packet.bytes[2] == 3)
            sentAt[packet.bytes[3]].push_back(packet.ms);
    }
    std::vector<double> periods;
    double worst = 0;
    for (auto& [slot, times] : sentAt) {
        for (std::size_t i = 1; i < times.size(); ++i) {
            periods.push_back(times[i] - times[i - 1]);
            worst = std::max(worst, times[i] - times[i - 1]);
        }
    }
    std::printf("desk processor time: %.2f%% of one core over %d s\n", cpuPercent, seconds - 5);
    std::printf("resident memory after start: %.1f MB\n", rssKiB / 1024.0);
    std::printf("refresh period per slot: median %.1f ms, worst %.1f ms (%zu periods, %zu slots)\n",
                Median(periods), worst, periods.size(), sentAt.size());
    if (sentAt.size() != EightSlots) {
        std::fprintf(stderr, "only %zu of the 8 slots were refreshed: not the load measured\n",
                     sentAt.size());
        return 1;
    }
    return 0;
}
