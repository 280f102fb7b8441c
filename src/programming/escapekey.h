// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the operator has asked to stop a read (Escape, "Abbrechen"). Asked by the reads before
// every packet, from whatever thread runs them.
class EscapeKey {
public:
    virtual ~EscapeKey() = default;

    virtual bool Down() = 0;
};
