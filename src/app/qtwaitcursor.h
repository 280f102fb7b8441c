// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "waitcursor.h"

// The application-wide busy cursor; Restore takes back only what this object showed.
class QtWaitCursor : public WaitCursor {
public:
    ~QtWaitCursor() override;
    void Show() override;
    void Restore() override;

private:
    int shown_ = 0;
};
