// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksender.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "commandstationlink.h"
#include "tickclock.h"

namespace {
// Waits of the line's thread end as close to their deadline as the kernel allows: the default
// slack of 50 µs would show in every byte gap.
void KeepTimerSlackMinimal() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// Whether the descriptor has something to say now: bytes, or a hang-up.
bool Stirs(int fd) {
    pollfd line{fd, POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && line.revents != 0;
}

// True on a thread that runs a sender's loop: its results travel through Deliver. Results of
// work done on the caller's thread (a sender not started) are handed over at once.
thread_local bool onLineThread = false;
}  // namespace

LinkSender::LinkSender(CommandStationLink& link, TickClock& clock)
    : link_(link), clock_(clock), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LinkSender::~LinkSender() {
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void LinkSender::Wake() {
    wake_.notify_all();
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        // A full counter still wakes the waiter; nothing is lost when the write is refused.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

void LinkSender::Start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || ending_) return;
    thread_ = std::thread([this] { Loop(); });
}

void LinkSender::Stop() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        // An exchange under way (a long scan) ends after the packet on the wire.
        if (runningExchange_) link_.Interrupted = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    link_.Interrupted = false;
    queue_ = SendQueue();
    exchanges_.clear();
    idle_.notify_all();
}

void LinkSender::SendState(int slot, const LocoState& state, bool change, bool awaitAnswer) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        queue_.PutState(slot, state,
                        change ? SendQueue::Urgency::Change : SendQueue::Urgency::Refresh,
                        awaitAnswer);
    }
    Wake();
    DrainHere();
}

void LinkSender::SendStops(const std::vector<SendQueue::Job>& stops, bool awaitAnswer,
                           bool stopAll) {
    if (stops.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        std::vector<SendQueue::Job> batch = stops;
        for (SendQueue::Job& stop : batch) stop.awaitAnswer = awaitAnswer;
        batch.front().beginsStopAll = stopAll;
        queue_.PutStops(batch);
        // The exchange under way gives the line up after the packet on the wire.
        if (runningExchange_) link_.Interrupted = true;
    }
    Wake();
    DrainHere();
}

void LinkSender::Run(Exchange exchange) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        exchanges_.push_back(std::move(exchange));
    }
    Wake();
    DrainHere();
}

void LinkSender::SetTrackPower(bool on) {
    Run([this, on](CommandStationLink& link) { Family().SetTrackPower(link, on); });
}

void LinkSender::SwitchLine(StationFamily& family, Exchange reopen) {
    Run([this, &family, reopen = std::move(reopen)](CommandStationLink& link) {
        reopen(link);
        family_ = &family;
        // The new family's station is listened to from its first moment on the line.
        std::lock_guard lock(mutex_);
        nextListen_ = {};
    });
}

void LinkSender::RunAndWait(const Exchange& exchange) {
    if (!Started()) {
        Run(exchange);
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    Run([exchange, done](CommandStationLink& link) {
        exchange(link);
        done->set_value();
    });
    // A stopped sender drops the exchange; the promise then breaks and the wait ends.
    ended.wait();
}

void LinkSender::Claim() {
    std::lock_guard lock(mutex_);
    ++claims_;
}

void LinkSender::Release() {
    {
        std::lock_guard lock(mutex_);
        if (claims_ > 0) --claims_;
    }
    Wake();
    DrainHere();
}

void LinkSender::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] {
        return ending_ || (!running_ && exchanges_.empty() &&
                           (queue_.Empty() || (claims_ > 0 && !queue_.HasStops())));
    });
}

void LinkSender::WaitForStops() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return ending_ || (!queue_.HasStops() && !runningStop_); });
}

std::size_t LinkSender::Waiting(int slot) const {
    std::lock_guard lock(mutex_);
    return queue_.Waiting(slot);
}

bool LinkSender::TakeTask(Task& task) {
    // Stops first, whoever holds the line; then the exchanges; then the desk's states unless
    // the line is claimed.
    if (auto stop = queue_.TakeNext(false)) {
        task = Task{false, *stop, {}};
        return true;
    }
    if (!exchanges_.empty()) {
        task = Task{true, {}, std::move(exchanges_.front())};
        exchanges_.pop_front();
        return true;
    }
    shortestHoldMs_ = 0;
    if (auto state = queue_.TakeNext(
            claims_ == 0, [this](int slot, const LocoState& s) { return Held(slot, s); })) {
        task = Task{false, *state, {}};
        return true;
    }
    return false;
}

bool LinkSender::Held(int slot, const LocoState& state) {
    const uint32_t hold = Family().HoldMs(slot, state, clock_.Ticks());
    if (hold == 0) return false;
    if (shortestHoldMs_ == 0 || hold < shortestHoldMs_) shortestHoldMs_ = hold;
    return true;
}

void LinkSender::ListenIfDue(std::unique_lock<std::mutex>& lock) {
    const uint32_t interval = Family().ListenIntervalMs();
    if (interval == 0) return;
    const int arrivals = ArrivalFdToWatch();
    if (std::chrono::steady_clock::now() < nextListen_ && (arrivals < 0 || !Stirs(arrivals))) {
        return;
    }
    lock.unlock();
    Family().Listen(link_, [this](const StationEvent& event) {
        Hand([this, event] {
            if (OnStationEvent) OnStationEvent(event);
        });
    });
    lock.lock();
    // A line that tells when bytes arrive is looked at as they do, and otherwise only for the
    // family's own waits; a line that cannot, or one whose bytes the family left, on the
    // interval.
    const int fd = link_.ArrivalFd();
    arrivalsLeft_ = fd >= 0 && Stirs(fd);
    const bool told = fd >= 0 && !arrivalsLeft_;
    nextListen_ = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(told ? Family().QuietListenIntervalMs() : interval);
}

