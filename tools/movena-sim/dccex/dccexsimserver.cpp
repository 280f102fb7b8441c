// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimserver.h"

#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dccexmessages.h"
#include "dccexsimcontrol.h"

namespace {

// Only the station's own settings are copied here; the muted decoder and the CV presets are set on
// the decoder by the constructor.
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

}  // namespace

// Building the station does not boot it, so nothing is printed until a reset comes from an open,
// from Started or from a control line.
DccExSimServer::DccExSimServer(const DccExSimOptions& options)
    : options_(options), station_(StationSettings(options)) {
    station_.Decoder().Muted = options.MuteDecoder;
    for (const auto& [cv, value] : options.CvPresets) station_.Decoder().SetCv(cv, value);
}

DccExSimServer::~DccExSimServer() { CloseWatch(); }

int DccExSimServer::Run() {
    SimLoop loop(options_, *this);
    return loop.Run();
}

// Calling this again is harmless, since watchFd_ is -1 after the first call.
void DccExSimServer::CloseWatch() {
    if (watchFd_ >= 0) close(watchFd_);
    watchFd_ = -1;
}

// Each time the device opens, the opener count and the watch start over. A serial device gets no
// watch, and Pump then treats it as always listened to.
void DccExSimServer::DeviceOpened(SimLoop& loop) {
    openers_ = 0;
    CloseWatch();
    if (loop.ServesSerialDevice()) return;
    // Our own descriptor on the slave was opened before the watch: every open seen is the
    // desk's (or a test's), every close one of theirs.
    const std::string& path = loop.Device().Path();
    // IN_NONBLOCK lets WatchReady's read loop end when the events run out instead of blocking the
    // loop.
    watchFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A watch that cannot be added is closed, so the message below also covers that case.
    if (watchFd_ >= 0 && inotify_add_watch(watchFd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        CloseWatch();
    }
    if (watchFd_ < 0) {
        // Without the watch the port counts as always open, and no open resets the station.
        std::fprintf(stderr, "movena-sim: cannot watch %s: %s\n", path.c_str(),
                     std::strerror(errno));
    }
}

void DccExSimServer::Started(SimLoop& loop) {
    // A serial device has no open to see: the station is switched on now.
    if (loop.ServesSerialDevice() && !options_.NoReset) Reboot(loop);
}

// Each event is a header followed by len bytes of name, so the cursor steps over both. The buffer
// is aligned for the cast.
void DccExSimServer::WatchReady(SimLoop& loop) {
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    while ((got = read(watchFd_, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_OPEN) != 0) {
                // Only the step from zero openers to one resets the station; a second descriptor
                // opened by the desk does not.
                if (openers_++ != 0) continue;
                // The first opener raises DTR: nothing printed before reaches it, and the
                // board resets unless told it does not.
                loop.LogNote("# open");
                if (loop.Device().KeptSlaveFd() >= 0) {
                    // TCIFLUSH discards the station's output still waiting on the slave, and
                    // DropQueued the bytes the loop has not yet written, so the desk sees only
                    // what follows the reset.
                    tcflush(loop.Device().KeptSlaveFd(), TCIFLUSH);
                }
                loop.DropQueued();
                if (!options_.NoReset) Reboot(loop);
            }
            // A close is never counted below zero, so closes of descriptors opened before the
            // watch do no harm.
            if ((event->mask & IN_CLOSE) != 0 && openers_ > 0) --openers_;
        }
    }
}

void DccExSimServer::Reboot(SimLoop& loop) {
    loop.LogNote("# reset");
    station_.Reboot(loop.NowUs());
}

void DccExSimServer::Vanished() { CloseWatch(); }

// A board plugged in again is powered up again.
void DccExSimServer::Replugged(SimLoop& loop) { Reboot(loop); }

void DccExSimServer::Received(SimLoop& loop, const uint8_t* bytes, size_t count, int64_t nowUs) {
    (void)loop;
    station_.Receive(std::string_view(reinterpret_cast<const char*>(bytes), count), nowUs);
}

// Run comes first, so the commands it handles and the lines they print appear in this same pass.
void DccExSimServer::Pump(SimLoop& loop) {
    station_.Run(loop.NowUs());
    for (const DccExSimStation::Received& received : station_.TakeReceived()) {
        LogRecord(loop, received.Dropped ? "DROP" : "RX", received.Line, received.TimeUs);
    }
    // Without the watch, or on a serial device, someone is taken to listen all the time.
    const bool listened = loop.ServesSerialDevice() || watchFd_ < 0 || openers_ > 0;
    for (const std::string& line : station_.TakeOutput()) {
        // A board prints to no one while its port is closed: the line is lost.
        if (!listened || !loop.Device().IsOpen() ||
            loop.Queued() + line.size() + 1 > MaxOutgoingBytes) {
            LogRecord(loop, "LOST", line, loop.NowUs());
            continue;
        }
        LogRecord(loop, "TX", line, loop.NowUs());
        loop.Queue(line);
        loop.Queue("\n");
    }
}

// A line that fails to parse with an empty error produces no message; it is only reported Done.
SimLoopFamily::Control DccExSimServer::HandleControl(SimLoop& loop, const std::string& line) {
    std::string error;
    const auto command = DccExSimControl::Parse(line, error);
    if (!command) {
        if (!error.empty()) std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return Control::Done;
    }
    using Kind = DccExSimControl::Kind;
    switch (command->What) {
        case Kind::Drive:
            // A refusal is only reported on stderr; the loop carries on.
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
            Reboot(loop);
            break;
        case Kind::MuteDecoder:
        case Kind::UnmuteDecoder:
            station_.Decoder().Muted = command->What == Kind::MuteDecoder;
            break;
        case Kind::SetCv:
            station_.Decoder().SetCv(command->Cv, static_cast<uint8_t>(command->Value));
            break;
        case Kind::Vanish:
            // Vanish and Quit are decided by the loop; the station itself is left as it is.
            return Control::Vanish;
        case Kind::Quit:
            return Control::Quit;
    }
    return Control::Done;
}

// Line ends are escaped so a two-line diagnostic stays one record. The stamp is us/1000 and
// us%1000: for example, 1,234,567 µs prints as "1234.567".
void DccExSimServer::LogRecord(SimLoop& loop, const char* kind, const std::string& text,
                               int64_t us) {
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
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%lld.%03lld ", static_cast<long long>(us / 1000),
                  static_cast<long long>(us % 1000));
    loop.Log(stamp + std::string(kind) + " " + oneLine);
}
