// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// The WebSocket's wire format on the server's side: the handshake's answer key, the frames the
// server sends (never masked), and a reader of the frames a client sends that holds clients to
// the standard: every frame masked, no reserved bits or opcodes, control frames short and
// whole, continuation frames only within a message, text in valid UTF-8, and no message longer
// than the limit. Socket-free: bytes in, events out.
namespace WebSocketFrames {

// The close codes this server sends.
inline constexpr int NormalClosure = 1000;
inline constexpr int GoingAway = 1001;
inline constexpr int ProtocolError = 1002;
inline constexpr int UnsupportedData = 1003;
inline constexpr int InvalidText = 1007;
inline constexpr int PolicyViolation = 1008;
inline constexpr int MessageTooBig = 1009;

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
QByteArray AcceptKey(const QByteArray& clientKey);
// Whether a Sec-WebSocket-Key is what the standard asks: 16 bytes in base64.
bool UsableClientKey(const QByteArray& clientKey);

QByteArray Text(const QByteArray& utf8);
QByteArray Pong(const QByteArray& payload);
// A close frame with its code and a reason of at most 123 bytes.
QByteArray Close(int code, const QByteArray& reason = {});

}  // namespace WebSocketFrames

class WebSocketFrameReader {
public:
    struct Event {
        enum class Kind {
            Text,  // a whole text message: Data
            Ping,  // Data is the payload to send back
            Pong,
            Close,  // the client closes: Code (1005 when it gave none)
            Fault,  // the client broke the protocol: close with Code; Data says why
        };
        Kind What;
        QByteArray Data;
        int Code = 0;
    };

    explicit WebSocketFrameReader(qsizetype maxMessageBytes) : maxMessage_(maxMessageBytes) {}

    // Reads the bytes and returns what they held, in order. After a Close or a Fault nothing
    // more is read. Holds at most one frame's header and one message's payload meanwhile.
    std::vector<Event> Feed(QByteArrayView bytes);
    bool Ended() const { return ended_; }

private:
    // Reads one frame from the front of pending_; false when it is not all there yet.
    bool ReadFrame(std::vector<Event>& events);
    void Fail(std::vector<Event>& events, int code, const char* why);

    qsizetype maxMessage_;
    QByteArray pending_;
    // The text message being put together from its fragments.
    QByteArray message_;
    bool inMessage_ = false;
    bool ended_ = false;
};
