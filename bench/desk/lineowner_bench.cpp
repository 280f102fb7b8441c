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
// With --dcc-ex, the owner alone on a DCC-EX line: from a key's hand-over to the first byte of
// its <t> line, once the station's banner was seen; and a key handed over together with
// another loco's change, behind that loco's line.
// Run by hand: build-bench/bench-line-owner [SECONDS] [--dcc-ex].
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
#include <array>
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
#include "dccexfamily.h"
#include "dccexmessages.h"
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

// The far end of the line: notes when each packet's (or line's) first and last byte came.
// Speaking the first family, it acknowledges every complete loco packet; speaking DCC-EX, it
// takes what stands between < and > and answers nothing, as a station does to a <t>.
class Station {
public:
    enum class Speech { Packets, DccExLines };
    Station(PseudoTerminal& pty, Speech speech)
        : pty_(pty), speech_(speech), thread_([this] { Run(); }) {}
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
    void Say(const std::string& line) { pty_.WriteMaster({line.begin(), line.end()}); }

private:
    bool Complete(const std::vector<uint8_t>& bytes) const {
        if (speech_ == Speech::DccExLines) return bytes.back() == '>';
        return bytes.size() >= 3 && bytes.size() >= 4u + bytes[2];
    }
    void Run() {
        Arrival pending;
        while (!ending_) {
            pollfd ready{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0) continue;
            uint8_t byte = 0;
            if (::read(pty_.MasterFd(), &byte, 1) != 1) continue;
            // Line ends and anything else between two DCC-EX lines are no part of either.
            if (speech_ == Speech::DccExLines && pending.bytes.empty() && byte != '<') continue;
            const auto now = Clock::now();
            if (pending.bytes.empty()) pending.first = now;
            pending.bytes.push_back(byte);
            if (!Complete(pending.bytes)) continue;
            pending.last = now;
            if (speech_ == Speech::Packets) pty_.WriteMaster({'!'});
            std::lock_guard lock(mutex_);
            arrivals_.push_back(pending);
            pending = Arrival{};
        }
    }
    PseudoTerminal& pty_;
    const Speech speech_;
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
    desk = std::make_unique<CThrottleDesk>(
        doc, link, sendEnabled, clock, timers, messages, status, panels, nullptr,
        owner ? static_cast<IoCardThrottles*>(&background) : static_cast<IoCardThrottles*>(&card));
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
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ticks.push_back({Clock::now(), account.Read(), ::sched_getcpu()});
    });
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
    std::printf(
        "    not shared by a thread that only sleeps on the same processor: %.1f ms of a "
        "%.1f ms gap (%s)\n",
        stall.unsharedMs, stall.unshared.ms, split(stall.unshared).c_str());
    std::printf(
        "    such a thread's longest gap: %.1f ms; the window thread's most processor time "
        "between two ticks: %.2f ms\n",
        stall.machine, stall.busiest);
}

// Where a key's first byte lands: after its hand-over on an idle line, and after the last byte
// of what went out ahead of it on a busy one.
struct KeyTimes {
    std::vector<double> idle;
    std::vector<double> behind;
};

// What a key meets: slot 0's loco 3 takes the first speed on an idle line and the second on a
// busy one (the same twice where every key goes out whatever it repeats), slot 1's loco 5 goes
// ahead of it on a busy line, handed over `into` before the key; `pause` after each key lets the
// line fall idle.
struct KeyPlan {
    std::array<int, 2> keySpeeds{};
    std::array<int, 2> otherSpeeds{};
    bool otherIsChange = false;
    bool awaitAnswer = false;
    std::chrono::milliseconds into{};
    std::chrono::milliseconds pause{};
};

KeyTimes MeasureKeys(LinkSender& sender, Station& station, const KeyPlan& plan) {
    KeyTimes times;
    LocoState key;
    key.Address = 3;
    key.Direction = 1;
    LocoState other;
    other.Address = 5;
    other.Direction = 1;
    for (int i = 0; i < 40; ++i) {
        key.Speed = plan.keySpeeds[0];
        const std::size_t mark = station.Arrivals().size();
        const auto handed = Clock::now();
        sender.SendState(0, key, true, plan.awaitAnswer);
        sender.WaitIdle();
        std::this_thread::sleep_for(plan.pause);
        const auto arrivals = station.Arrivals();
        if (arrivals.size() > mark) times.idle.push_back(Ms(arrivals[mark].first - handed));

        key.Speed = plan.keySpeeds[1];
        other.Speed = plan.otherSpeeds[i % 2];
        sender.SendState(1, other, plan.otherIsChange, plan.awaitAnswer);
        std::this_thread::sleep_for(plan.into);
        sender.SendState(0, key, true, plan.awaitAnswer);
        sender.WaitIdle();
        std::this_thread::sleep_for(plan.pause);
        const auto busy = station.Arrivals();
        if (busy.size() >= mark + 3) {
            times.behind.push_back(Ms(busy[mark + 2].first - busy[mark + 1].last));
        }
    }
    return times;
}

