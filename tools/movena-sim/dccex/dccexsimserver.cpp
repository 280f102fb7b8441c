// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimserver.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "dccexmessages.h"
#include "dccexsimcontrol.h"

namespace {

DccExSimStation::Settings StationSettings(const DccExSimOptions& options) {
    DccExSimStation::Settings settings;
    settings.Firmware = options.Firmware;
    settings.BootMs = options.BootMs;
    settings.ChattyBoot = options.LongBoot;
    settings.Capacity = options.Capacity;
    settings.ProgTimePercent = options.ProgTimePercent;
    settings.NoProgTrack = options.NoProgTrack;
    return settings;
}

int WaitMs(int64_t dueUs, int64_t nowUs) {
    const int64_t waitUs = dueUs - nowUs;
    return waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000);
}

}  // namespace

DccExSimServer::DccExSimServer(const DccExSimOptions& options)
    : options_(options),
      station_(StationSettings(options)),
      start_(std::chrono::steady_clock::now()) {
    station_.Decoder().Muted = options.MuteDecoder;
    for (const auto& [cv, value] : options.CvPresets) station_.Decoder().SetCv(cv, value);
}

DccExSimServer::~DccExSimServer() {
    control_.Close();
    link_.Remove();
    device_.Close();
    if (watchFd_ >= 0) close(watchFd_);
    if (log_ != nullptr) std::fclose(log_);
    if (signalFd_ >= 0) close(signalFd_);
}

int64_t DccExSimServer::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

bool DccExSimServer::SetUp(std::string& error) {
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
        const auto base = std::chrono::duration<double, std::milli>(start_.time_since_epoch());
        std::fprintf(log_, "# start %.3f ms steady\n", base.count());
        std::fflush(log_);
    }
    if (!OpenDevice(error)) return false;
    return options_.ControlPath.empty() || control_.Open(options_.ControlPath, error);
}

bool DccExSimServer::OpenDevice(std::string& error) {
    serialDevice_ = !options_.DevicePath.empty();
    const bool opened = serialDevice_ ? device_.OpenSerialDevice(options_.DevicePath, error, 115200)
                                      : device_.OpenPseudoTerminal(error);
    if (!opened) return false;
    openers_ = 0;
    if (!serialDevice_) WatchOpens();
    return options_.LinkPath.empty() || link_.Create(options_.LinkPath, device_.Path(), error);
}

void DccExSimServer::WatchOpens() {
    // Our own descriptor on the slave was opened before the watch: every open seen is the
    // desk's (or a test's), every close one of theirs.
    if (watchFd_ >= 0) close(watchFd_);
    watchFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ >= 0 &&
        inotify_add_watch(watchFd_, device_.Path().c_str(), IN_OPEN | IN_CLOSE) < 0) {
        close(watchFd_);
        watchFd_ = -1;
    }
    if (watchFd_ < 0) {
        // Without the watch the port counts as always open, and no open resets the station.
        std::fprintf(stderr, "movena-sim: cannot watch %s: %s\n", device_.Path().c_str(),
                     std::strerror(errno));
    }
}

void DccExSimServer::HandleOpens() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(watchFd_, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_OPEN) != 0) {
                if (openers_++ != 0) continue;
                // The first opener raises DTR: nothing printed before reaches it, and the
                // board resets unless told it does not.
                LogNote("# open");
                if (device_.KeptSlaveFd() >= 0) tcflush(device_.KeptSlaveFd(), TCIFLUSH);
                outgoing_.clear();
                if (!options_.NoReset) Reboot();
            }
            if ((event->mask & IN_CLOSE) != 0 && openers_ > 0) --openers_;
        }
    }
}

void DccExSimServer::Reboot() {
    LogNote("# reset");
    station_.Reboot(NowUs());
}

DccExSimServer::Outcome DccExSimServer::Vanish() {
    device_.Close();
    if (watchFd_ >= 0) close(watchFd_);
    watchFd_ = -1;
    if (options_.ReplugMs == 0) return Outcome::Stop;
    link_.Remove();
    outgoing_.clear();
    replugDueUs_ = NowUs() + int64_t{options_.ReplugMs} * 1000;
    return Outcome::Running;
}

DccExSimServer::Outcome DccExSimServer::ReplugWhenDue() {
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
    // A board plugged in again is powered up again.
    Reboot();
    return Outcome::Running;
}

