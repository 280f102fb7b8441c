// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationprobe.h"

#include <cstdio>
#include <vector>

#include "commandstationlink.h"
#include "dccexframereader.h"
#include "dccexmessages.h"
#include "dccexstationevent.h"
#include "rs232doc.h"
#include "tickclock.h"
#include "velmorafamily.h"

namespace {

// How long one look at the line waits for bytes, so a cancel is seen soon.
constexpr uint32_t LookMs = 50;

StationProbe::Result TryVelmora(CommandStationLink& link, const std::string& device,
                                const StationProbe::Waits& waits) {
    uint8_t version = 0;
    if (VelmoraFamily::QueryVersion(link, version, waits.versionMs)) {
        return {true, StationProbe::VelmoraVersionText(version)};
    }
    return {false, StationProbe::NoAnswerText(StationKind::Velmora, device, waits.versionMs)};
}

StationProbe::Result TryDccEx(CRs232Doc& channel, CommandStationLink& link,
                              const std::string& device, TickClock& clock,
                              const std::atomic<bool>& cancel, const StationProbe::Waits& waits) {
    DccExFrameReader reader;
    const uint32_t start = clock.Ticks();
    bool asked = false;
    uint32_t askedAt = 0;
    std::vector<DccExFrame> frames;
    uint8_t chunk[256];
    while (!cancel) {
        const uint32_t waited = clock.Ticks() - start;
        if (waited >= waits.giveUpMs) break;
        // A board that did not reset on the open stays silent until asked.
        if (waited >= waits.bannerMs &&
            (!asked || clock.Ticks() - askedAt >= waits.statusRepeatMs)) {
            const std::string status = DccExCommand::Status();
            link.SendWhole(reinterpret_cast<const uint8_t*>(status.data()),
                           static_cast<int>(status.size()));
            asked = true;
            askedAt = clock.Ticks();
        }
        if (!channel.WaitReadable(LookMs)) clock.Pause(1);
        for (int n = link.ReadArrived(chunk, sizeof chunk); n > 0;
             n = link.ReadArrived(chunk, sizeof chunk)) {
            reader.Feed(std::string_view(reinterpret_cast<const char*>(chunk), n), frames);
        }
        for (const DccExFrame& frame : frames) {
            const DccExStationEvent event = DccExStationEvent::Decode(frame);
            if (event.What == DccExStationEvent::Kind::Banner) {
                return {true,
                        "DCC-EX " + event.VersionText + ", " + event.Board + ", " + event.Driver};
            }
            if (event.What == DccExStationEvent::Kind::ClassicBanner) {
                return {false,
                        "Die Zentrale an " + device + " spricht das ältere DCC++, nicht DCC-EX."};
            }
        }
        frames.clear();
        if (link.DeviceGone()) return {false, "Das Gerät " + device + " ist verschwunden."};
    }
    return {false, StationProbe::NoAnswerText(StationKind::DccEx, device, clock.Ticks() - start)};
}

}  // namespace

StationProbe::Result StationProbe::Try(StationKind kind, const std::string& device, int baud,
                                       TickClock& clock, const std::atomic<bool>& cancel,
                                       const Waits& waits) {
    if (device.empty()) return {false, "Keine Schnittstelle gewählt."};
    CRs232Doc channel;
    channel.SetDevice(device);
    channel.Configure(1, baud, 8, 'N', 1, 0);
    if (channel.Open() != 1) {
        return {false, PortFailureText(channel.LastFailure(), channel.PortName(), baud)};
    }
    CommandStationLink link(channel, clock);
    link.LinkOpen = 1;
    Result result = kind == StationKind::DccEx
                        ? TryDccEx(channel, link, device, clock, cancel, waits)
                        : TryVelmora(link, device, waits);
    channel.Close();
    return result;
}

std::string StationProbe::VelmoraVersionText(uint8_t version) {
    char text[64];
    std::snprintf(text, sizeof text, "Velmora Version %d.%d", version >> 4, version & 15);
    return text;
}

std::string StationProbe::NoAnswerText(StationKind kind, const std::string& device,
                                       uint32_t waitedMs) {
    char waited[32];
    if (waitedMs < 1000) {
        std::snprintf(waited, sizeof waited, "%u ms", static_cast<unsigned>(waitedMs));
    } else {
        std::snprintf(waited, sizeof waited, "%u s",
                      static_cast<unsigned>((waitedMs + 500) / 1000));
    }
    return std::string("Keine Antwort einer ") + StationKinds::Name(kind) + "-Zentrale an " +
           device + " innerhalb von " + waited + ".";
}
