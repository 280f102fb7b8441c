// SPDX-License-Identifier: GPL-3.0-or-later
// Phones as throttles, measured on the real desk against the simulator, with test phones over
// TCP on 127.0.0.1:
//  (a) a phone's speed message to the first byte of its packet on the serial line, on an
//      otherwise idle line: median and 95th percentile;
//  (b) eight phones sweeping their sliders from 0 to 126 in one second at once: time from the
//      last message until every loco's final step is on the wire;
//  (c) the desk's processor time with 16 idle phones connected and heartbeat on, beside the
//      same desk without phones.
// With --dcc-ex the desk drives a DCC-EX station instead of the first family's: a speed is
// its <t> line, and a sweep's final speed is 126.
// Usage: bench-phones [--dcc-ex] [a|b|c]...   (default: all three)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchfamily.h"
#include "deskrun.h"
#include "phoneclient.h"
#include "processstats.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double NowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// A desk on the family's station with the eight panels empty and locos 1..8 listed, phones on.
struct PhoneDesk {
    explicit PhoneDesk(BenchFamily which, bool phonesOn = true) : family(which) {
        const std::string device = StartFamilySimulator(run, family);
        if (device.empty()) {
            std::fprintf(stderr, "simulator did not start\n");
            std::exit(1);
        }
        port = FreeLoopbackPort();
        std::string profile = FamilySystemSection(family, device) + "[LastSelection]\n";
        for (int k = 1; k <= 8; ++k) profile += "Loc" + std::to_string(k) + "=255\n";
        for (int k = 1; k <= 8; ++k) {
            profile += "[LocDef_0" + std::to_string(k) + "]\nName=Lok " + std::to_string(k) + "\n";
        }
        profile += "[WiThrottle]\nEnabled=" + std::string(phonesOn ? "1" : "0") +
                   "\nPort=" + std::to_string(port) + "\nHeartbeatSeconds=10\n";
        run.WriteProfile(profile);
        run.StartDesk();
    }
    // A phone that has read its greeting and named itself, as the apps do at once.
    std::unique_ptr<PhoneClient> Phone() {
        auto phone = std::make_unique<PhoneClient>();
        if (!phone->Connect(port, 60s) || !phone->WaitFor("*10", 20s)) {
            std::fprintf(stderr, "the desk does not accept phones\n");
            std::exit(1);
        }
        phone->Send("NBench");
        phone->ReadLine(20s);
        return phone;
    }
    // The phone's throttle T takes loco address and reads the answer.
    static void Acquire(PhoneClient& phone, int address) {
        const std::string key = "S" + std::to_string(address);
        phone.Send("MT+" + key + "<;>" + key);
        for (int k = 0; k < 6; ++k) phone.ReadLine(20s);
    }
    // The speeds on the wire, each at its first byte's time on this process's steady clock.
    std::vector<WireSpeed> Wire() const { return SpeedsOnWire(run, family); }

