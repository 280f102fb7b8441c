// SPDX-License-Identifier: GPL-3.0-or-later
#include "httpbodyreader.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "httprequesthead.h"

HttpBodyReader::HttpBodyReader(const HttpRequestHead& head) {
    if (head.Chunked) {
        part_ = Part::SizeLine;
        return;
    }
    remaining_ = head.ContentLength.value_or(0);
    if (remaining_ > MaxBytes) {
        state_ = State::TooLarge;
    } else if (remaining_ == 0) {
        state_ = State::Done;
    }
}

bool HttpBodyReader::TakeLine(QByteArrayView bytes, qsizetype& taken, QByteArray& line) {
    const qsizetype end = bytes.indexOf('\n', taken);
    const qsizetype upTo = end < 0 ? bytes.size() : end;
    line_ += bytes.sliced(taken, upTo - taken);
    taken = end < 0 ? bytes.size() : end + 1;
    if (line_.size() > MaxLineBytes) {
        state_ = State::Malformed;
        return false;
    }
    if (end < 0) return false;
    if (line_.endsWith('\r')) line_.chop(1);
    line = std::exchange(line_, {});
    return true;
}

void HttpBodyReader::SizeLineRead(const QByteArray& line) {
    // The size in hexadecimal, perhaps followed by an extension after ';', which means nothing
    // here.
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    bool hexadecimal = !digits.isEmpty();
    for (char c : digits) hexadecimal = hexadecimal && std::isxdigit(static_cast<unsigned char>(c));
    if (!hexadecimal) {
        state_ = State::Malformed;
        return;
    }
    if (digits.size() > 8) {
        // More than this server takes, whatever it says exactly.
        state_ = State::TooLarge;
        return;
    }
    const qint64 size = digits.toLongLong(nullptr, 16);
    if (bodyBytes_ + size > MaxBytes) {
        state_ = State::TooLarge;
        return;
    }
    if (size == 0) {
        part_ = Part::Trailer;
        return;
    }
    remaining_ = size;
    part_ = Part::Data;
}

qsizetype HttpBodyReader::Take(QByteArrayView bytes) {
    qsizetype taken = 0;
    while (state_ == State::Reading && taken < bytes.size()) {
        QByteArray line;
        switch (part_) {
            case Part::Length:
            case Part::Data: {
                const qint64 step = std::min<qint64>(remaining_, bytes.size() - taken);
                taken += step;
                remaining_ -= step;
                bodyBytes_ += step;
                if (remaining_ > 0) break;
                if (part_ == Part::Length) {
                    state_ = State::Done;
                } else {
                    part_ = Part::DataEnd;
                }
                break;
            }
            case Part::SizeLine:
                if (TakeLine(bytes, taken, line)) SizeLineRead(line);
                break;
            case Part::DataEnd:
                if (!TakeLine(bytes, taken, line)) break;
                if (!line.isEmpty()) state_ = State::Malformed;
                part_ = Part::SizeLine;
                break;
            case Part::Trailer:
                // Trailer fields are read past and count against the limit; the empty line
                // ends the body.
                if (!TakeLine(bytes, taken, line)) break;
                bodyBytes_ += line.size() + 1;
                if (line.isEmpty()) {
                    state_ = State::Done;
                } else if (bodyBytes_ > MaxBytes) {
                    state_ = State::TooLarge;
                }
                break;
        }
    }
    return taken;
}
