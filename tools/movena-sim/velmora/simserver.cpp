// SPDX-License-Identifier: GPL-3.0-or-later
#include "simserver.h"

#include <cstdio>

#include "controlcommand.h"

// delayMs_ starts from --delay, and after that only control commands change it. options_ keeps the
// command-line values as they were given.
SimServer::SimServer(const SimOptions& options) : options_(options), delayMs_(options.DelayMs) {
    station_.SetVersionByte(options.VersionByte);
    station_.SetMuted(options.NoAnswer);
    if (options.AnswerByte) station_.SetAcknowledgeByte(*options.AnswerByte);
    // Presets go through SetCv, so they can set the read-only CVs 7 and 8 too. A preset for a CV
    // outside 1..1024 is ignored without a message.
    for (const auto& [cv, value] : options.CvPresets) station_.Decoder().SetCv(cv, value);
}

int SimServer::Run() {
    // The loop exists only for this call and drives this object as its family through the
    // SimLoopFamily calls.
    SimLoop loop(options_, *this);
    return loop.Run();
}

void SimServer::Started(SimLoop& loop) { QueueStray(loop, options_.StrayBytes); }

void SimServer::Received(SimLoop& loop, const uint8_t* bytes, size_t count, int64_t nowUs) {
    for (size_t i = 0; i < count; ++i) {
        // A short gap is marked only with --gap-check and only after a first byte. Bytes of one
        // batch share nowUs, so with a positive MinimumGapUs each byte after the first in a batch
        // is marked.
        const bool shortGap = options_.GapCheck && anyReceived_ &&
                              nowUs - lastReceivedUs_ < TrafficRecord::MinimumGapUs;
        anyReceived_ = true;
        lastReceivedUs_ = nowUs;
        Log(loop, TrafficRecord::Direction::Received, bytes[i], nowUs, shortGap);
        for (uint8_t answer : station_.Receive(bytes[i], nowUs)) {
            // Each answer byte falls due at its arrival time plus the delay in force then. For
            // example, with a 250 ms delay, a packet finished at 1000000 µs has its answer due at
            // 1250000 µs.
            delayed_.push_back({nowUs + int64_t{delayMs_} * 1000, answer});
        }
    }
    // The table is printed at most once per batch of received bytes. TakeLocosChanged clears the
    // flag as it reports it, so the next batch starts fresh.
    if (options_.Show && station_.TakeLocosChanged()) {
        std::printf("%s\n", station_.Locos().Format().c_str());
        std::fflush(stdout);
    }
}

void SimServer::Pump(SimLoop& loop) {
    const int64_t nowUs = loop.NowUs();
    // Answers leave in the order of their packets, even after the delay was shortened.
    while (!delayed_.empty() && delayed_.front().DueUs <= nowUs) {
        const char byte = static_cast<char>(delayed_.front().Byte);
        loop.Queue(std::string_view(&byte, 1));
        delayed_.pop_front();
    }
}

// Gives the due time of the front byte only, since Pump never sends a later byte ahead of it.
int64_t SimServer::NextDueUs() const { return delayed_.empty() ? -1 : delayed_.front().DueUs; }

// Logging happens when the device takes the bytes, not when Pump queues them, so TX times in the
// log follow the device and include any delay.
void SimServer::Written(SimLoop& loop, std::string_view bytes, int64_t nowUs) {
    for (const char byte : bytes) {
        Log(loop, TrafficRecord::Direction::Sent, static_cast<uint8_t>(byte), nowUs, false);
    }
}

void SimServer::QueueStray(SimLoop& loop, int count) {
    // The count comes from --stray or the stray command, and both cap it at MaxStrayBytes. A count
    // of 0 queues an empty string.
    loop.Queue(std::string(static_cast<size_t>(count), static_cast<char>(StrayByte)));
}

SimLoopFamily::Control SimServer::HandleControl(SimLoop& loop, const std::string& line) {
    std::string error;
    const auto command = ControlCommand::Parse(line, error);
    if (!command) {
        // A blank line has no command and an empty error, so it is skipped silently. A bad line is
        // reported on stderr, and the loop goes on with Done.
        if (!error.empty()) std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return Control::Done;
    }
    switch (command->What) {
        case ControlCommand::Kind::Mute:
            station_.SetMuted(true);
            break;
        case ControlCommand::Kind::Answer:
            station_.SetAcknowledgeByte(static_cast<uint8_t>(command->Value));
            break;
        case ControlCommand::Kind::Delay:
            // The new delay holds only for answers produced from now on. Bytes already waiting
            // keep their due times.
            delayMs_ = command->Value;
            break;
        // Answers that are already waiting keep their due times here as well.
        case ControlCommand::Kind::Normal:
            station_.SetMuted(false);
            station_.SetAcknowledgeByte(SimulatedStation::Acknowledge);
            delayMs_ = 0;
            break;
        case ControlCommand::Kind::Stray:
            QueueStray(loop, command->Value);
            break;
        case ControlCommand::Kind::SetCv:
            // The cast keeps the low byte of Value. SetCv ignores CVs outside 1..1024 and, unlike
            // a programming write, also changes CV 7 and 8.
            station_.Decoder().SetCv(command->Cv, static_cast<uint8_t>(command->Value));
            break;
        case ControlCommand::Kind::Vanish:
            return Control::Vanish;
        case ControlCommand::Kind::Quit:
            return Control::Quit;
    }
    return Control::Done;
}

void SimServer::Log(SimLoop& loop, TrafficRecord::Direction way, uint8_t byte, int64_t timeUs,
                    bool shortGap) {
    const TrafficRecord record{timeUs, way, byte, shortGap};
    loop.Log(record.Format());
}
