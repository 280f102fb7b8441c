// SPDX-License-Identifier: GPL-3.0-or-later
// A DCC-EX station's bytes, cut into chunks at the input's own marks, through the frame reader,
// the decoder, the power tracker and the meanings; every frame is also read as a command line,
// as the simulator reads what the desk sends. Nothing may crash, no frame may pass its bound,
// and what the builders write from a decoded line must decode to the same thing.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dccexcommandline.h"
#include "dccexframereader.h"
#include "dccexmeaning.h"
#include "dccexmessages.h"
#include "dccexpowertracker.h"
#include "dccexstationevent.h"
#include "fuzzentry.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Ends a chunk; the bytes between two marks arrive in one read.
constexpr char ChunkMark = '\x01';

void CheckBounds(const DccExFrame& frame) {
    switch (frame.What) {
        case DccExFrame::Kind::Reply:
            Check(frame.Text.size() <= DccExFrameReader::MaxReplyBytes);
            break;
        case DccExFrame::Kind::Diagnostic:
            Check(frame.Text.size() <= DccExFrameReader::MaxDiagnosticBytes);
            break;
        case DccExFrame::Kind::Stray:
            Check(!frame.Text.empty() && frame.Text.size() <= DccExFrameReader::MaxStrayBytes);
            break;
        case DccExFrame::Kind::Dropped:
            Check(frame.Text.size() <= DccExFrameReader::DroppedPreviewBytes);
            Check(frame.DroppedBytes > 0);
            break;
    }
}

void CheckLocoRoundTrip(const DccExStationEvent& event) {
    if (event.What != DccExStationEvent::Kind::Loco) return;
    Check(event.Speed >= 0 && event.Speed <= DccExSpeed::Max);
    Check((event.Functions & ~DccExStationEvent::FunctionMask) == 0);
    const int speed = event.EmergencyStopped ? DccExSpeed::EmergencyStop : event.Speed;
    const std::string line = DccExReply::Loco(
        event.Cab, event.Reg, DccExSpeed::SpeedByte(speed, event.Direction), event.AllFunctions);
    const DccExStationEvent again = DccExStationEvent::DecodeReply(line);
    Check(again.What == event.What && again.Cab == event.Cab && again.Speed == event.Speed &&
          again.Direction == event.Direction && again.EmergencyStopped == event.EmergencyStopped &&
          again.AllFunctions == event.AllFunctions);
}

void CheckCommandRoundTrip(const DccExCommandLine& command) {
    using Kind = DccExCommandLine::Kind;
    std::string line;
    switch (command.What) {
        case Kind::Throttle:
            line = DccExCommand::Throttle(command.Cab, command.Speed, command.Direction);
            break;
        case Kind::Function:
            line = DccExCommand::Function(command.Cab, command.Function, command.State == 1);
            break;
        case Kind::WriteCv:
            if (command.Echo) return;
            line = DccExCommand::WriteCv(command.Cv, command.Value);
            break;
        default:
            return;
    }
    const DccExCommandLine again = DccExCommandLine::Parse(line);
    Check(again.What == command.What && again.Cab == command.Cab && again.Cv == command.Cv &&
          again.Speed == command.Speed && again.Direction == command.Direction &&
          again.Function == command.Function && again.Value == command.Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DccExFrameReader reader;
    DccExPowerTracker power;
    std::vector<DccExFrame> frames;
    size_t at = 0;
    while (at <= input.size()) {
        size_t end = input.find(ChunkMark, at);
        if (end == std::string_view::npos) end = input.size();
        frames.clear();
        reader.Feed(input.substr(at, end - at), frames);
        at = end + 1;
        Check(reader.Pending() <= DccExFrameReader::MaxDiagnosticBytes);
        for (const DccExFrame& frame : frames) {
            CheckBounds(frame);
            const DccExStationEvent event = DccExStationEvent::Decode(frame);
            power.Apply(event);
            CheckLocoRoundTrip(event);
            Check(!DccExMeaning::OfEvent(event).empty());
            if (frame.What != DccExFrame::Kind::Reply) continue;
            const DccExCommandLine command = DccExCommandLine::Parse(frame.Text);
            CheckCommandRoundTrip(command);
            Check(!DccExMeaning::OfCommand(command).empty());
        }
    }
    return 0;
}
