// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real desk against the simulator with eight occupied slots and reports:
//  - the processor time the desk used while it only refreshed (percent of one core),
//  - the refresh period each slot actually got (median and worst),
//  - the desk's resident memory once it is up.
// With --dcc-ex the station is a DCC-EX one, and the eight locos are driven (each panel three
// steps up) before the measurement begins. Such a station refreshes its locos itself, so the
// desk puts nothing on the line for a loco that does not change: the line's traffic while
// measured is reported instead of refresh periods.
// Usage: bench-desk-process [--dcc-ex] [seconds]   (default 25; the first 5 s of start-up are
// left out)

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "benchfamily.h"
#include "deskrun.h"
#include "processstats.h"

namespace {
constexpr std::size_t EightSlots = 8;

// Selects panels 1 to 8 in turn and gives each three steps up, 1 s after the window is up.
std::string DriveEightPanels() {
    std::string script;
    int at = 1000;
    for (int panel = 1; panel <= 8; ++panel) {
        script += std::to_string(at) + " key " + std::to_string(panel) + ";";
        for (int up = 0; up < 3; ++up) script += std::to_string(at += 50) + " key Up;";
        at += 50;
    }
    return script;
}

// The first family: the period between two refreshes of each slot.
int ReportRefreshPeriods(const std::vector<WireSpeed>& speeds) {
    std::map<int, std::vector<double>> sentAt;
    for (const WireSpeed& speed : speeds) sentAt[speed.slot].push_back(speed.ms);
    std::vector<double> periods;
    double worst = 0;
    for (auto& [slot, times] : sentAt) {
        for (std::size_t i = 1; i < times.size(); ++i) {
            periods.push_back(times[i] - times[i - 1]);
            worst = std::max(worst, times[i] - times[i - 1]);
        }
    }
    std::printf("refresh period per slot: median %.1f ms, worst %.1f ms (%zu periods, %zu slots)\n",
                Median(periods), worst, periods.size(), sentAt.size());
    if (sentAt.size() != EightSlots) {
        std::fprintf(stderr, "only %zu of the 8 slots were refreshed: not the load measured\n",
                     sentAt.size());
        return 1;
    }
    return 0;
}

// DCC-EX: which locos were driven, and how many speed lines went out while measured.
int ReportDrivenLocos(const std::vector<WireSpeed>& speeds, double fromMs, double toMs) {
    std::set<int> moving;
    int measured = 0;
    for (const WireSpeed& speed : speeds) {
        if (speed.speed > 0) moving.insert(speed.address);
        if (speed.ms >= fromMs && speed.ms < toMs) ++measured;
    }
    std::printf("locos driven: %zu; speed lines on the line while measured: %d\n", moving.size(),
                measured);
    if (moving.size() != EightSlots) {
        std::fprintf(stderr, "only %zu of the 8 locos were driven: not the load measured\n",
                     moving.size());
        return 1;
    }
    return 0;
}

// Waits (bounded) until every loco has had a speed above 0 on the line, and a little more for
// the last of its keys.
bool WaitForEightDriven(const DeskRun& run) {
    for (int wait = 0; wait < 150; ++wait) {
        std::set<int> moving;
        for (const WireSpeed& speed : SpeedsOnWire(run, BenchFamily::DccEx)) {
            if (speed.speed > 0) moving.insert(speed.address);
        }
        if (moving.size() == EightSlots) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

double SteadyNowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const BenchFamily family = TakeFamilyArgument(args);
    const int seconds = args.empty() ? 25 : std::max(6, std::atoi(args.front().c_str()));
    DeskRun run;
    const std::string device = StartFamilySimulator(run, family);
    if (device.empty()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    // Panels 1 to 8 drive locos 1 to 8: without a selection a first start has empty panels and
    // the desk would only idle.
    run.WriteProfile(FamilySystemSection(family, device) + EightPanels());
    run.StartDesk(family == BenchFamily::DccEx ? DriveEightPanels() : std::string());

    std::this_thread::sleep_for(std::chrono::seconds(5));  // splash, start-up, first round
    if (family == BenchFamily::DccEx && !WaitForEightDriven(run)) {
        std::fprintf(stderr, "the eight locos were not driven within 30 s\n");
        return 1;
    }
    const pid_t pid = run.Desk().Pid();
    const long rssKiB = ResidentKiB(pid);
    const double fromMs = SteadyNowMs();
    const double cpuPercent = CpuPercentOver(pid, std::chrono::seconds(seconds - 5));
    const double toMs = SteadyNowMs();
    run.TerminateDesk();

    std::printf("%s: desk processor time: %.2f%% of one core over %d s\n", FamilyName(family),
                cpuPercent, seconds - 5);
    std::printf("resident memory after start: %.1f MB\n", rssKiB / 1024.0);
    const std::vector<WireSpeed> speeds = SpeedsOnWire(run, family);
    return family == BenchFamily::DccEx ? ReportDrivenLocos(speeds, fromMs, toMs)
                                        : ReportRefreshPeriods(speeds);
}
