// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Baud rates outside the fixed list of termios, through the kernel's arbitrary-rate interface.
// Kept apart because its record clashes with the C library's termios.

// Sets both directions of the terminal to baud; false when the kernel refuses.
bool SetArbitraryRate(int fd, int baud);
// The output rate the terminal runs at now, as the driver reports it; 0 when it cannot tell.
int ArbitraryRate(int fd);
