// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts a phone's byte stream into lines: LF, CR or CR LF end a line, empty lines are dropped.
// A line that grows past MaxLineLength without an end marks the stream as overlong: the
// connection is to be closed, and nothing more is kept, so memory stays bounded whatever comes.
class WiThrottleLineReader {
public:
    static constexpr std::size_t MaxLineLength = 4096;

    // The complete lines the bytes finish, in order; a half line waits for its end.
    std::vector<std::string> Feed(std::string_view bytes);
    bool Overlong() const { return overlong_; }
    // Bytes of an unfinished line held back.
    std::size_t Pending() const { return partial_.size(); }

private:
    std::string partial_;
    bool overlong_ = false;
};
