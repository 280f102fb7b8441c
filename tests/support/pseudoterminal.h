// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal for tests: the slave side stands in for a serial port, the test plays the
// far end on the master side. Closing the master makes the "port" vanish under its user.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False when no pseudo-terminal could be had; the path is then empty.
    bool IsOpen() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Reads from the master until count bytes have come or timeoutMs has passed; returns what
    // came, fewer bytes on a time-out.
    std::vector<uint8_t> ReadMaster(std::size_t count, int timeoutMs);
    // Everything the slave side has written so far, without waiting.
    std::vector<uint8_t> DrainMaster();
    bool WriteMaster(const std::vector<uint8_t>& bytes);

    // The slave's line settings as its user set them (termios requests on the master act on
    // the slave).
    termios SlaveSettings() const;

    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};
