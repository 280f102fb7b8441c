// SPDX-License-Identifier: GPL-3.0-or-later
// Network floods against the real desk and the real simulator, measured on the wire:
//  (a) a burst of 5000 lines from one phone sweeping its loco: from the last byte written to the
//      first byte of the packet from which on the loco stays at the last speed; median of runs;
//  (b) the desk's Up key on panel 3, eight times, while a phone floods loco 1 and a WebSocket
//      floods panel 2 without pause: from the moment the key was due to the first byte of its
//      packet (median and worst), and the longest time without a packet for panels 4 and 5,
//      which only refresh (every 2 s).
// Usage: bench-input-flood [a|b]... [--program PATH] [--runs N]
//   --program runs another build of the desk (the one before a change) in the same scenario.
// The machine's load average is printed with the figures: they stretch with it.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "floodscenario.h"

namespace {

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Worst(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

std::string Load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void Burst(const std::string& program, int runs) {
    std::vector<double> settles;
    for (int k = 0; k < runs; ++k) {
        FloodScenario scenario(program);
        const FloodScenario::Burst burst = scenario.BurstFromOnePhone(5000);
        settles.push_back(burst.settleMs);
        std::printf("    run %d: %.0f ms (load %s)\n", k + 1, burst.settleMs, Load().c_str());
    }
    std::printf("(a) 5000-line burst from one phone, last byte to final step on the wire: median "
                "%.0f ms of %d runs\n",
                Median(settles), runs);
}

void KeysUnderFlood(const std::string& program, int runs) {
    std::vector<double> keys;
    std::vector<double> gaps;
    for (int k = 0; k < runs; ++k) {
        FloodScenario scenario(program);
        const FloodScenario::KeysUnderFlood run = scenario.PressKeysUnderFlood();
        if (!run.problem.empty()) std::printf("    run %d: %s\n", k + 1, run.problem.c_str());
        keys.insert(keys.end(), run.keyToWireMs.begin(), run.keyToWireMs.end());
        gaps.insert(gaps.end(), run.longestRefreshGapMs.begin(), run.longestRefreshGapMs.end());
        std::printf("    run %d: %zu of %d keys on the wire, %ld phone lines, %ld WebSocket "
                    "messages, %d flood packets (load %s)\n",
                    k + 1, run.keyToWireMs.size(), FloodScenario::Keys, run.phoneLines,
                    run.webMessages, run.floodPackets, Load().c_str());
    }
    std::printf("(b) desk key under a phone and a WebSocket flood, due to first byte on the wire: "
                "median %.0f ms, worst %.0f ms (%zu keys; one packet is about 70 ms)\n",
                Median(keys), Worst(keys), keys.size());
    std::printf("    longest time without a packet for a slot that only refreshes every %d ms: "
                "median %.0f ms, worst %.0f ms\n",
                FloodScenario::RefreshMs, Median(gaps), Worst(gaps));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> parts;
    std::string program;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            parts.push_back(argument);
        }
    }
    if (parts.empty()) parts = {"a", "b"};
    std::printf("load average at start: %s\n", Load().c_str());
    for (const std::string& part : parts) {
        if (part == "a") Burst(program, runs);
        if (part == "b") KeysUnderFlood(program, runs);
    }
    return 0;
}
