// SPDX-License-Identifier: GPL-3.0-or-later
// Pulls the station's adapter out and plugs it in again, over and over, with the real desk
// against the simulator, and reports the time from the device reappearing to the first packet
// of the desk's reconnect round (median and worst), in the simulator's own log time.
// The desk tries again once a second, so where the return falls in that second decides the
// delay: run it with a few replug times to see the whole range.
// Usage: bench-reconnect [rounds [replug-ms]]   (defaults 10 and 1000)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "deskrun.h"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string replugMs = argc > 2 ? argv[2] : "1000";
    DeskRun run;
    const std::string station = (run.Folder() / "station").string();
    if (run.StartSimulator({"--link", station, "--replug", replugMs}).empty()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    // A long refresh interval: every packet right after a return belongs to the reconnect.
    run.WriteProfile("[System]\nCommDevice=" + station + "\nLocAutoRefresh=60000\n");
    run.StartDesk("0 stamp " + run.StampPath().string());
    if (!WaitForFile(run.StampPath(), 30s)) {
        std::fprintf(stderr, "desk did not come up\n");
        return 1;
    }
    std::this_thread::sleep_for(2500ms);  // the first round of all eight slots

    std::vector<double> delays;
    for (int i = 0; i < rounds; ++i) {
        run.ControlSimulator("vanish");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        double delay = -1;
        while (delay < 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            const auto returns = run.DeviceReturnsMs();
            if (static_cast<int>(returns.size()) <= i) continue;
            const auto packets = run.ReceivedPackets(returns[static_cast<std::size_t>(i)]);
            if (!packets.empty()) delay = packets[0].ms - returns[static_cast<std::size_t>(i)];
        }
        if (delay < 0) {
            std::fprintf(stderr, "round %d: the desk did not reconnect within 20 s\n", i + 1);
            return 1;
        }
        delays.push_back(delay);
        std::printf("round %2d: first packet %.0f ms after the device came back\n", i + 1, delay);
        std::this_thread::sleep_for(1500ms);  // let the round of eight slots finish
    }
    run.TerminateDesk();
    std::sort(delays.begin(), delays.end());
    std::printf(
        "reconnect after %s ms away: median %.0f ms, worst %.0f ms over %d rounds (target < "
        "1500 ms)\n",
        replugMs.c_str(), delays[delays.size() / 2], delays.back(), rounds);
    return 0;
}