int LinkSender::ArrivalFdToWatch() const {
    if (Family().ListenIntervalMs() == 0 || arrivalsLeft_ || wakeFd_ < 0) return -1;
    return link_.ArrivalFd();
}

void LinkSender::WaitForWork(std::unique_lock<std::mutex>& lock,
                             std::chrono::steady_clock::time_point wakeAt) {
    using Clock = std::chrono::steady_clock;
    const int arrivals = ArrivalFdToWatch();
    if (arrivals < 0) {
        if (wakeAt == Clock::time_point::max()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, wakeAt);
        }
        return;
    }
    // A hand-over made after the lock is let go is kept by the counter, so the wait below
    // ends at once for it.
    lock.unlock();
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {arrivals, POLLIN, 0}};
    timespec limit{};
    const bool limited = wakeAt != Clock::time_point::max();
    if (limited) {
        const auto left = std::max(Clock::duration::zero(), wakeAt - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        limit = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }
    ::ppoll(fds, 2, limited ? &limit : nullptr, nullptr);
    if ((fds[0].revents & POLLIN) != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
    }
    lock.lock();
}

void LinkSender::PerformUnlocked(std::unique_lock<std::mutex>& lock, Task& task) {
    // What is running is marked while the lock is let go, so a stop all knows whether to cut
    // an exchange short and a hand-over knows the line is busy.
    running_ = true;
    runningExchange_ = task.isExchange;
    runningStop_ = !task.isExchange && task.job.urgency == SendQueue::Urgency::Stop;
    lock.unlock();
    Perform(task);
    lock.lock();
    running_ = false;
    runningExchange_ = false;
    runningStop_ = false;
}

void LinkSender::DrainHere() {
    std::unique_lock lock(mutex_);
    // Started, the line's thread does the work; a hand-over made while a result is being
    // delivered here waits for the loop below.
    if (thread_.joinable() || draining_ || ending_) return;
    draining_ = true;
    Task task;
    while (TakeTask(task)) PerformUnlocked(lock, task);
    draining_ = false;
    idle_.notify_all();
}

void LinkSender::Loop() {
    onLineThread = true;
    KeepTimerSlackMinimal();
    using Clock = std::chrono::steady_clock;
    auto nextWatch = Clock::now();
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // The watch comes first, so a flood of states never keeps a lost device unnoticed.
        if (watch_ && Clock::now() >= nextWatch) {
            lock.unlock();
            const uint32_t interval = watch_();
            lock.lock();
            nextWatch = Clock::now() + std::chrono::milliseconds(interval);
            continue;
        }
        ListenIfDue(lock);
        Task task;
        if (TakeTask(task)) {
            PerformUnlocked(lock, task);
            idle_.notify_all();
            continue;
        }
        idle_.notify_all();
        // Asleep until something is handed over, bytes arrive for the family, or the watch,
        // the family's listening or a held state is due.
        auto wakeAt = Clock::time_point::max();
        if (watch_) wakeAt = nextWatch;
        if (Family().ListenIntervalMs() != 0) wakeAt = std::min(wakeAt, nextListen_);
        if (shortestHoldMs_ != 0) {
            wakeAt = std::min(wakeAt, Clock::now() + std::chrono::milliseconds(shortestHoldMs_));
        }
        WaitForWork(lock, wakeAt);
    }
    running_ = false;
    idle_.notify_all();
}

void LinkSender::Perform(Task& task) {
    if (!task.isExchange) {
        SendLoco(task.job);
        return;
    }
    task.exchange(link_);
    // The stop that cut the exchange short goes out next; later exchanges run normally.
    link_.Interrupted = false;
}

void LinkSender::SendLoco(const SendQueue::Job& job) {
    // A stop all's stops follow what the family says once ahead of them.
    if (job.beginsStopAll) Family().BeginStopAll(link_);
    Sent sent;
    sent.slot = job.slot;
    sent.state = job.state;
    sent.statusByte = Family().StatusByte(job.state);
    sent.stop = job.urgency == SendQueue::Urgency::Stop;
    const StationFamily::Outcome outcome =
        Family().SendState(link_, job.slot, job.state, job.awaitAnswer);
    sent.answer = outcome.answer;
    sent.tick = outcome.sentTick;
    Hand([this, sent] {
        if (OnSent) OnSent(sent);
    });
    if (!sent.stop) return;
    if (job.firstOfBatch) batchSent_ = batchUnanswered_ = 0;
    ++batchSent_;
    // A family whose station acknowledges nothing sends its stops unawaited: only a refusal or
    // a vanished device counts against them, not the silence such a station always keeps.
    if (job.awaitAnswer && (sent.answer == Answer::Failed || sent.answer == Answer::DeviceGone)) {
        ++batchUnanswered_;
    }
    if (job.lastOfBatch) {
        Hand([this, stopped = batchSent_, unanswered = batchUnanswered_] {
            if (OnStopsDone) OnStopsDone(stopped, unanswered);
        });
    }
}

void LinkSender::Hand(std::function<void()> result) {
    if (deliver_ && onLineThread) {
        deliver_(std::move(result));
    } else {
        result();
    }
}
