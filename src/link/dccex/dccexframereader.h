// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One piece of what a DCC-EX station sent.
struct DccExFrame {
    enum class Kind {
        Reply,       // <...>: Text is what stood between the brackets
        Diagnostic,  // <* ... *>: Text is the message, blanks at both ends removed
        Stray,       // a line of text outside any frame, without its line end
        Dropped,     // input too long to keep: Text is its start, DroppedBytes how much went
    };

    Kind What = Kind::Reply;
    std::string Text;
    size_t DroppedBytes = 0;

    bool operator==(const DccExFrame&) const = default;
};

// Cuts the station's byte stream into frames, whatever the chunks it arrives in: bytes up to
// a "<" are stray text, handed out a line at a time; "<*" opens a diagnostic that ends only at
// "*>" (it may span lines and hold ">"); any other frame ends at the first ">" outside double
// quotes. An unquoted "<" inside a frame starts a new frame, so a frame that lost its end does
// not swallow the next one. Memory stays bounded: input longer than the limits below is
// counted, not kept, and handed out as one Dropped frame when it ends.
class DccExFrameReader {
public:
    // Far above the longest reply a station sends (the banner is under 100 bytes).
    static constexpr size_t MaxReplyBytes = 256;
    // Diagnostics carry licence notices and scan results; a few lines of them.
    static constexpr size_t MaxDiagnosticBytes = 2048;
    // Per line of text outside frames (boot chatter of a WiFi module, for instance).
    static constexpr size_t MaxStrayBytes = 256;
    // How much of a dropped input is kept to show what it was.
    static constexpr size_t DroppedPreviewBytes = 32;

    // Appends to frames every frame that the bytes complete.
    void Feed(std::string_view bytes, std::vector<DccExFrame>& frames);
    std::vector<DccExFrame> Feed(std::string_view bytes);

    // Forgets a partial frame, e.g. when the line is opened again.
    void Reset();

    // Bytes held for a frame or line not yet complete; never above the largest limit.
    size_t Pending() const { return text_.size(); }

private:
    enum class State { Outside, Opened, Reply, Diagnostic, DropStray, DropReply, DropDiagnostic };

    void Take(char c, std::vector<DccExFrame>& frames);
    void FlushStray(std::vector<DccExFrame>& frames);
    void StartDropping(State state, size_t counted);
    void FinishDropping(size_t lastBytes, std::vector<DccExFrame>& frames);

    State state_ = State::Outside;
    std::string text_;
    bool quoted_ = false;
    char previous_ = '\0';
    size_t dropped_ = 0;
    std::string droppedStart_;
};