int DccExSimServer::Run() {
    std::string error;
    if (!SetUp(error)) {
        std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", device_.Path().c_str());
    std::fflush(stdout);
    // A serial device has no open to see: the station is switched on now.
    if (serialDevice_ && !options_.NoReset) Reboot();

    Outcome outcome = Outcome::Running;
    while (outcome == Outcome::Running) {
        pollfd fds[4] = {};
        fds[0] = {device_.Fd(), static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
        fds[1] = {signalFd_, POLLIN, 0};
        fds[2] = {control_.PollFd(), POLLIN, 0};
        fds[3] = {watchFd_, POLLIN, 0};
        if (poll(fds, 4, PollTimeoutMs()) < 0 && errno != EINTR) {
            std::fprintf(stderr, "movena-sim: poll failed: %s\n", std::strerror(errno));
            return 1;
        }
        if (fds[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signalFd_, &info, sizeof info) > 0) outcome = Outcome::Stop;
            continue;
        }
        // An open first: the reset it causes comes before anything the opener sends.
        if (watchFd_ >= 0 && fds[3].revents != 0) HandleOpens();
        outcome = HandleControl();
        if (outcome == Outcome::Running) outcome = ReplugWhenDue();
        if (outcome == Outcome::Running && device_.IsOpen() && fds[0].revents != 0) {
            outcome = ReadDevice();
        }
        if (outcome == Outcome::Running) {
            Pump();
            outcome = WriteDevice();
        }
    }
    return outcome == Outcome::DeviceFailed ? 1 : 0;
}

int DccExSimServer::PollTimeoutMs() const {
    int timeout = control_.PollIntervalMs();
    const int64_t nowUs = NowUs();
    auto consider = [&](int64_t dueUs) {
        if (dueUs < 0) return;
        const int waitMs = WaitMs(dueUs, nowUs);
        if (timeout < 0 || waitMs < timeout) timeout = waitMs;
    };
    consider(replugDueUs_);
    consider(station_.NextDueUs());
    return timeout;
}

DccExSimServer::Outcome DccExSimServer::ReadDevice() {
    char buffer[256];
    const ssize_t got = read(device_.Fd(), buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return Outcome::Running;
    if (got <= 0) {
        std::fprintf(stderr, "movena-sim: %s failed: %s\n", device_.Path().c_str(),
                     got == 0 ? "end of input" : std::strerror(errno));
        return Outcome::DeviceFailed;
    }
    station_.Receive(std::string_view(buffer, static_cast<size_t>(got)), NowUs());
    return Outcome::Running;
}

void DccExSimServer::Pump() {
    station_.Run(NowUs());
    for (const DccExSimStation::Received& received : station_.TakeReceived()) {
        LogRecord(received.Dropped ? "DROP" : "RX", received.Line, received.TimeUs);
    }
    // Without the watch, or on a serial device, someone is taken to listen all the time.
    const bool listened = serialDevice_ || watchFd_ < 0 || openers_ > 0;
    for (const std::string& line : station_.TakeOutput()) {
        if (!listened || !device_.IsOpen()) {
            // A board prints to no one while its port is closed: the line is lost.
            LogRecord("LOST", line, NowUs());
            continue;
        }
        if (outgoing_.size() + line.size() + 1 > MaxOutgoingBytes) {
            LogRecord("LOST", line, NowUs());
            continue;
        }
        LogRecord("TX", line, NowUs());
        outgoing_ += line;
        outgoing_ += '\n';
    }
}

DccExSimServer::Outcome DccExSimServer::WriteDevice() {
    if (outgoing_.empty() || !device_.IsOpen()) return Outcome::Running;
    const ssize_t written = write(device_.Fd(), outgoing_.data(), outgoing_.size());
    if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) return Outcome::Running;
        std::fprintf(stderr, "movena-sim: writing to %s failed: %s\n", device_.Path().c_str(),
                     std::strerror(errno));
        return Outcome::DeviceFailed;
    }
    outgoing_.erase(0, static_cast<size_t>(written));
    return Outcome::Running;
}

DccExSimServer::Outcome DccExSimServer::HandleControl() {
    for (const std::string& line : control_.TakeLines()) {
        std::string error;
        const auto command = DccExSimControl::Parse(line, error);
        if (!command) {
            if (!error.empty()) std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
            continue;
        }
        using Kind = DccExSimControl::Kind;
        switch (command->What) {
            case Kind::Drive:
                if (!station_.Drive(command->Cab, command->Speed, command->Direction)) {
                    std::fprintf(stderr, "movena-sim: the station refused: %s\n", line.c_str());
                }
                break;
            case Kind::Function:
                if (!station_.SetFunction(command->Cab, command->Function, command->On)) {
                    std::fprintf(stderr, "movena-sim: the station refused: %s\n", line.c_str());
                }
                break;
            case Kind::Power:
                station_.SetPower(command->On);
                break;
            case Kind::Pause:
            case Kind::Resume:
                station_.SetPaused(command->What == Kind::Pause);
                break;
            case Kind::Diagnostic:
                station_.Print(DccExReply::Diagnostic(command->Text));
                break;
            case Kind::Line:
                station_.Print(command->Text);
                break;
            case Kind::Reboot:
                Reboot();
                break;
            case Kind::MuteDecoder:
            case Kind::UnmuteDecoder:
                station_.Decoder().Muted = command->What == Kind::MuteDecoder;
                break;
            case Kind::SetCv:
                station_.Decoder().SetCv(command->Cv, static_cast<uint8_t>(command->Value));
                break;
            case Kind::Vanish:
                if (!device_.IsOpen()) break;
                if (Vanish() != Outcome::Running) return Outcome::Stop;
                break;
            case Kind::Quit:
                return Outcome::Stop;
        }
    }
    return Outcome::Running;
}

void DccExSimServer::LogRecord(const char* kind, const std::string& text, int64_t us) {
    if (log_ == nullptr) return;
    std::string oneLine;
    for (char c : text) {
        if (c == '\n') {
            oneLine += "\\n";
        } else if (c == '\r') {
            oneLine += "\\r";
        } else {
            oneLine += c;
        }
    }
    std::fprintf(log_, "%lld.%03lld %s %s\n", static_cast<long long>(us / 1000),
                 static_cast<long long>(us % 1000), kind, oneLine.c_str());
    std::fflush(log_);
}

void DccExSimServer::LogNote(const std::string& note) {
    if (log_ == nullptr) return;
    std::fprintf(log_, "%s %.3f\n", note.c_str(), static_cast<double>(NowUs()) / 1000.0);
    std::fflush(log_);
}
