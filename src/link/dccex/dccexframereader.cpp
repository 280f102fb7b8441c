// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexframereader.h"

namespace {

// Returns an empty view when the text is empty or all blanks; otherwise the span from the first to
// the last non-blank byte, so "  ok\r\n" gives "ok".
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Bytes are taken one at a time and the state lives in the reader, so a frame split across two
// reads resumes exactly where the previous chunk stopped.
void DccExFrameReader::Feed(std::string_view bytes, std::vector<DccExFrame>& frames) {
    for (char c : bytes) Take(c, frames);
}

std::vector<DccExFrame> DccExFrameReader::Feed(std::string_view bytes) {
    std::vector<DccExFrame> frames;
    Feed(bytes, frames);
    return frames;
}

// The held partial frame and any count of dropped bytes go without producing a frame, so the next
// byte is read as if the line had just opened.
void DccExFrameReader::Reset() {
    state_ = State::Outside;
    text_.clear();
    quoted_ = false;
    previous_ = '\0';
    dropped_ = 0;
    droppedStart_.clear();
}

void DccExFrameReader::FlushStray(std::vector<DccExFrame>& frames) {
    // The line end after every frame leaves blanks only; those are no message.
    const std::string_view line = TrimBlanks(text_);
    if (!line.empty()) frames.push_back({DccExFrame::Kind::Stray, std::string(line), 0});
    text_.clear();
}

// Keeps only the first DroppedPreviewBytes of what was held and frees the buffer's memory; from
// then on, bytes are only counted in dropped_ until the input ends.
void DccExFrameReader::StartDropping(State state, size_t counted) {
    droppedStart_ = text_.substr(0, DroppedPreviewBytes);
    dropped_ = counted;
    text_.clear();
    text_.shrink_to_fit();
    state_ = state;
}

// lastBytes adds the closing byte when it belongs to the dropped input, for example a '>' that
// ends an overlong reply.
void DccExFrameReader::FinishDropping(size_t lastBytes, std::vector<DccExFrame>& frames) {
    frames.push_back({DccExFrame::Kind::Dropped, std::move(droppedStart_), dropped_ + lastBytes});
    droppedStart_.clear();
    dropped_ = 0;
}

void DccExFrameReader::Take(char c, std::vector<DccExFrame>& frames) {
    // The byte before is saved before previous_ is overwritten, so the two-byte endings "*>" and
    // "\n<" are still seen when the two bytes arrive in different reads.
    const char previous = previous_;
    previous_ = c;
    switch (state_) {
        case State::Outside:
            if (c == '<') {
                FlushStray(frames);
                state_ = State::Opened;
            } else if (c == '\n' || c == '\r') {
                FlushStray(frames);
            } else {
                text_.push_back(c);
                // The 257th byte of one line starts dropping, with 257 counted so far.
                if (text_.size() > MaxStrayBytes) StartDropping(State::DropStray, text_.size());
            }
            return;
        case State::DropStray:
            if (c == '<' || c == '\n' || c == '\r') {
                FinishDropping(0, frames);
                // A '<' both ends the dropped line and opens the next frame; a line end only ends
                // it.
                state_ = c == '<' ? State::Opened : State::Outside;
            } else {
                ++dropped_;
            }
            return;
        case State::Opened:
            text_.clear();
            quoted_ = false;
            // The '*' that makes "<*" a diagnostic is not kept in the text.
            if (c == '*') {
                state_ = State::Diagnostic;
                return;
            }
            state_ = State::Reply;
            break;  // the byte is the frame's first
        case State::Reply:
            break;
        case State::Diagnostic:
            text_.push_back(c);
            // The size check stops the opening star from closing the frame: for "<*>" the '>'
            // follows that star but only one byte is held, so the diagnostic goes on; "<**>" holds
            // "*>", which is cut to an empty message.
            if (previous == '*' && c == '>' && text_.size() >= 2) {
                text_.resize(text_.size() - 2);
                frames.push_back({DccExFrame::Kind::Diagnostic, std::string(TrimBlanks(text_)), 0});
                text_.clear();
                state_ = State::Outside;
            } else if (text_.size() > MaxDiagnosticBytes) {
                // Two more are counted for the "<*" that opened the diagnostic, so 2049 held bytes
                // are reported as 2051.
                StartDropping(State::DropDiagnostic, text_.size() + 2);
            }
            return;
        case State::DropDiagnostic:
            // A diagnostic that lost its end must not swallow everything after it: a frame
            // at the start of a line ends it as well.
            if (previous == '*' && c == '>') {
                FinishDropping(1, frames);
                state_ = State::Outside;
            } else if (previous == '\n' && c == '<') {
                FinishDropping(0, frames);
                state_ = State::Opened;
            } else {
                ++dropped_;
            }
            return;
        case State::DropReply:
            if (c == '>' || c == '<' || c == '\n') {
                // Only a closing '>' is counted as part of the dropped reply; a '<' or line end is
                // not, and a '<' opens the next frame.
                FinishDropping(c == '>' ? 1 : 0, frames);
                state_ = c == '<' ? State::Opened : State::Outside;
            } else {
                ++dropped_;
            }
            return;
    }

    // Inside a reply.
    if (!quoted_ && c == '>') {
        frames.push_back({DccExFrame::Kind::Reply, text_, 0});
        text_.clear();
        state_ = State::Outside;
        return;
    }
    if (!quoted_ && c == '<') {
        // The frame before never ended; what it held goes, counted, and a new one begins.
        droppedStart_ = "<" + text_.substr(0, DroppedPreviewBytes - 1);
        frames.push_back({DccExFrame::Kind::Dropped, std::move(droppedStart_), text_.size() + 1});
        droppedStart_.clear();
        state_ = State::Opened;
        return;
    }
    // The quote byte itself stays in the text, so Text shows the reply exactly as it stood between
    // the brackets.
    if (c == '"') quoted_ = !quoted_;
    text_.push_back(c);
    // One more is counted for the opening '<', so the 257th held byte starts dropping with 258
    // counted.
    if (text_.size() > MaxReplyBytes) StartDropping(State::DropReply, text_.size() + 1);
}
