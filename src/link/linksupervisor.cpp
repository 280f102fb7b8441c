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
    if (!lost_) {
        if (channel_.CheckLine()) {
            timers_.Arm(TimerId, WatchIntervalMs);
            return;
        }
        lost_ = true;
        link_.LinkOpen = 0;
        if (OnLost) OnLost();
        timers_.Arm(TimerId, ReopenIntervalMs);
        return;
    }
    if (channel_.Open() != 1) {
        timers_.Arm(TimerId, ReopenIntervalMs);
        return;
    }
    lost_ = false;
    link_.LinkOpen = 1;
    if (OnRestored) OnRestored();
    timers_.Arm(TimerId, WatchIntervalMs);
}
