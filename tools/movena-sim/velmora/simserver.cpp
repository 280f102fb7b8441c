// SPDX-License-Identifier: GPL-3.0-or-later
#include "simserver.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "controlcommand.h"

SimServer::SimServer(const SimOptions& options)
    : options_(options), delayMs_(options.DelayMs), start_(std::chrono::steady_clock::now()) {
    station_.SetVersionByte(options.VersionByte);
    station_.SetMuted(options.NoAnswer);
    if (options.AnswerByte) station_.SetAcknowledgeByte(*options.AnswerByte);
    for (const auto& [cv, value] : options.CvPresets) station_.Decoder().SetCv(cv, value);
}

SimServer::~SimServer() {
    control_.Close();
    link_.Remove();
    device_.Close();
    if (log_ != nullptr) std::fclose(log_);
    if (signalFd_ >= 0) close(signalFd_);
}

int64_t SimServer::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

bool SimServer::SetUp(std::string& error) {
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

bool SimServer::OpenDevice(std::string& error) {
    const bool opened = options_.DevicePath.empty()
                            ? device_.OpenPseudoTerminal(error)
                            : device_.OpenSerialDevice(options_.DevicePath, error);
    if (!opened) return false;
    return options_.LinkPath.empty() || link_.Create(options_.LinkPath, device_.Path(), error);
}

SimServer::Outcome SimServer::Vanish() {
    // Closing the master at once takes the device away under the desk.
    device_.Close();
    if (options_.ReplugMs == 0) return Outcome::Stop;
    // Gone for real: an unplugged adapter takes its by-id link and its unsent bytes along.
    link_.Remove();
    delayed_.clear();
    outgoing_.clear();
    replugDueUs_ = NowUs() + int64_t{options_.ReplugMs} * 1000;
    return Outcome::Running;
}

SimServer::Outcome SimServer::ReplugWhenDue() {
    if (replugDueUs_ < 0 || NowUs() < replugDueUs_) return Outcome::Running;
    replugDueUs_ = -1;
    std::string error;
    if (!OpenDevice(error)) {
        std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return Outcome::DeviceFailed;
    }
    if (log_ != nullptr) {
        std::fprintf(log_, "# device %s %.3f\n", device_.Path().c_str(),
                     static_cast<double>(NowUs()) / 1000.0);
        std::fflush(log_);
    }
    std::printf("%s\n", device_.Path().c_str());
    std::fflush(stdout);
    return Outcome::Running;
}

int SimServer::Run() {
    std::string error;
    if (!SetUp(error)) {
        std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return 1;
    }
    // The first line is the contract with whoever started us: the device to open.
    std::printf("%s\n", device_.Path().c_str());
    std::fflush(stdout);
    QueueStray(options_.StrayBytes);

    Outcome outcome = Outcome::Running;
    while (outcome == Outcome::Running) {
        pollfd fds[3] = {};
        fds[0] = {device_.Fd(), static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
        fds[1] = {signalFd_, POLLIN, 0};
        fds[2] = {control_.PollFd(), POLLIN, 0};
        if (poll(fds, 3, PollTimeoutMs()) < 0 && errno != EINTR) {
            std::fprintf(stderr, "movena-sim: poll failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signalFd_, &info, sizeof info) > 0) outcome = Outcome::Stop;
            continue;
        }
        // Commands first: a command written before a packet must apply to that packet.
        outcome = HandleControl();
        if (outcome == Outcome::Running) outcome = ReplugWhenDue();
        if (outcome == Outcome::Running && device_.IsOpen() && fds[0].revents != 0) {
            outcome = ReadDevice();
        }
        if (outcome == Outcome::Running) {
            ReleaseDueAnswers();
            outcome = WriteDevice();
        }
    }
    return outcome == Outcome::DeviceFailed ? 1 : 0;
}

int SimServer::PollTimeoutMs() const {
    int timeout = control_.PollIntervalMs();
    if (replugDueUs_ >= 0) {
        const int64_t waitUs = replugDueUs_ - NowUs();
        const int waitMs = waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000);
        if (timeout < 0 || waitMs < timeout) timeout = waitMs;
    }
    if (!delayed_.empty()) {
        const int64_t waitUs = delayed_.front().DueUs - NowUs();
        const int waitMs = waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000);
        if (timeout < 0 || waitMs < timeout) timeout = waitMs;
    }
    return timeout;
}

SimServer::Outcome SimServer::ReadDevice() {
    uint8_t buffer[256];
    const ssize_t got = read(device_.Fd(), buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Outcome::Running;
    if (got <= 0) {
        std::fprintf(stderr, "movena-sim: %s failed: %s\n", device_.Path().c_str(),
                     got == 0 ? "end of input" : std::strerror(errno));
        return Outcome::DeviceFailed;
    }
    const int64_t nowUs = NowUs();
    for (ssize_t i = 0; i < got; ++i) {
        const bool shortGap = options_.GapCheck && anyReceived_ &&
                              nowUs - lastReceivedUs_ < TrafficRecord::MinimumGapUs;
        anyReceived_ = true;
        lastReceivedUs_ = nowUs;
        Log(TrafficRecord::Direction::Received, buffer[i], nowUs, shortGap);
        for (uint8_t answer : station_.Receive(buffer[i], nowUs)) {
            delayed_.push_back({nowUs + int64_t{delayMs_} * 1000, answer});
        }
    }
    if (options_.Show && station_.TakeLocosChanged()) {
        std::printf("%s\n", station_.Locos().Format().c_str());
        std::fflush(stdout);
    }
    return Outcome::Running;
}

void SimServer::ReleaseDueAnswers() {
    const int64_t nowUs = NowUs();
    // Answers leave in the order of their packets, even after the delay was shortened.
    while (!delayed_.empty() && delayed_.front().DueUs <= nowUs) {
        outgoing_.push_back(delayed_.front().Byte);
        delayed_.pop_front();
    }
}

SimServer::Outcome SimServer::WriteDevice() {
    // Bytes queued while the device is away go out once it is back.
    if (outgoing_.empty() || !device_.IsOpen()) return Outcome::Running;
    const ssize_t written = write(device_.Fd(), outgoing_.data(), outgoing_.size());
    if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) return Outcome::Running;
        std::fprintf(stderr, "movena-sim: writing to %s failed: %s\n", device_.Path().c_str(),
                     std::strerror(errno));
        return Outcome::DeviceFailed;
    }
    const int64_t nowUs = NowUs();
    for (ssize_t i = 0; i < written; ++i) {
        Log(TrafficRecord::Direction::Sent, outgoing_[static_cast<size_t>(i)], nowUs, false);
    }
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + written);
    return Outcome::Running;
}