    BenchFamily family;
    DeskRun run;
    int port = 0;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void SpeedToWire(BenchFamily family) {
    PhoneDesk desk(family);
    auto phone = desk.Phone();
    PhoneDesk::Acquire(*phone, 1);
    std::this_thread::sleep_for(1s);
    constexpr int Rounds = 60;
    std::vector<std::pair<double, int>> sent;  // time, speed on the family's line
    for (int k = 0; k < Rounds; ++k) {
        const int step = 1 + k % 14;
        sent.emplace_back(NowMs(), family == BenchFamily::DccEx ? step * 9 : step);
        phone->Send("MTAS1<;>V" + std::to_string(step * 9));
        std::this_thread::sleep_for(300ms);
    }
    desk.run.TerminateDesk();
    const auto wire = desk.Wire();
    std::vector<double> latencies;
    for (const auto& [at, speed] : sent) {
        for (const WireSpeed& on : wire) {
            if (on.ms + 1 < at || on.address != 1 || on.speed != speed) continue;
            latencies.push_back(on.ms - at);
            break;
        }
    }
    std::printf(
        "(a) %s: speed message to first byte on the wire: median %.1f ms, 95th "
        "percentile %.1f ms (%zu of %d messages found)\n",
        FamilyName(family), Percentile(latencies, 0.5), Percentile(latencies, 0.95),
        latencies.size(), Rounds);
}

void EightSweeps(BenchFamily family) {
    PhoneDesk desk(family);
    std::vector<std::unique_ptr<PhoneClient>> phones;
    for (int k = 1; k <= 8; ++k) {
        phones.push_back(desk.Phone());
        PhoneDesk::Acquire(*phones.back(), k);
    }
    std::this_thread::sleep_for(1s);
    const auto start = Clock::now();
    for (int v = 0; v <= 126; ++v) {
        for (int k = 0; k < 8; ++k) {
            phones[k]->Send("MTAS" + std::to_string(k + 1) + "<;>V" + std::to_string(v));
        }
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * (v + 1) / 127));
    }
    const double last = NowMs();
    // Waits (bounded) until every loco has had its top speed on the wire.
    const int top = FamilyTopSpeed(family);
    double done = -1;
    for (int wait = 0; wait < 600 && done < 0; ++wait) {
        std::this_thread::sleep_for(200ms);
        std::vector<double> firstFull(8, -1);
        for (const WireSpeed& on : desk.Wire()) {
            if (on.address < 1 || on.address > 8 || on.speed != top) continue;
            if (firstFull[on.address - 1] < 0) firstFull[on.address - 1] = on.ms;
        }
        if (std::all_of(firstFull.begin(), firstFull.end(), [](double t) { return t >= 0; })) {
            done = *std::max_element(firstFull.begin(), firstFull.end());
        }
    }
    desk.run.TerminateDesk();
    if (done < 0) {
        std::printf("(b) %s: eight sweeps: not every loco reached %d within 120 s\n",
                    FamilyName(family), top);
        return;
    }
    std::printf(
        "(b) %s: eight sweeps of 0..126 in 1 s: last message to every final speed on "
        "the wire %.0f ms (sweeps took %.0f ms)\n",
        FamilyName(family), std::max(0.0, done - last),
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() - (NowMs() - last));
}

double DeskCpu(BenchFamily family, bool withPhones) {
    PhoneDesk desk(family, withPhones);
    std::vector<std::unique_ptr<PhoneClient>> phones;
    if (withPhones) {
        for (int k = 0; k < 16; ++k) {
            phones.push_back(desk.Phone());
            phones.back()->Send("HUbench-" + std::to_string(k));
            phones.back()->Send("*+");
        }
    } else {
        std::this_thread::sleep_for(5s);
    }
    std::this_thread::sleep_for(2s);
    const pid_t pid = desk.run.Desk().Pid();
    // Keeps every phone alive at half the interval, as the apps do, while the desk is watched.
    double cpu = 0;
    std::thread keepAlive([&] {
        for (int round = 0; round < 4 && withPhones; ++round) {
            for (auto& phone : phones) phone->Send("*");
            std::this_thread::sleep_for(5s);
        }
    });
    cpu = CpuPercentOver(pid, 20s);
    keepAlive.join();
    desk.run.TerminateDesk();
    return cpu;
}

void IdlePhonesCpu(BenchFamily family) {
    const double alone = DeskCpu(family, false);
    const double with16 = DeskCpu(family, true);
    std::printf(
        "(c) %s: desk processor time over 20 s: %.2f%% of one core without phones, "
        "%.2f%% with 16 idle phones, heartbeat on\n",
        FamilyName(family), alone, with16);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> parts;
    for (int i = 1; i < argc; ++i) parts.emplace_back(argv[i]);
    const BenchFamily family = TakeFamilyArgument(parts);
    if (parts.empty()) parts = {"a", "b", "c"};
    for (const std::string& part : parts) {
        if (part == "a") SpeedToWire(family);
        if (part == "b") EightSweeps(family);
        if (part == "c") IdlePhonesCpu(family);
    }
    return 0;
}
