// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandstationlink.h"

namespace {
constexpr std::chrono::milliseconds ByteGap{10};
constexpr uint32_t AcknowledgeTimeoutMs = 10;
constexpr uint32_t ResultTimeoutMs = 500;
// How long the timed receive sleeps between two looks at a channel that cannot wait for its
// bytes itself. Short against every time-out of the protocol, long enough that waiting costs
// next to no processor time.
constexpr uint32_t ReceivePollMs = 1;
// What one read takes off while a watcher is shown the bytes flushed before a send.
constexpr int FlushChunk = 256;
}  // namespace

CommandStationLink::CommandStationLink(SerialTransport& channel, TickClock& clock)
    : channel_(channel), clock_(clock) {}

int CommandStationLink::SendPaced(const uint8_t* bytes, int count) {
    LinkTrafficObserver* const observer = observer_;
    // Given up for a stop all: nothing begun, nothing shown.
    if (Interrupted) return 0;
    // Watched also when the link is down, so a monitor shows the send that went nowhere.
    if (observer != nullptr) observer->SendStarting();
    if (LinkOpen == 0 || channel_.DeviceGone()) return 0;

    // Each byte is due a gap after the write before it ended (the first a gap after the send
    // began), and the sleep runs to that moment: what the sender does in between (the flush,
    // the watcher) is part of the gap instead of being added to it, and no byte follows the
    // one before in under 10 ms.
    TickClock::Moment due = clock_.Now() + ByteGap;

    // A late answer of an earlier exchange, or any number of stray bytes, must not be taken
    // for the answer to this one: everything waiting goes, not just one read's worth.
    DiscardStray(observer);

    for (int i = 0; i < count; ++i) {
        clock_.PauseUntil(due);
        // The station answers a packet only once it has all of it, so what came while the
        // packet went out is a late answer to an earlier one and goes the same way.
        if (i == count - 1 && i > 0) DiscardStray(observer);
        channel_.Write(&bytes[i], 1);
        due = clock_.Now() + ByteGap;
        if (observer != nullptr) observer->ByteSent(bytes[i]);
    }
    return 1;
}

int CommandStationLink::SendWhole(const uint8_t* bytes, int count) {
    LinkTrafficObserver* const observer = observer_;
    if (Interrupted) return 0;
    if (LinkOpen == 0 || channel_.DeviceGone()) return 0;
    if (channel_.Write(bytes, count) == 0) return 0;
    if (observer != nullptr) {
        observer->LineSent(std::string_view(reinterpret_cast<const char*>(bytes),
                                            static_cast<std::size_t>(count)));
    }
    return 1;
}

int CommandStationLink::ReadArrived(uint8_t* buffer, int count) {
    if (LinkOpen == 0 || channel_.DeviceGone()) return 0;
    const int received = channel_.Read(buffer, count);
    return received > 0 ? received : 0;
}

int CommandStationLink::ReceiveTimed(uint8_t* buffer, int count, uint32_t timeoutMs) {
    LinkTrafficObserver* const observer = observer_;
    const uint32_t deadline = clock_.Ticks() + timeoutMs;
    if (TickReached(clock_.Ticks(), deadline)) return ReportReceived(observer, buffer, 0, false);

    int received = 0;
    for (;;) {
        received += channel_.Read(buffer + received, count - received);
        if (received >= count) return ReportReceived(observer, buffer, received, true);
        const uint32_t now = clock_.Ticks();
        if (TickReached(now, deadline) || Interrupted) {
            return ReportReceived(observer, buffer, received, false);
        }
        // The channel wakes the wait the moment a byte arrives; one that cannot is looked at
        // again after a nap.
        if (!channel_.WaitReadable(deadline - now)) clock_.Pause(ReceivePollMs);
    }
}

void CommandStationLink::DiscardStray(LinkTrafficObserver* observer) {
    // A watcher sees what goes, so the bytes are read off before the rest is purged.
    if (observer != nullptr) ReportWaiting(observer);
    channel_.DiscardWaiting();
}

void CommandStationLink::ReportWaiting(LinkTrafficObserver* observer) {
    uint8_t chunk[FlushChunk];
    for (int n = channel_.Read(chunk, FlushChunk); n > 0; n = channel_.Read(chunk, FlushChunk)) {
        observer->Flushed(chunk, n);
    }
}

int CommandStationLink::ReportReceived(LinkTrafficObserver* observer, const uint8_t* buffer,
                                       int received, bool complete) {
    if (observer != nullptr) observer->Received(buffer, received, complete);
    return complete ? 1 : 0;
}

int CommandStationLink::ReadProgrammingAnswer(int& result) {
    uint8_t answer = 0;
    if (!ReceiveTimed(&answer, 1, AcknowledgeTimeoutMs) || answer != Acknowledge) return 0;
    if (!ReceiveTimed(&answer, 1, ResultTimeoutMs)) return 0;
    result = answer != 0 ? 1 : 0;
    return 1;
}
