// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sendqueue.h"
#include "stationfamily.h"
#include "velmorafamily.h"

class CommandStationLink;
class TickClock;

// The one owner of the serial line. Started, it runs on a thread of its own: it takes what waits
// in order of urgency (see SendQueue), sends it on the link with its pacing and answer wait, and
// hands each result back through Deliver in the order sent. The window thread only hands over
// states and never waits for the wire. Programming and the other exclusive users run their
// exchanges here too (Run), and a Claim holds the desk's states back until it is released; a
// stop all still goes out, and an exchange under way ends after the packet on the wire to let
// it through. The link watch runs here as well, between packets, so nothing ever closes or
// reopens the channel under an exchange.
//
// Not started (tests, and the moments before the link is open), every hand-over is carried
// out at once on the caller's thread, exactly as a direct send would be.
class LinkSender {
public:
    using Answer = StationFamily::Answer;

    // One slot's state as it went out.
    struct Sent {
        int slot = 0;
        LocoState state{};
        // What the status bar shows of it, in the family's own terms.
        uint8_t statusByte = 0;
        Answer answer = Answer::NotAwaited;
        // The tick right after the last byte.
        uint32_t tick = 0;
        bool stop = false;
    };

    // Carries a result from the line's thread to the thread that asked; without it, and for
    // work done on the caller's thread, a result is handed over at once.
    using Deliver = std::function<void(std::function<void()>)>;
    using Exchange = std::function<void(CommandStationLink&)>;

    // How long the first family's acknowledgement of a loco packet is awaited.
    static constexpr uint32_t AcknowledgeTimeoutMs = VelmoraFamily::AcknowledgeTimeoutMs;

    LinkSender(CommandStationLink& link, TickClock& clock);
    ~LinkSender();
    LinkSender(const LinkSender&) = delete;
    LinkSender& operator=(const LinkSender&) = delete;

    // What the line speaks from now on; the first family until told otherwise. Set while the
    // line is not started; a started line changes family through SwitchLine.
    void SetFamily(StationFamily& family) { family_ = &family; }
    StationFamily& Family() const { return *family_; }
    // The first family, which the sender carries itself.
    StationFamily& FirstFamily() { return firstFamily_; }

    // Set before Start.
    void SetDeliver(Deliver deliver) { deliver_ = std::move(deliver); }
    // Looks after the channel between packets; returns the milliseconds until the next look.
    void SetWatch(std::function<uint32_t()> watch) { watch_ = std::move(watch); }

    // Moves the line to a thread of its own.
    void Start();
    // Finishes the packet (or the exchange's packet) on the wire and ends the thread; whatever
    // still waits is dropped and nothing is taken from then on.
    void Stop();
    bool Started() const { return thread_.joinable(); }

    // The newest state of a slot: a change of the operator's, or a refresh.
    void SendState(int slot, const LocoState& state, bool change, bool awaitAnswer);
    // Stops, in panel order, ahead of everything else: the operator's stop all (stopAll), or
    // one loco's stop that must not wait.
    void SendStops(const std::vector<SendQueue::Job>& stops, bool awaitAnswer,
                   bool stopAll = false);
    // An exchange of its own on the link (a version query, a programming read); it runs before
    // any state that waits. The exchange must not wait for the caller's thread.
    void Run(Exchange exchange);
    // Asks the station to switch its track power, as an exchange of its own.
    void SetTrackPower(bool on);
    // Moves the line to another station: after the stops already handed over, and before any
    // state that waits, reopen runs on the line's thread (it closes the channel and opens the
    // new one) and the family speaks from then on. States still waiting go to the new line.
    // The caller does not wait; reopen tells it the outcome itself.
    void SwitchLine(StationFamily& family, Exchange reopen);
    // Runs the exchange and waits for it: for start-up and tests only.
    void RunAndWait(const Exchange& exchange);

    // While claimed, no state of the desk goes out (stops do); exchanges run as before.
    void Claim();
    void Release();

    // Results, delivered through Deliver in the order sent.
    std::function<void(const Sent&)> OnSent;
    std::function<void(int stopped, int unanswered)> OnStopsDone;
    // What the station said on its own, as its family read it.
    std::function<void(const StationEvent&)> OnStationEvent;

    // Waits until nothing waits and nothing runs (tests and figures).
    void WaitIdle();
    // Waits until the stops handed over so far are on the wire: the program's last stop all
    // before it ends.
    void WaitForStops();
    std::size_t Waiting(int slot) const;

private:
    struct Task {
        bool isExchange = false;
        SendQueue::Job job;
        Exchange exchange;
    };
    bool TakeTask(Task& task);
    // The family's hold on each waiting state; the shortest hold that kept one back is kept
    // for the loop's next wake.
    bool Held(int slot, const LocoState& state);
    // Lets the family read what its station said, when it is due or bytes have arrived.
    void ListenIfDue(std::unique_lock<std::mutex>& lock);
    // Asleep until something is handed over, bytes arrive for a listening family, or wakeAt.
    void WaitForWork(std::unique_lock<std::mutex>& lock,
                     std::chrono::steady_clock::time_point wakeAt);
    // Whether the family is asked as bytes arrive: the line's descriptor, or -1.
    int ArrivalFdToWatch() const;
    // Wakes the line's thread, whether it waits on the condition or on the descriptors.
    void Wake();
    void Perform(Task& task);
    // Performs a task taken under the lock, with the lock let go meanwhile.
    void PerformUnlocked(std::unique_lock<std::mutex>& lock, Task& task);
    void SendLoco(const SendQueue::Job& job);
    void Loop();
    void DrainHere();
    void Hand(std::function<void()> result);

    CommandStationLink& link_;
    TickClock& clock_;
    VelmoraFamily firstFamily_;
    // Read by the window thread (the desk's range), changed on the line's thread by a switch.
    std::atomic<StationFamily*> family_{&firstFamily_};
    Deliver deliver_;
    std::function<uint32_t()> watch_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Written by Wake, for the line's thread while it waits on the line's descriptor too.
    int wakeFd_ = -1;
    std::condition_variable idle_;
    SendQueue queue_;
    std::deque<Exchange> exchanges_;
    int claims_ = 0;
    bool running_ = false;
    bool runningExchange_ = false;
    bool runningStop_ = false;
    bool ending_ = false;
    bool draining_ = false;
    std::thread thread_;

    // The shortest hold the family put on a waiting state at the last take; 0 when none.
    uint32_t shortestHoldMs_ = 0;
    std::chrono::steady_clock::time_point nextListen_{};
    // The family's last look left bytes on the line (or the device hung up): arrivals are not
    // waited on until a look finds it quiet, so that nothing makes the thread spin.
    bool arrivalsLeft_ = false;

    // The stop all under way: counted on the line's thread.
    int batchSent_ = 0;
    int batchUnanswered_ = 0;
};
