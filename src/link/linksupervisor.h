// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class CRs232Doc;
class CommandStationLink;
class OneShotTimers;

// Keeps an open link alive across the loss of its device: a USB adapter pulled out, a station
// switched off. It looks at the device a few times a second; once the device has gone, the
// link sends nothing and the path is tried again about once a second, by-id links included,
// until the device is back and set up as at start. Every try is a non-blocking open, so the
// desk runs on meanwhile.
class LinkSupervisor {
public:
    static constexpr int TimerId = 1;
    // How often the open device is looked at for a hang-up that no send has noticed yet.
    static constexpr uint32_t WatchIntervalMs = 250;
    // How often a gone device is tried again.
    static constexpr uint32_t ReopenIntervalMs = 1000;
    // What the desk shows when the device is back.
    static constexpr const char* RestoredText = "Verbunden";

    LinkSupervisor(CRs232Doc& channel, CommandStationLink& link, OneShotTimers& timers);

    // The device went away; the link sends nothing from now on.
    std::function<void()> OnLost;
    // The device is open and set up again; the link sends again.
    std::function<void()> OnRestored;
    // True while another part of the program owns the channel (a programming read runs its
    // exchange on a thread of its own): the channel is then neither looked at nor reopened,
    // so its descriptor never changes under that exchange.
    std::function<bool()> Paused;

    // Starts watching the link, which must be open.
    void Start();
    void OnTimer(int id);
    // One look at the link (or one try to reopen it) without a timer, for the line's owner that
    // watches between its packets; the milliseconds until the next look.
    uint32_t Step();
    bool Lost() const { return lost_; }
    // The channel was opened anew (or left closed) by its owner: nothing is lost any more.
    void Restart() { lost_ = false; }

private:
    CRs232Doc& channel_;
    CommandStationLink& link_;
    OneShotTimers& timers_;
    std::atomic<bool> lost_{false};
};
