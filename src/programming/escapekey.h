// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the operator has asked to stop a scan with the Escape key. Asked by the scans before
// every candidate, from whatever thread runs them.
class EscapeKey {
public:
    virtual ~EscapeKey() = default;

    virtual bool Down() = 0;
};
