// SPDX-License-Identifier: GPL-3.0-or-later
// The web server's wire formats without a socket: request heads, bodies taken past, and the
// frames of WebSocket clients.
#include <gtest/gtest.h>

#include <QtEndian>

#include "httpanswer.h"
#include "httpbodyreader.h"
#include "httprequesthead.h"
#include "websocketframes.h"

namespace {

using Result = HttpHeadRead::Result;

TEST(HttpHead, ReadsOrRefusesAsTheTableSays) {
    struct Row {
        const char* bytes;
        Result outcome;
        int status;  // refused: the status; complete: 0
    };
    const Row rows[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", Result::Complete, 0},
        {"GET / HTTP/1.1\nHost: a\n\n", Result::Complete, 0},  // bare line feeds
        {"GET / HTTP/1.0\r\n\r\n", Result::Complete, 0},
        {"GET / HTTP/1.1\r\nHost: a\r\n", Result::Incomplete, 0},
        {"GE", Result::Incomplete, 0},
        {"", Result::Incomplete, 0},
        {"GET /\r\n\r\n", Result::Refused, 400},                   // no version
        {"GET  / HTTP/1.1\r\n\r\n", Result::Refused, 400},         // two blanks
        {"GET http://x/ HTTP/1.1\r\n\r\n", Result::Refused, 400},  // not origin form
        {"G@T / HTTP/1.1\r\n\r\n", Result::Refused, 400},
        {"GET / HTTP/2.0\r\n\r\n", Result::Refused, 505},
        {"GET / HTTX/1.1\r\n\r\n", Result::Refused, 400},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", Result::Refused, 400},
        {"GET / HTTP/1.1\r\nName : v\r\n\r\n", Result::Refused, 400},  // blank before colon
        {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", Result::Refused, 400},
        {"GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", Result::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", Result::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", Result::Complete, 0},
        {"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", Result::Refused, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         Result::Refused, 400},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", Result::Refused, 501},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        const HttpHeadRead read = HttpHead::Read(row.bytes);
        EXPECT_EQ(read.Outcome, row.outcome);
        EXPECT_EQ(read.Status, row.status);
    }
}

TEST(HttpHead, TellsFieldsFramingAndWhatTheConnectionDoesNext) {
    const QByteArray bytes =
        "GET /json/?token=abc HTTP/1.1\r\nHost: 127.0.0.1:80\r\nUpgrade: WebSocket\r\n"
        "Connection: keep-alive, Upgrade\r\nX-Empty:\r\n\r\nnext";
    const HttpHeadRead read = HttpHead::Read(bytes);
    ASSERT_EQ(read.Outcome, Result::Complete);
    EXPECT_EQ(read.HeadBytes, bytes.size() - 4);
    EXPECT_EQ(read.Head.Path(), "/json/");
    EXPECT_EQ(read.Head.Query(), "token=abc");
    EXPECT_EQ(read.Head.Value("host"), "127.0.0.1:80");
    EXPECT_TRUE(read.Head.Has("x-empty"));
    EXPECT_TRUE(read.Head.WebSocketUpgrade);
    EXPECT_TRUE(read.Head.KeepAlive);
    EXPECT_FALSE(read.Head.HasBody());

    struct Row {
        const char* bytes;
        bool keepAlive;
        bool chunked;
        qint64 length;
    };
    const Row rows[] = {
        {"GET / HTTP/1.1\r\n\r\n", true, false, -1},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false, false, -1},
        {"GET / HTTP/1.0\r\n\r\n", false, false, -1},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, false, -1},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n", true, true, -1},
        {"POST / HTTP/1.1\r\nContent-Length: 1000000000000000\r\n\r\n", true, false,
         1000000000000000},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", true, false,
         std::numeric_limits<qint64>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        const HttpHeadRead each = HttpHead::Read(row.bytes);
        ASSERT_EQ(each.Outcome, Result::Complete);
        EXPECT_EQ(each.Head.KeepAlive, row.keepAlive);
        EXPECT_EQ(each.Head.Chunked, row.chunked);
        EXPECT_EQ(each.Head.ContentLength.value_or(-1), row.length);
        EXPECT_FALSE(each.Head.WebSocketUpgrade);
    }
}

