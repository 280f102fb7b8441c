// SPDX-License-Identifier: GPL-3.0-or-later
// CV reads on a DCC-EX station, run by hand: the wall time of a read through the desk's
// programmer (the command on the line's owner, the result through the family's reading of the
// line) against the simulator's own time for it, from the moment it received <R 29> to the
// moment it sent <v 29 6>, as its log shows them.
// Usage: bench-dccex-programming [repetitions]   (default 9)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "childprocess.h"
#include "commandstationlink.h"
#include "dccexfamily.h"
#include "dccexprogrammer.h"
#include "dccexsimlog.h"
#include "linksender.h"
#include "processstats.h"
#include "rs232doc.h"
#include "steadytickclock.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;

// The simulator's time for each read: <R 29> received to <v 29 6> sent.
std::vector<double> StationTimes(const std::vector<DccExSimLogRecord>& records) {
    std::vector<double> times;
    double asked = -1;
    for (const DccExSimLogRecord& record : records) {
        if (record.Kind == "RX" && record.Text == "<R 29>") asked = record.Ms;
        if (record.Kind == "TX" && record.Text == "<v 29 6>" && asked >= 0) {
            times.push_back(record.Ms - asked);
            asked = -1;
        }
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    TempFolder folder;
    const std::string log = folder.File("sim.log");
    const std::string control = folder.File("control");
    ChildProcess simulator;
    const auto device =
        simulator.Start(MOVENA_SIM_BINARY, {"--family", "dcc-ex", "--reset-delay", "100", "--log",
                                            log, "--control", control})
            ? simulator.ReadLine(20s)
            : std::nullopt;
    if (!device) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    CRs232Doc channel;
    channel.SetDevice(*device);
    channel.Configure(1, 115200, 8, 'N', 1, 0);
    SteadyTickClock clock;
    CommandStationLink link(channel, clock);
    link.LinkOpen = channel.Open();
    if (link.LinkOpen != 1) {
        std::fprintf(stderr, "cannot open %s\n", device->c_str());
        return 1;
    }
    DccExFamily family;
    LinkSender owner(link, clock);
    owner.SetFamily(family);
    owner.Start();
    for (int i = 0; i < 1000 && !family.Ready(); ++i) std::this_thread::sleep_for(10ms);
    if (!family.Ready()) {
        std::fprintf(stderr, "the station did not answer\n");
        return 1;
    }
    DccExProgrammer programmer(owner, family);

    std::vector<double> walls;
    for (int i = 0; i < repetitions; ++i) {
        std::promise<DccExProgrammingResult> ended;
        std::future<DccExProgrammingResult> result = ended.get_future();
        const auto start = std::chrono::steady_clock::now();
        programmer.Start(DccExProgrammingRequest::ReadCv(29),
                         [&ended](const DccExProgrammingResult& r) { ended.set_value(r); });
        const DccExProgrammingResult r = result.get();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (r.value == 6) walls.push_back(ms);
    }
    owner.Stop();
    channel.Close();
    std::this_thread::sleep_for(200ms);  // the simulator's last log lines
    std::ofstream(control, std::ios::app) << "quit\n";
    simulator.WaitExit(10s);

    const std::vector<double> station = StationTimes(ReadDccExSimLog(log));
    const double wall = Median(walls);
    const double own = Median(station);
    std::printf("CV 29 read through the programmer: %zu of %d right, median %.1f ms\n",
                walls.size(), repetitions, wall);
    std::printf("the simulator's own time for it: median %.1f ms over %zu reads\n", own,
                station.size());
    std::printf("ratio %.4f (desk's share %.1f ms)\n", wall / own, wall - own);
    return 0;
}
