// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksupervisor.h"

#include "commandstationlink.h"
#include "oneshottimers.h"
#include "rs232doc.h"

LinkSupervisor::LinkSupervisor(CRs232Doc& channel, CommandStationLink& link, OneShotTimers& timers)
    : channel_(channel), link_(link), timers_(timers) {}

void LinkSupervisor::Start() {
    lost_ = false;
    timers_.Arm(TimerId, WatchIntervalMs);
}

void LinkSupervisor::OnTimer(int id) {
    if (id != TimerId) return;
    timers_.Cancel(id);
    if (Paused && Paused()) {
        timers_.Arm(TimerId, lost_ ? ReopenIntervalMs : WatchIntervalMs);
        return;
    }
    timers_.Arm(TimerId, Step());
}

uint32_t LinkSupervisor::Step() {
    if (!lost_) {
        if (channel_.CheckLine()) return WatchIntervalMs;
        lost_ = true;
        link_.LinkOpen = 0;
        if (OnLost) OnLost();
        return ReopenIntervalMs;
    }
    if (channel_.Open() != 1) return ReopenIntervalMs;
    lost_ = false;
    link_.LinkOpen = 1;
    if (OnRestored) OnRestored();
    return WatchIntervalMs;
}