// 16 KiB of head at most, however it arrives: a head that has not ended by then is refused
// without waiting for the rest.
TEST(HttpHead, AHeadOver16KiBIsRefused) {
    const QByteArray start = "GET / HTTP/1.1\r\nX-Pad: ";
    QByteArray fits = start + QByteArray(HttpHead::MaxBytes - start.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(fits.size(), HttpHead::MaxBytes);
    EXPECT_EQ(HttpHead::Read(fits).Outcome, Result::Complete);

    const QByteArray over = start + QByteArray(HttpHead::MaxBytes, 'a');
    EXPECT_EQ(HttpHead::Read(over).Status, 431);
    EXPECT_EQ(HttpHead::Read(over + "\r\n\r\n").Status, 431);
    EXPECT_EQ(HttpHead::Read(QByteArray(HttpHead::MaxBytes, '\n')).Status, 400);
}

HttpRequestHead HeadOf(const char* bytes) { return HttpHead::Read(bytes).Head; }

// Takes the bytes in pieces of the given size; returns how many the body took.
qsizetype TakeInPieces(HttpBodyReader& body, const QByteArray& bytes, qsizetype piece) {
    qsizetype taken = 0;
    for (qsizetype at = 0; at < bytes.size() && body.Status() == HttpBodyReader::State::Reading;
         at += piece) {
        const QByteArrayView part =
            QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at));
        const qsizetype took = body.Take(part);
        taken += took;
        if (took < part.size()) break;
    }
    return taken;
}

TEST(HttpBody, TakesALengthOrChunksAndLeavesTheNextRequest) {
    using State = HttpBodyReader::State;
    struct Row {
        const char* head;
        QByteArray bytes;
        State state;
        qsizetype taken;  // -1: all but the "NEXT" at the end
    };
    const QByteArray over64(65 * 1024, 'x');
    const Row rows[] = {
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "helloNEXT", State::Done, -1},
        {"POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", "", State::TooLarge, 0},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "5\r\nhello\r\n3;ext=1\r\nabc\r\n0\r\n\r\nNEXT", State::Done, -1},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1\r\na\r\n0\r\nTrailer: x\r\n\r\nNEXT", State::Done, -1},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nhelloXX\r\n",
         State::Malformed, -2},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "zz\r\n", State::Malformed, -2},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "1ffffffff\r\n", State::TooLarge,
         -2},
        // 64 KiB in chunks is taken; one more byte announced is refused before it is read.
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "8000\r\n" + QByteArray(0x8000, 'x') + "\r\n8000\r\n" + QByteArray(0x8000, 'x') +
             "\r\n1\r\n" + "x",
         State::TooLarge, -2},
    };
    for (const Row& row : rows) {
        for (qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(1 << 20)}) {
            SCOPED_TRACE(std::string(row.head) + " in pieces of " + std::to_string(piece));
            HttpBodyReader body(HeadOf(row.head));
            const qsizetype taken = TakeInPieces(body, row.bytes, piece);
            EXPECT_EQ(body.Status(), row.state);
            if (row.taken == -1) {
                EXPECT_EQ(taken, row.bytes.size() - 4);
            } else if (row.taken >= 0) {
                EXPECT_EQ(taken, row.taken);
            }
            EXPECT_LE(body.BodyBytes(), HttpBodyReader::MaxBytes);
        }
    }
}

// A client's frame: masked with the given key unless told otherwise.
QByteArray ClientFrame(unsigned char first, const QByteArray& payload, bool masked = true) {
    QByteArray frame(1, static_cast<char>(first));
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        frame += static_cast<char>(maskBit | payload.size());
    } else {
        frame += static_cast<char>(maskBit | 126);
        char length[2];
        qToBigEndian(static_cast<quint16>(payload.size()), length);
        frame.append(length, 2);
    }
    if (!masked) return frame + payload;
    frame.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame += static_cast<char>(payload[i] ^ key[i % 4]);
    return frame;
}

