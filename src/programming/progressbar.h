// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The progress bar that a read advances with every answered packet. Stepping past the maximum
// starts over at 0, as a progress-bar control does.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;

    // The range runs from 0 to maximum.
    virtual void SetRange(int maximum) = 0;
    virtual void SetStep(int step) = 0;
    virtual void SetPos(int position) = 0;
    virtual void StepIt() = 0;
};
