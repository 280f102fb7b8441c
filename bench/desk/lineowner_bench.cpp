// SPDX-License-Identifier: GPL-3.0-or-later
// The desk core with eight occupied panels refreshing and the simulated card polled, over a
// pseudo-terminal whose far end acknowledges every packet, run twice: sending on the window
// thread as before (the owner not started, the card polled in place) and through the line's
// owner on its own thread (the card polled in the background). A 1 ms probe timer on the window
// thread shows how long the window stood still. The longest stall is split by the thread's own
// scheduler account into time on a processor (the desk's work), time ready but waiting for a
// processor (other programs had them) and time asleep. Beside it, on each processor, a thread
// that does nothing but sleep 1 ms at a time shows the machine's own stalls: a virtual machine
// whose host takes a processor away for a while stalls every thread due to run there, and the
// guest counts that time as asleep or on a processor. The stall that the sleeper of the window
// thread's processor did not share is the part the desk may have caused.
// Then the owner alone: how soon a key reaches the wire on an idle line, and how soon after the
// packet on the wire when the line is busy.
// Run by hand: build-bench/bench-line-owner [SECONDS].
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backgroundiocard.h"
#include "commandstationlink.h"
#include "deskpanels.h"
#include "deskstatus.h"
#include "iocardinput.h"
#include "linksender.h"
#include "messagesink.h"
#include "movenadoc.h"
#include "profile.h"
#include "pseudoterminal.h"
#include "qtoneshottimers.h"
#include "rs232doc.h"
#include "simulatediocard.h"
#include "steadytickclock.h"
#include "tempfolder.h"
#include "throttledesk.h"

namespace {
using Clock = std::chrono::steady_clock;

class QuietStatus : public DeskStatus {
public:
    void SetStatusText(const std::string&) override {}
    void ShowSlotCommand(int, int, int) override {}
    void UpdateActivity(int, int) override {}
};
class QuietPanels : public DeskPanels {
public:
    void MoveSlider(int, int) override {}
    void ClearLocoSelection(int) override {}
    void RedrawSpeedDisplay(int) override {}
};
class QuietMessages : public MessageSink {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageIcon,
                              MessageButtons) override {
        return MessageAnswer::Ok;
    }
    void Beep() override {}
};