TEST(WebSocketFrameReader, ReadsMaskedFramesAndClosesOnEveryBreachWithItsCode) {
    using Kind = WebSocketFrameReader::Event::Kind;
    struct Row {
        const char* what;
        QByteArray bytes;
        Kind last;
        int code;
    };
    const QByteArray close1000 = QByteArray("\x03\xe8", 2);
    const Row rows[] = {
        {"text", ClientFrame(0x81, "{\"type\":\"ping\"}"), Kind::Text, 0},
        {"fragments", ClientFrame(0x01, "ab") + ClientFrame(0x89, "p") + ClientFrame(0x80, "c"),
         Kind::Text, 0},
        {"ping", ClientFrame(0x89, "hi"), Kind::Ping, 0},
        {"pong", ClientFrame(0x8A, ""), Kind::Pong, 0},
        {"close", ClientFrame(0x88, close1000 + "bye"), Kind::Close, 1000},
        {"close without code", ClientFrame(0x88, ""), Kind::Close, 1005},
        {"unmasked", ClientFrame(0x81, "x", false), Kind::Fault, 1002},
        {"reserved bit", ClientFrame(0xC1, "x"), Kind::Fault, 1002},
        {"reserved opcode", ClientFrame(0x83, "x"), Kind::Fault, 1002},
        {"binary", ClientFrame(0x82, "x"), Kind::Fault, 1003},
        {"stray continuation", ClientFrame(0x80, "x"), Kind::Fault, 1002},
        {"text within text", ClientFrame(0x01, "a") + ClientFrame(0x81, "b"), Kind::Fault, 1002},
        {"fragmented ping", ClientFrame(0x09, "a"), Kind::Fault, 1002},
        {"long ping", ClientFrame(0x89, QByteArray(126, 'p')), Kind::Fault, 1002},
        {"half a close code", ClientFrame(0x88, "x"), Kind::Fault, 1002},
        {"bad UTF-8", ClientFrame(0x81, "\xc3\x28"), Kind::Fault, 1007},
        {"just fits", ClientFrame(0x81, QByteArray(200, 'x')), Kind::Text, 0},
        {"too long", ClientFrame(0x81, QByteArray(201, 'x')), Kind::Fault, 1009},
        {"too long in pieces",
         ClientFrame(0x01, QByteArray(100, 'x')) + ClientFrame(0x80, QByteArray(101, 'x')),
         Kind::Fault, 1009},
        {"long length for a short frame", QByteArray("\x81\xfe\x00\x05", 4) + "keyyhello",
         Kind::Fault, 1002},
    };
    for (const Row& row : rows) {
        for (qsizetype piece : {qsizetype(1), qsizetype(1000)}) {
            SCOPED_TRACE(std::string(row.what) + " in pieces of " + std::to_string(piece));
            WebSocketFrameReader reader(200);
            std::vector<WebSocketFrameReader::Event> events;
            for (qsizetype at = 0; at < row.bytes.size(); at += piece) {
                for (auto& event : reader.Feed(QByteArrayView(row.bytes).sliced(
                         at, std::min(piece, row.bytes.size() - at)))) {
                    events.push_back(event);
                }
            }
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().What, row.last);
            EXPECT_EQ(events.back().Code, row.code);
            EXPECT_EQ(reader.Ended(), row.last == Kind::Close || row.last == Kind::Fault);
        }
    }
    WebSocketFrameReader reader(200);
    const auto events =
        reader.Feed(ClientFrame(0x01, "ab") + ClientFrame(0x89, "p") + ClientFrame(0x80, "c"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].What, WebSocketFrameReader::Event::Kind::Ping);
    EXPECT_EQ(events[0].Data, "p");
    EXPECT_EQ(events[1].Data, "abc");
}

TEST(WebSocketFrames, AnswersTheHandshakeKeyAndFramesUnmasked) {
    // The example key and answer of the standard's text.
    EXPECT_EQ(WebSocketFrames::AcceptKey("dGhlIHNhbXBsZSBub25jZQ=="),
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_TRUE(WebSocketFrames::UsableClientKey("dGhlIHNhbXBsZSBub25jZQ=="));
    EXPECT_FALSE(WebSocketFrames::UsableClientKey("c2hvcnQ="));
    EXPECT_FALSE(WebSocketFrames::UsableClientKey("not base64 at all!!!!!!!"));

    EXPECT_EQ(WebSocketFrames::Text("hi"), QByteArray("\x81\x02hi", 4));
    const QByteArray medium = WebSocketFrames::Text(QByteArray(300, 'x'));
    EXPECT_EQ(medium.left(4), QByteArray("\x81\x7e\x01\x2c", 4));
    const QByteArray large = WebSocketFrames::Text(QByteArray(70000, 'x'));
    EXPECT_EQ(large.left(10), QByteArray("\x81\x7f\x00\x00\x00\x00\x00\x01\x11\x70", 10));
    EXPECT_EQ(WebSocketFrames::Close(1002, "x"), QByteArray("\x88\x03\x03\xea"
                                                            "x",
                                                            5));
}

TEST(HttpAnswer, CarriesItsLengthAndSaysWhetherTheConnectionStays) {
    const HttpAnswer answer = HttpAnswer::Text(404, "Nicht gefunden");
    const QByteArray kept = answer.Bytes(true);
    EXPECT_TRUE(kept.startsWith("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_TRUE(kept.contains("Content-Length: 15\r\n"));
    EXPECT_TRUE(kept.contains("Connection: keep-alive\r\n"));
    EXPECT_TRUE(kept.endsWith("\r\n\r\nNicht gefunden\n"));
    EXPECT_TRUE(answer.Bytes(false).contains("Connection: close\r\n"));
    EXPECT_TRUE(answer.Bytes(true, true).endsWith("\r\n\r\n"));
}

}  // namespace
