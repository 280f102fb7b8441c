// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The busy cursor shown while a file is read. Show remembers the cursor shown before; Restore
// brings it back.
class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    virtual void Show() = 0;
    virtual void Restore() = 0;
};
