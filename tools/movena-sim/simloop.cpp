// SPDX-License-Identifier: GPL-3.0-or-later
#include "simloop.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

int WaitMs(int64_t dueUs, int64_t nowUs) {
    const int64_t waitUs = dueUs - nowUs;
    return waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000);
}

}  // namespace

SimLoop::SimLoop(const SimLineOptions& options, SimLoopFamily& family)
    : options_(options), family_(family), start_(std::chrono::steady_clock::now()) {}

SimLoop::~SimLoop() {
    control_.Close();
    link_.Remove();
    device_.Close();
    if (log_ != nullptr) std::fclose(log_);
    if (signalFd_ >= 0) close(signalFd_);
}

int64_t SimLoop::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

bool SimLoop::SetUp(std::string& error) {
    // Termination signals arrive as readable data in the poll loop, so cleaning up (link,
    // FIFO) happens in ordinary code, not in a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    signalFd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd_ < 0) {
        error = std::string("cannot watch signals: ") + std::strerror(errno);
        return false;
    }
    if (!options_.LogPath.empty()) {
        log_ = std::fopen(options_.LogPath.c_str(), "we");
        if (log_ == nullptr) {
            error = "cannot write the log " + options_.LogPath + ": " + std::strerror(errno);
            return false;
        }
        // The time base of the log on the system's steady clock, so that other programs'
        // timestamps can be set against it.
        const auto base = std::chrono::duration<double, std::milli>(start_.time_since_epoch());
        std::fprintf(log_, "# start %.3f ms steady\n", base.count());
        std::fflush(log_);
    }
    if (!OpenDevice(error)) return false;
    return options_.ControlPath.empty() || control_.Open(options_.ControlPath, error);
}

bool SimLoop::OpenDevice(std::string& error) {
    const bool opened = ServesSerialDevice()
                            ? device_.OpenSerialDevice(options_.DevicePath, error, family_.Baud())
                            : device_.OpenPseudoTerminal(error);
    if (!opened) return false;
    family_.DeviceOpened(*this);
    return options_.LinkPath.empty() || link_.Create(options_.LinkPath, device_.Path(), error);
}

SimLoop::Outcome SimLoop::Vanish() {
    // Closing the master at once takes the device away under the desk.
    device_.Close();
    family_.Vanished();
    if (options_.ReplugMs == 0) return Outcome::Stop;
    // Gone for real: an unplugged adapter takes its by-id link and its unsent bytes along.
    link_.Remove();
    outgoing_.clear();
    replugDueUs_ = NowUs() + int64_t{options_.ReplugMs} * 1000;
    return Outcome::Running;
}

SimLoop::Outcome SimLoop::ReplugWhenDue() {
    if (replugDueUs_ < 0 || NowUs() < replugDueUs_) return Outcome::Running;
    replugDueUs_ = -1;
    std::string error;
    if (!OpenDevice(error)) {
        std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return Outcome::DeviceFailed;
    }
    LogNote("# device " + device_.Path());
    std::printf("%s\n", device_.Path().c_str());
    std::fflush(stdout);
    family_.Replugged(*this);
    return Outcome::Running;
}

int SimLoop::Run() {
    std::string error;
    if (!SetUp(error)) {
        std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return 1;
    }
    // The first line is the contract with whoever started us: the device to open.
    std::printf("%s\n", device_.Path().c_str());
    std::fflush(stdout);
    family_.Started(*this);

    Outcome outcome = Outcome::Running;
    while (outcome == Outcome::Running) {
        const int watchFd = family_.WatchFd();
        pollfd fds[4] = {};
        fds[0] = {device_.Fd(), static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
        fds[1] = {signalFd_, POLLIN, 0};
        fds[2] = {control_.PollFd(), POLLIN, 0};
        fds[3] = {watchFd, POLLIN, 0};
        if (poll(fds, 4, PollTimeoutMs()) < 0 && errno != EINTR) {
            std::fprintf(stderr, "movena-sim: poll failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signalFd_, &info, sizeof info) > 0) outcome = Outcome::Stop;
            continue;
        }
        if (watchFd >= 0 && fds[3].revents != 0) family_.WatchReady(*this);
        // Commands first: a command written before a packet must apply to that packet.
        outcome = HandleControl();
        if (outcome == Outcome::Running) outcome = ReplugWhenDue();
        if (outcome == Outcome::Running && device_.IsOpen() && fds[0].revents != 0) {
            outcome = ReadDevice();
        }
        if (outcome == Outcome::Running) {
            family_.Pump(*this);
            outcome = WriteDevice();
        }
    }
    return outcome == Outcome::DeviceFailed ? 1 : 0;
}

int SimLoop::PollTimeoutMs() const {
    int timeout = control_.PollIntervalMs();
    const int64_t nowUs = NowUs();
    for (const int64_t dueUs : {replugDueUs_, family_.NextDueUs()}) {
        if (dueUs < 0) continue;
        const int waitMs = WaitMs(dueUs, nowUs);
        if (timeout < 0 || waitMs < timeout) timeout = waitMs;
    }
    return timeout;
}

SimLoop::Outcome SimLoop::ReadDevice() {
    uint8_t buffer[256];
    const ssize_t got = read(device_.Fd(), buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Outcome::Running;
    if (got <= 0) {
        std::fprintf(stderr, "movena-sim: %s failed: %s\n", device_.Path().c_str(),
                     got == 0 ? "end of input" : std::strerror(errno));
        return Outcome::DeviceFailed;
    }
    family_.Received(*this, buffer, static_cast<size_t>(got), NowUs());
    return Outcome::Running;
}

SimLoop::Outcome SimLoop::WriteDevice() {
    // Bytes queued while the device is away go out once it is back.
    if (outgoing_.empty() || !device_.IsOpen()) return Outcome::Running;
    const ssize_t written = write(device_.Fd(), outgoing_.data(), outgoing_.size());
    if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) return Outcome::Running;
        std::fprintf(stderr, "movena-sim: writing to %s failed: %s\n", device_.Path().c_str(),
                     std::strerror(errno));
        return Outcome::DeviceFailed;
    }
    family_.Written(*this, std::string_view(outgoing_.data(), static_cast<size_t>(written)),
                    NowUs());
    outgoing_.erase(0, static_cast<size_t>(written));
    return Outcome::Running;
}

SimLoop::Outcome SimLoop::HandleControl() {
    for (const std::string& line : control_.TakeLines()) {
        switch (family_.HandleControl(*this, line)) {
            case SimLoopFamily::Control::Done:
                break;
            case SimLoopFamily::Control::Vanish:
                if (!device_.IsOpen()) break;
                if (Vanish() != Outcome::Running) return Outcome::Stop;
                break;
            case SimLoopFamily::Control::Quit:
                return Outcome::Stop;
        }
    }
    return Outcome::Running;
}

void SimLoop::Log(const std::string& record) {
    if (log_ == nullptr) return;
    std::fprintf(log_, "%s\n", record.c_str());
    std::fflush(log_);
}

void SimLoop::LogNote(const std::string& note) {
    if (log_ == nullptr) return;
    std::fprintf(log_, "%s %.3f\n", note.c_str(), static_cast<double>(NowUs()) / 1000.0);
    std::fflush(log_);
}