// Acknowledges every complete loco packet and notes when each packet's first and last byte came.
class Station {
public:
    explicit Station(PseudoTerminal& pty) : pty_(pty), thread_([this] { Run(); }) {}
    ~Station() {
        ending_ = true;
        thread_.join();
    }
    struct Arrival {
        Clock::time_point first;
        Clock::time_point last;
        std::vector<uint8_t> bytes;
    };
    std::vector<Arrival> Arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    void Run() {
        Arrival pending;
        while (!ending_) {
            pollfd ready{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0) continue;
            uint8_t byte = 0;
            if (::read(pty_.MasterFd(), &byte, 1) != 1) continue;
            const auto now = Clock::now();
            if (pending.bytes.empty()) pending.first = now;
            pending.bytes.push_back(byte);
            if (pending.bytes.size() < 3 || pending.bytes.size() < 4u + pending.bytes[2]) continue;
            pending.last = now;
            pty_.WriteMaster({'!'});
            std::lock_guard lock(mutex_);
            arrivals_.push_back(pending);
            pending = Arrival{};
        }
    }
    PseudoTerminal& pty_;
    std::atomic<bool> ending_{false};
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::thread thread_;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The window thread's account, both in ns: time on a processor from the thread's own clock
// (the scheduler's file lags behind while the thread runs), and time ready and waiting for a
// processor from the scheduler (Linux), read through a descriptor opened on that thread.
struct SchedAccount {
    long long onCpu = 0;
    long long waiting = 0;
};

class ThreadAccount {
public:
    ThreadAccount() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadAccount() {
        if (fd_ >= 0) ::close(fd_);
    }
    ThreadAccount(const ThreadAccount&) = delete;
    ThreadAccount& operator=(const ThreadAccount&) = delete;
    SchedAccount Read() const {
        SchedAccount account;
        timespec used{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        account.onCpu = used.tv_sec * 1'000'000'000LL + used.tv_nsec;
        char text[96] = {};
        long long onCpu = 0;
        if (fd_ < 0 || ::pread(fd_, text, sizeof text - 1, 0) <= 0) return account;
        if (std::sscanf(text, "%lld %lld", &onCpu, &account.waiting) != 2) account.waiting = 0;
        return account;
    }

private:
    int fd_;
};

// A gap between two ticks of the window thread's probe, split by the thread's account.
struct Gap {
    double ms = 0;
    double onCpu = 0;    // the window thread on a processor
    double waiting = 0;  // ready, waiting for a processor
    double Asleep() const { return std::max(0.0, ms - onCpu - waiting); }
};

struct Stall {
    Gap longest;
    // The gap whose part that the sleeping thread on the same processor did not stand still
    // too is longest, and that part.
    Gap unshared;
    double unsharedMs = 0;
    double machine = 0;  // the sleeping thread's longest gap
    double busiest = 0;  // the window thread's most time on a processor between two ticks
};

struct Tick {
    Clock::time_point at;
    SchedAccount account;
    int cpu = 0;
};

// The longest time within [from, to) that the sleeping thread stood still too.
double Shared(const std::vector<Clock::time_point>& sleeper, Clock::time_point from,
              Clock::time_point to) {
    const auto after = std::upper_bound(sleeper.begin(), sleeper.end(), from);
    double shared = 0;
    for (auto it = after; it != sleeper.end() && it != sleeper.begin() && *(it - 1) < to; ++it) {
        shared = std::max(shared, Ms(std::min(to, *it) - std::max(from, *(it - 1))));
    }
    return shared;
}

// The window thread's gaps against those of the sleeping threads, one on each processor: a
// gap is shared with the sleeper of the processor the window thread ran on before it or after.
Stall Compare(const std::vector<Tick>& window,
              const std::vector<std::vector<Clock::time_point>>& sleepers,
              Clock::time_point counted) {
    Stall stall;
    for (const auto& sleeper : sleepers) {
        for (std::size_t j = 1; j < sleeper.size(); ++j) {
            if (sleeper[j] > counted) {
                stall.machine = std::max(stall.machine, Ms(sleeper[j] - sleeper[j - 1]));
            }
        }
    }
    for (std::size_t i = 1; i < window.size(); ++i) {
        const Clock::time_point from = window[i - 1].at;
        const Clock::time_point to = window[i].at;
        if (to <= counted) continue;
        Gap gap;
        gap.ms = Ms(to - from);
        gap.onCpu = (window[i].account.onCpu - window[i - 1].account.onCpu) / 1e6;
        gap.waiting = (window[i].account.waiting - window[i - 1].account.waiting) / 1e6;
        stall.busiest = std::max(stall.busiest, gap.onCpu);
        if (gap.ms > stall.longest.ms) stall.longest = gap;
        double shared = 0;
        for (const int cpu : {window[i - 1].cpu, window[i].cpu}) {
            if (cpu >= 0 && cpu < static_cast<int>(sleepers.size())) {
                shared = std::max(shared, Shared(sleepers[cpu], from, to));
            }
        }
        // The window thread's own processor time is never put down to the machine: a sleeper
        // on its processor waits behind it.
        const double unshared = std::max(gap.ms - shared, gap.onCpu);
        if (unshared > stall.unsharedMs) {
            stall.unsharedMs = unshared;
            stall.unshared = gap;
        }
    }
    return stall;
}

// Ticks of a 1 ms probe timer on the window thread, and of a thread beside it that only
// sleeps 1 ms at a time, while the desk runs for the given time; the first second is the
// desk's start-up delay and does not count.
Stall LongestStall(CommandStationLink& link, TickClock& clock, Profile& profile, bool owner,
                   int seconds, CIoCardInput& card) {
    CMovenaDoc doc(profile);
    const int sendEnabled = 1;
    QuietMessages messages;
    QuietStatus status;
    QuietPanels panels;
    BackgroundIoCard background(card);
    LinkSender sender(link, clock);
    std::unique_ptr<CThrottleDesk> desk;
    QtOneShotTimers timers([&desk](int id) { desk->OnTimer(id); });
    desk = std::make_unique<CThrottleDesk>(doc, link, sendEnabled, clock, timers, messages, status,
                                           panels, nullptr,
                                           owner ? static_cast<IoCardThrottles*>(&background)
                                                 : static_cast<IoCardThrottles*>(&card));
    if (owner) {
        sender.SetDeliver([](std::function<void()> result) {
            QMetaObject::invokeMethod(qApp, std::move(result), Qt::QueuedConnection);
        });
        sender.Start();
        desk->UseSender(sender);
    }
    desk->ReadSettings(profile);
    for (int k = 0; k < CThrottleDesk::PanelCount; ++k) desk->RestartRefresh(k);
    desk->StartCycle();

    const auto counted = Clock::now() + std::chrono::seconds(1);
    const std::size_t expected = static_cast<std::size_t>(seconds) * 1200;
    // One sleeping thread held to each processor: a processor that its host takes away for a
    // while stalls whatever thread it was to run.
    const int cpus = std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
    std::vector<std::vector<Clock::time_point>> sleeps(static_cast<std::size_t>(cpus));
    std::atomic<bool> ending{false};
    std::vector<std::thread> sleepers;
    for (int cpu = 0; cpu < cpus; ++cpu) {
        sleepers.emplace_back([&, cpu] {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(cpu, &only);
            ::pthread_setaffinity_np(::pthread_self(), sizeof only, &only);
            std::vector<Clock::time_point>& mine = sleeps[static_cast<std::size_t>(cpu)];
            mine.reserve(expected);
            while (!ending) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                mine.push_back(Clock::now());
            }
        });
    }

