// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "linktrafficobserver.h"
#include "serialtransport.h"
#include "tickclock.h"

// The exchanges with the command station: byte-paced send, timed receive, programming answer.
// Every wait goes through the clock, so the exchanges block the calling thread as the station
// expects, and tests run them on a manual clock.
class CommandStationLink {
public:
    static constexpr uint8_t Acknowledge = '!';
    // What the desk shows for a packet while the device of the link is gone; short, like "OK"
    // and "Fehler", since the message pane has room for little more.
    static constexpr const char* DeviceGoneText = "Getrennt";

    CommandStationLink(SerialTransport& channel, TickClock& clock);

    // The clock's tick now, for what a send reports of its timing.
    uint32_t Ticks() { return clock_.Ticks(); }

    // 1 = the serial channel is open; the paced send sends nothing while it is 0.
    int LinkOpen = 0;
    // Set from another thread when the exchange under way must give the line up (a stop all,
    // the end of the program): no new packet is begun and no answer awaited while it holds. A
    // packet already on the wire is finished.
    std::atomic<bool> Interrupted{false};
    // The device of the open link went away; nothing is sent until it is back.
    bool DeviceGone() const { return channel_.DeviceGone(); }

    // Flushes everything that is waiting, then sends each byte at least 10 ms after the
    // one before; what arrived meanwhile is flushed again just before the last byte, since no
    // answer to this packet can come before it. 1 when the bytes went out, 0 when the link is not
    // open or its device is gone.
    int SendPaced(const uint8_t* bytes, int count);
    // Writes the bytes in one piece, for a station that reads whole lines and needs no gaps.
    // 1 when they went out, 0 when the link is not open, its device is gone, or the line is
    // given up for a stop all.
    int SendWhole(const uint8_t* bytes, int count);
    // Takes up to count bytes that have already arrived, without waiting; the number taken.
    // A station that speaks in lines shows the observer what it read through ShowLine.
    int ReadArrived(uint8_t* buffer, int count);
    // Shows the observer one line the family read from the station.
    void ShowLine(LinkExchange::LineKind kind, std::string_view text, std::size_t dropped = 0) {
        if (LinkTrafficObserver* const observer = observer_; observer != nullptr) {
            observer->LineReceived(kind, text, dropped);
        }
    }
    // A descriptor that polls readable when a byte arrives on the open link; -1 when the link
    // is not open or its channel cannot tell.
    int ArrivalFd() const { return LinkOpen != 0 ? channel_.ArrivalFd() : -1; }
    // Waits on the link's clock (a family's gap between two lines).
    void Pause(uint32_t ms) { clock_.Pause(ms); }

    // 1 when count bytes arrived within timeoutMs; the buffer holds what arrived either way.
    int ReceiveTimed(uint8_t* buffer, int count, uint32_t timeoutMs);
    // "!" within 10 ms, then the result byte within 500 ms: 1 with result set, else 0.
    int ReadProgrammingAnswer(int& result);

    // Watches every exchange from now on; null stops watching.
    // Safe to call from another thread than the one that sends.
    void SetTrafficObserver(LinkTrafficObserver* observer) { observer_ = observer; }

private:
    // Throws away everything that is waiting, shown to the observer as flushed.
    void DiscardStray(LinkTrafficObserver* observer);
    // Reads off what is waiting and shows it to the observer as flushed.
    void ReportWaiting(LinkTrafficObserver* observer);
    // Tells the observer what a timed receive got; returns the receive's result.
    int ReportReceived(LinkTrafficObserver* observer, const uint8_t* buffer, int received,
                       bool complete);

    SerialTransport& channel_;
    TickClock& clock_;
    std::atomic<LinkTrafficObserver*> observer_{nullptr};
};
