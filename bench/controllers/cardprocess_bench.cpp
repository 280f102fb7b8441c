// SPDX-License-Identifier: GPL-3.0-or-later
// The real desk against the simulator, once without a hand controller and once polling the
// simulated card (all eight channels every poll), and the processor time each used while it
// ran (percent of one core). Usage: bench-card-process [seconds per run]   (default 25; the
// first 5 s of start-up are left out)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "deskrun.h"
#include "processstats.h"

namespace {

// Percent of one core the desk used, or a negative value when it did not run.
double DeskCpuPercent(const std::string& systemKeys, int seconds) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    if (device.empty()) return -1;
    run.WriteProfile("[System]\nCommDevice=" + device + "\n" + systemKeys +
                     "[IoCard]\nSimulated=1\n");
    std::ofstream(run.Folder() / "iocard.txt") << "channel1=80\nchannel5=C0\ndigital=5555\n";
    run.StartDesk();

    std::this_thread::sleep_for(std::chrono::seconds(5));  // splash, start-up, first round
    const pid_t pid = run.Desk().Pid();
    const double percent = CpuPercentOver(pid, std::chrono::seconds(seconds - 5));
    run.TerminateDesk();
    return percent;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(std::atoi(argv[1]), 6) : 25;
    const double none = DeskCpuPercent("", seconds);
    const double card = DeskCpuPercent("IoCardControlled=1\n", seconds);
    if (none < 0 || card < 0) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    std::printf("desk without hand controller: %.2f%% of one core\n", none);
    std::printf("desk polling the simulated card: %.2f%% of one core (%.2fx)\n", card,
                none > 0 ? card / none : 0.0);
    return 0;
}
