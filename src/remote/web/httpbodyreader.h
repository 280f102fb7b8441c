// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct HttpRequestHead;

// Takes a request's body off the connection without keeping it: no route of this server uses
// a body, but a body that is small enough is read past so the connection can go on to the next
// request. A body is at most MaxBytes; a larger one is refused as soon as its size shows (a
// Content-Length at once, a chunked body when the chunk that would pass the limit announces
// itself), before the bytes beyond the limit are read.
class HttpBodyReader {
public:
    static constexpr qint64 MaxBytes = 64 * 1024;
    // A chunk's size line (with any extension) or a trailer field longer than this is refused.
    static constexpr qsizetype MaxLineBytes = 1024;

    enum class State { Reading, Done, TooLarge, Malformed };

    // The body the head announces: none, a length, or chunks.
    explicit HttpBodyReader(const HttpRequestHead& head);

    // Takes as much of the bytes as belongs to the body; returns how many it took. What comes
    // after (the next request) stays with the caller.
    qsizetype Take(QByteArrayView bytes);
    State Status() const { return state_; }
    qint64 BodyBytes() const { return bodyBytes_; }

private:
    enum class Part { Length, SizeLine, Data, DataEnd, Trailer };

    // Takes one line of a chunked body's framing; false when the line is not complete yet.
    bool TakeLine(QByteArrayView bytes, qsizetype& taken, QByteArray& line);
    void SizeLineRead(const QByteArray& line);

    State state_ = State::Reading;
    Part part_ = Part::Length;
    qint64 remaining_ = 0;
    qint64 bodyBytes_ = 0;
    QByteArray line_;
};
