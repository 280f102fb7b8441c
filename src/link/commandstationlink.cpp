#include "commandstationlink.h"

namespace {
constexpr uint32_t ByteGapMs = 10;
constexpr uint32_t AcknowledgeTimeoutMs = 10;
constexpr uint32_t ResultTimeoutMs = 500;
// How long the timed receive sleeps between two looks at the channel. Short against every
// time-out of the protocol, long enough that waiting costs next to no processor time.
constexpr uint32_t ReceivePollMs = 1;
}  // namespace

CommandStationLink::CommandStationLink(SerialTransport& channel, TickClock& clock)
    : channel_(channel), clock_(clock) {}

int CommandStationLink::SendPaced(const uint8_t* bytes, int count) {
    if (LinkOpen == 0 || channel_.DeviceGone()) return 0;

    // A late answer of an earlier exchange, or any number of stray bytes, must not be taken
    // for the answer to this one: everything waiting goes, not just one read's worth.
    channel_.DiscardWaiting();

    for (int i = 0; i < count; ++i) {
        // Pause sleeps at least the gap, so no byte follows the one before in under 10 ms.
        clock_.Pause(ByteGapMs);
        channel_.Write(&bytes[i], 1);
    }
    return 1;
}

int CommandStationLink::ReceiveTimed(uint8_t* buffer, int count, uint32_t timeoutMs) {
    const uint32_t deadline = clock_.Ticks() + timeoutMs;
    if (TickReached(clock_.Ticks(), deadline)) return 0;

    int received = 0;
    for (;;) {
        received += channel_.Read(buffer + received, count - received);
        if (received >= count) return 1;
        if (TickReached(clock_.Ticks(), deadline)) return 0;
        clock_.Pause(ReceivePollMs);
    }
}

int CommandStationLink::ReadProgrammingAnswer(int& result) {
    uint8_t answer = 0;
    if (!ReceiveTimed(&answer, 1, AcknowledgeTimeoutMs) || answer != Acknowledge) return 0;
    if (!ReceiveTimed(&answer, 1, ResultTimeoutMs)) return 0;
    result = answer != 0 ? 1 : 0;
    return 1;
}
