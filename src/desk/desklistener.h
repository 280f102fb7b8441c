// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Told of every change the desk makes to a panel, whatever made it: a desk key, the slider, a
// click on the display, a hand controller, a pick, stop all, a remote throttle. Listeners only
// look: they must not drive the desk from inside a report.
class DeskListener {
public:
    virtual ~DeskListener() = default;

    // The panel's slot is about to go out: its loco, step, direction or light may have changed.
    // Refreshes are reported too, so a listener compares with what it saw last.
    virtual void PanelChanged(int panel) = 0;
    // The operator's stop all went out (each panel's stop was reported before).
    virtual void AllStopped() {}
    // The station reported its track power anew (see CThrottleDesk::Power).
    virtual void PowerChanged() {}
};
