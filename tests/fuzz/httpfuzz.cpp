// SPDX-License-Identifier: GPL-3.0-or-later
// What a client of the web server sends before the server knows anything of it: a request's
// head, the body behind it, and WebSocket frames. Whatever comes in, nothing is read beyond the
// limits, a head that is taken ends where its empty line ends, and the frame reader tells
// nothing more once it has closed.
#include <QByteArray>
#include <cstdlib>

#include "fuzzentry.h"
#include "httpbodyreader.h"
#include "httprequesthead.h"
#include "websocketframes.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The first byte picks the piece size, so inputs also arrive split at odd places.
qsizetype PieceOf(const QByteArray& bytes) {
    return bytes.isEmpty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 64;
}

void ReadHeadAndBody(const QByteArray& bytes) {
    const HttpHeadRead read = HttpHead::Read(bytes);
    if (read.Outcome != HttpHeadRead::Result::Complete) {
        Check(read.Outcome == HttpHeadRead::Result::Incomplete || read.Status >= 400);
        return;
    }
    Check(read.HeadBytes > 0 && read.HeadBytes <= HttpHead::MaxBytes);
    Check(read.HeadBytes <= bytes.size());
    Check(!read.Head.Chunked || !read.Head.ContentLength);

    HttpBodyReader body(read.Head);
    const QByteArrayView rest = QByteArrayView(bytes).sliced(read.HeadBytes);
    const qsizetype piece = PieceOf(bytes);
    for (qsizetype at = 0; at < rest.size(); at += piece) {
        const QByteArrayView part = rest.sliced(at, std::min(piece, rest.size() - at));
        const qsizetype taken = body.Take(part);
        Check(taken >= 0 && taken <= part.size());
        if (taken < part.size()) break;
    }
    Check(body.BodyBytes() <= HttpBodyReader::MaxBytes);
}

void ReadFrames(const QByteArray& bytes) {
    constexpr qsizetype MaxMessage = 1024;
    WebSocketFrameReader reader(MaxMessage);
    const qsizetype piece = PieceOf(bytes);
    bool ended = false;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const auto events =
            reader.Feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        Check(!ended || events.empty());
        for (const auto& event : events) {
            using Kind = WebSocketFrameReader::Event::Kind;
            Check(!ended);
            if (event.What == Kind::Text) Check(event.Data.size() <= MaxMessage);
            if (event.What == Kind::Ping) Check(event.Data.size() <= 125);
            if (event.What == Kind::Fault) Check(event.Code >= 1002 && event.Code <= 1009);
            ended = event.What == Kind::Close || event.What == Kind::Fault;
        }
        Check(reader.Ended() == ended);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadHeadAndBody(bytes);
    ReadFrames(bytes);
    return 0;
}
