// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remoteloco.h"

// What a remote throttle is told about the locos it holds. Calls come on the window thread,
// from inside the desk's own work: an observer writes to its peer and returns; it must not
// drive the desk or destroy its client from inside a call.
class RemoteObserver {
public:
    virtual ~RemoteObserver() = default;

    // A held loco changed by anything but this client's own request: a desk key, the slider,
    // a hand controller, another remote throttle, stop all, a pick that stopped it.
    virtual void LocoChanged(const RemoteLoco& loco) = 0;
    // The held loco left its panel (the operator picked another loco there); the client no
    // longer holds it.
    virtual void LocoLost(int address) = 0;
    // The operator's stop all went out; the stops of held locos were reported before.
    virtual void DeskStoppedAll() {}
    // The station reported its track power anew (see CRemoteDesk::Power).
    virtual void PowerChanged() {}
};
