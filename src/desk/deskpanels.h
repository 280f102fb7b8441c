// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The throttle panels as the desk core drives them: slider, loco selector, speed display.
class DeskPanels {
public:
    virtual ~DeskPanels() = default;

    // Position 0 (top, full speed) to 14 (bottom, stop); the slider repaints itself.
    virtual void MoveSlider(int panel, int position) = 0;
    virtual void ClearLocoSelection(int panel) = 0;
    virtual void RedrawSpeedDisplay(int panel) = 0;
    // The selector shows the given loco: a pick that came from elsewhere than the selector.
    virtual void ShowLocoSelection(int /*panel*/, int /*address*/) {}
    // The roster's offer changed: every selector lists the locos anew.
    virtual void RefillLocoSelectors() {}
};