void SimServer::QueueStray(int count) { outgoing_.insert(outgoing_.end(), count, StrayByte); }

SimServer::Outcome SimServer::HandleControl() {
    for (const std::string& line : control_.TakeLines()) {
        std::string error;
        const auto command = ControlCommand::Parse(line, error);
        if (!command) {
            if (!error.empty()) std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
            continue;
        }
        switch (command->What) {
            case ControlCommand::Kind::Mute:
                station_.SetMuted(true);
                break;
            case ControlCommand::Kind::Answer:
                station_.SetAcknowledgeByte(static_cast<uint8_t>(command->Value));
                break;
            case ControlCommand::Kind::Delay:
                delayMs_ = command->Value;
                break;
            case ControlCommand::Kind::Normal:
                station_.SetMuted(false);
                station_.SetAcknowledgeByte(SimulatedStation::Acknowledge);
                delayMs_ = 0;
                break;
            case ControlCommand::Kind::Stray:
                QueueStray(command->Value);
                break;
            case ControlCommand::Kind::SetCv:
                station_.Decoder().SetCv(command->Cv, static_cast<uint8_t>(command->Value));
                break;
            case ControlCommand::Kind::Vanish:
                if (!device_.IsOpen()) break;
                if (Vanish() != Outcome::Running) return Outcome::Stop;
                break;
            case ControlCommand::Kind::Quit:
                return Outcome::Stop;
        }
    }
    return Outcome::Running;
}

void SimServer::Log(TrafficRecord::Direction way, uint8_t byte, int64_t timeUs, bool shortGap) {
    if (log_ == nullptr) return;
    const TrafficRecord record{timeUs, way, byte, shortGap};
    std::fprintf(log_, "%s\n", record.Format().c_str());
    std::fflush(log_);
}
