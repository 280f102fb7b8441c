// SPDX-License-Identifier: GPL-3.0-or-later
#include "websocketframes.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QtEndian>

namespace {

enum Opcode : unsigned char {
    Continuation = 0x0,
    TextFrame = 0x1,
    BinaryFrame = 0x2,
    CloseFrame = 0x8,
    PingFrame = 0x9,
    PongFrame = 0xA,
};

constexpr int MaxControlPayload = 125;
constexpr int NoCodeGiven = 1005;

QByteArray Frame(Opcode opcode, QByteArrayView payload) {
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    frame += static_cast<char>(0x80 | opcode);  // always one whole frame
    const auto size = static_cast<quint64>(payload.size());
    if (size < 126) {
        frame += static_cast<char>(size);
    } else if (size <= 0xFFFF) {
        frame += static_cast<char>(126);
        char length[2];
        qToBigEndian(static_cast<quint16>(size), length);
        frame.append(length, 2);
    } else {
        frame += static_cast<char>(127);
        char length[8];
        qToBigEndian(size, length);
        frame.append(length, 8);
    }
    frame += payload;
    return frame;
}

bool ValidUtf8(const QByteArray& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(text);
    return !decoder.hasError();
}

}  // namespace

namespace WebSocketFrames {

QByteArray AcceptKey(const QByteArray& clientKey) {
    // The fixed suffix the standard gives for this answer.
    static const QByteArray suffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    return QCryptographicHash::hash(clientKey + suffix, QCryptographicHash::Sha1).toBase64();
}

bool UsableClientKey(const QByteArray& clientKey) {
    const auto decoded =
        QByteArray::fromBase64Encoding(clientKey, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 16;
}

QByteArray Text(const QByteArray& utf8) { return Frame(TextFrame, utf8); }

QByteArray Pong(const QByteArray& payload) {
    return Frame(PongFrame, payload.left(MaxControlPayload));
}

QByteArray Close(int code, const QByteArray& reason) {
    QByteArray payload(2, '\0');
    qToBigEndian(static_cast<quint16>(code), payload.data());
    payload += reason.left(MaxControlPayload - 2);
    return Frame(CloseFrame, payload);
}

}  // namespace WebSocketFrames

void WebSocketFrameReader::Fail(std::vector<Event>& events, int code, const char* why) {
    events.push_back({Event::Kind::Fault, why, code});
    ended_ = true;
    pending_.clear();
    message_.clear();
}

std::vector<WebSocketFrameReader::Event> WebSocketFrameReader::Feed(QByteArrayView bytes) {
    std::vector<Event> events;
    if (ended_) return events;
    pending_ += bytes;
    while (!ended_ && ReadFrame(events)) {
    }
    return events;
}

bool WebSocketFrameReader::ReadFrame(std::vector<Event>& events) {
    using namespace WebSocketFrames;
    if (pending_.size() < 2) return false;
    const auto first = static_cast<unsigned char>(pending_[0]);
    const auto second = static_cast<unsigned char>(pending_[1]);
    const bool final = (first & 0x80) != 0;
    const auto opcode = static_cast<Opcode>(first & 0x0F);
    const bool control = (opcode & 0x8) != 0;

    // What the first two bytes tell is judged before any more is waited for.
    if ((first & 0x70) != 0) return Fail(events, ProtocolError, "reserved bits set"), false;
    if ((second & 0x80) == 0) return Fail(events, ProtocolError, "frame not masked"), false;
    const bool known = opcode == Continuation || opcode == TextFrame || opcode == BinaryFrame ||
                       opcode == CloseFrame || opcode == PingFrame || opcode == PongFrame;
    if (!known) return Fail(events, ProtocolError, "reserved opcode"), false;
    quint64 length = second & 0x7F;
    if (control && (!final || length > MaxControlPayload)) {
        return Fail(events, ProtocolError, "control frame fragmented or too long"), false;
    }
    if (opcode == BinaryFrame) return Fail(events, UnsupportedData, "binary message"), false;
    if (opcode == Continuation && !inMessage_) {
        return Fail(events, ProtocolError, "continuation outside a message"), false;
    }
    if (opcode == TextFrame && inMessage_) {
        return Fail(events, ProtocolError, "new message within a message"), false;
    }

    qsizetype headerSize = 2;
    if (length == 126) {
        if (pending_.size() < 4) return false;
        length = qFromBigEndian<quint16>(pending_.constData() + 2);
        headerSize = 4;
        if (length < 126)
            return Fail(events, ProtocolError, "length not in its shortest form"), false;
    } else if (length == 127) {
        if (pending_.size() < 10) return false;
        length = qFromBigEndian<quint64>(pending_.constData() + 2);
        headerSize = 10;
        if ((length >> 63) != 0 || length <= 0xFFFF) {
            return Fail(events, ProtocolError, "length not in its shortest form"), false;
        }
    }
    if (!control &&
        length + static_cast<quint64>(message_.size()) > static_cast<quint64>(maxMessage_)) {
        return Fail(events, MessageTooBig, "message too long"), false;
    }
    const qsizetype size = headerSize + 4 + static_cast<qsizetype>(length);
    if (pending_.size() < size) return false;

    const char* mask = pending_.constData() + headerSize;
    QByteArray payload = pending_.mid(headerSize + 4, static_cast<qsizetype>(length));
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    pending_.remove(0, size);

    switch (opcode) {
        case PingFrame:
            events.push_back({Event::Kind::Ping, payload, 0});
            break;
        case PongFrame:
            events.push_back({Event::Kind::Pong, {}, 0});
            break;
        case CloseFrame: {
            if (payload.size() == 1)
                return Fail(events, ProtocolError, "close code cut short"), false;
            const int code =
                payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : NoCodeGiven;
            events.push_back({Event::Kind::Close, {}, code});
            ended_ = true;
            pending_.clear();
            break;
        }
        default:
            message_ += payload;
            inMessage_ = !final;
            if (final) {
                if (!ValidUtf8(message_)) return Fail(events, InvalidText, "text not UTF-8"), false;
                events.push_back({Event::Kind::Text, std::exchange(message_, {}), 0});
            }
            break;
    }
    return true;
}