    const ThreadAccount account;
    std::vector<Tick> ticks;
    ticks.reserve(expected);
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { ticks.push_back({Clock::now(), account.Read(), ::sched_getcpu()}); });
    probe.start(1);
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    ending = true;
    for (std::thread& thread : sleepers) thread.join();
    sender.Stop();
    desk.reset();
    return Compare(ticks, sleeps, counted);
}

void PrintStall(const char* how, const Stall& stall) {
    auto split = [](const Gap& gap) {
        static char text[96];
        std::snprintf(text, sizeof text, "on a processor %.1f, waiting for one %.1f, asleep %.1f",
                      gap.onCpu, gap.waiting, gap.Asleep());
        return std::string(text);
    };
    std::printf("  %s %.1f ms (%s)\n", how, stall.longest.ms, split(stall.longest).c_str());
    std::printf("    not shared by a thread that only sleeps on the same processor: %.1f ms of a "
                "%.1f ms gap (%s)\n",
                stall.unsharedMs, stall.unshared.ms, split(stall.unshared).c_str());
    std::printf("    such a thread's longest gap: %.1f ms; the window thread's most processor time "
                "between two ticks: %.2f ms\n",
                stall.machine, stall.busiest);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;

    PseudoTerminal pty;
    CRs232Doc channel;
    channel.SetDevice(pty.SlavePath());
    channel.Configure(1, 9600, 8, 'N', 1, 0);
    if (!pty.IsOpen() || channel.Open() != 1) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    Station station(pty);
    SteadyTickClock clock;
    CommandStationLink link(channel, clock);
    link.LinkOpen = 1;

    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    std::ofstream(path) << "[System]\nIoCardControlled=1\n[IoCard]\nSimulated=1\n"
                           "[LastSelection]\nLoc1=1\nLoc2=2\nLoc3=3\nLoc4=4\nLoc5=5\nLoc6=6\n"
                           "Loc7=7\nLoc8=8\n";
    Profile profile(path);
    CIoCardInput card(clock);
    card.UseProfile(&profile);
    SimulatedIoCard simulated(card);
    card.UsePorts(&simulated);

    const Stall before = LongestStall(link, clock, profile, false, seconds, card);
    const Stall now = LongestStall(link, clock, profile, true, seconds, card);
    std::printf("window thread's longest stall, 8 locos refreshing, card polled (%d s each):\n",
                seconds);
    PrintStall("sending on the window thread:", before);
    PrintStall("through the line's owner:    ", now);

    // Key to wire: from the hand-over to the first byte at the far end.
    LinkSender sender(link, clock);
    sender.Start();
    std::vector<double> idle;
    std::vector<double> behind;
    // Slot 0's loco 3 at step 5 (a key), slot 1's loco 5 standing (a refresh).
    LocoState key;
    key.Address = 3;
    key.Speed = 5;
    LocoState refresh;
    refresh.Address = 5;
    for (int i = 0; i < 40; ++i) {
        const std::size_t mark = station.Arrivals().size();
        const auto handed = Clock::now();
        sender.SendState(0, key, true, true);
        sender.WaitIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto arrivals = station.Arrivals();
        if (arrivals.size() > mark) idle.push_back(Ms(arrivals[mark].first - handed));

        // Busy: the key comes 30 ms into another packet; how long after that packet's last byte
        // does the key's first byte come?
        sender.SendState(1, refresh, false, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        sender.SendState(0, key, true, true);
        sender.WaitIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto busy = station.Arrivals();
        if (busy.size() >= mark + 3) behind.push_back(Ms(busy[mark + 2].first - busy[mark + 1].last));
    }
    sender.Stop();
    std::printf("key to wire on an idle line (first byte): median %.2f ms (%zu keys)\n",
                Median(idle), idle.size());
    std::printf("key behind a packet on the wire: first byte %.2f ms after that packet's last "
                "(median, %zu keys; a packet is 70 ms)\n",
                Median(behind), behind.size());
    return 0;
}