// The first family: loco 3 at step 5; the key comes 30 ms into loco 5's refresh (a packet
// takes 70 ms).
KeyTimes PacketKeys(LinkSender& sender, Station& station) {
    using std::chrono::milliseconds;
    return MeasureKeys(sender, station,
                       {{5, 5}, {0, 0}, false, true, milliseconds(30), milliseconds(30)});
}

// DCC-EX: loco 3 between the desk's steps 5 and 6 (speeds 45 and 54), each key well over the
// family's 100 ms per loco apart, so that the pacing holds none back; on a busy line the key
// is handed over right after a change of loco 5, which goes first.
KeyTimes DccExKeys(LinkSender& sender, Station& station) {
    using std::chrono::milliseconds;
    // The station first hears of a loco with its light's state as well; that is done here.
    LocoState first;
    first.Direction = 1;
    first.Address = 3;
    first.Speed = 54;
    sender.SendState(0, first, true, false);
    first.Address = 5;
    first.Speed = 18;
    sender.SendState(1, first, true, false);
    sender.WaitIdle();
    std::this_thread::sleep_for(milliseconds(150));
    return MeasureKeys(sender, station,
                       {{45, 54}, {9, 18}, true, false, milliseconds(0), milliseconds(150)});
}

struct Line {
    PseudoTerminal pty;
    CRs232Doc channel;
    SteadyTickClock clock;
    std::unique_ptr<CommandStationLink> link;

    explicit Line(int baud) {
        channel.SetDevice(pty.SlavePath());
        channel.Configure(1, baud, 8, 'N', 1, 0);
        if (!pty.IsOpen() || channel.Open() != 1) {
            std::fprintf(stderr, "no pseudo-terminal\n");
            std::exit(1);
        }
        link = std::make_unique<CommandStationLink>(channel, clock);
        link->LinkOpen = 1;
    }
};

int DccExLine() {
    Line line(115200);
    Station station(line.pty, Station::Speech::DccExLines);
    DccExFamily family;
    LinkSender sender(*line.link, line.clock);
    sender.SetFamily(family);
    std::atomic<bool> identified{false};
    sender.OnStationEvent = [&identified](const StationEvent& event) {
        if (event.kind == StationEvent::Kind::Identified) identified = true;
    };
    sender.Start();
    // A board that was reset by the opening says who it is; nothing goes out before.
    station.Say(DccExReply::Banner("5.6.0", "MEGA", "STANDARD_MOTOR_SHIELD", "bench") + "\n");
    for (int wait = 0; wait < 500 && !identified; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!identified) {
        std::fprintf(stderr, "the family did not take the banner\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const KeyTimes times = DccExKeys(sender, station);
    sender.Stop();
    std::printf(
        "DCC-EX: key to wire on an idle line (first byte of its <t>): median %.2f ms "
        "(%zu keys)\n",
        Median(times.idle), times.idle.size());
    std::printf(
        "DCC-EX: key behind another loco's line: first byte %.2f ms after that line's "
        "last (median, %zu keys; lines of a burst keep %u ms apart)\n",
        Median(times.behind), times.behind.size(), DccExFamily::LineGapMs);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 10;
    bool dccEx = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dcc-ex") {
            dccEx = true;
        } else {
            seconds = std::max(3, std::atoi(argv[i]));
        }
    }
    if (dccEx) return DccExLine();

    Line line(9600);
    Station station(line.pty, Station::Speech::Packets);
    SteadyTickClock& clock = line.clock;
    CommandStationLink& link = *line.link;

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
    const KeyTimes times = PacketKeys(sender, station);
    sender.Stop();
    std::printf("key to wire on an idle line (first byte): median %.2f ms (%zu keys)\n",
                Median(times.idle), times.idle.size());
    std::printf(
        "key behind a packet on the wire: first byte %.2f ms after that packet's last "
        "(median, %zu keys; a packet is 70 ms)\n",
        Median(times.behind), times.behind.size());
    return 0;
}
