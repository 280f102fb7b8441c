// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One record of the log movena-sim --family dcc-ex writes with --log: a command received
// (RX, with the time it arrived), one dropped as too long (DROP), a line sent (TX) or printed
// while no one had the port open (LOST). Notes ("# open", "# reset", "# device") are skipped.
struct DccExSimLogRecord {
    double Ms = 0;  // since the simulator started
    std::string Kind;
    std::string Text;  // the line; a line end inside it reads "\n"
};

// Every record of the log; a line of another shape comes back as Kind "BAD" with the line as
// its text, for the test to fail on.
std::vector<DccExSimLogRecord> ReadDccExSimLog(const std::filesystem::path& path);

// The commands received, in order (RX only).
std::vector<DccExSimLogRecord> ReceivedCommands(const std::vector<DccExSimLogRecord>& records);

// Pairs of speed commands (<t cab speed dir>, either form) to the same loco that arrived less
// than minGapMs apart: each entry is the later command with the gap in front of it.
struct DccExPacingFault {
    DccExSimLogRecord Later;
    double GapMs = 0;
};
std::vector<DccExPacingFault> SpeedCommandsCloserThan(const std::vector<DccExSimLogRecord>& records,
                                                      double minGapMs);
