// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

#include "websocketframes.h"

class QTcpSocket;
class QTimer;

// One WebSocket after its handshake: text messages in and out over the TCP socket it was
// handed. A client that breaks the protocol is closed with the code the fault calls for; one
// that sends nothing at all (no message, no ping) for the silence limit is closed as gone; one
// that lets answers pile up unread is dropped.
class WebSocketConnection : public QObject {
public:
    struct Handlers {
        std::function<void(const QByteArray& text)> Message;
        // The client said nothing for the silence limit: told once, as the socket starts to
        // close.
        std::function<void()> Silent;
        // Once, after the socket has closed.
        std::function<void()> Ended;
    };

    static constexpr qint64 MaxUnsentBytes = 1024 * 1024;

    // Takes the socket; early holds bytes that came behind the handshake.
    WebSocketConnection(QTcpSocket* socket, const QByteArray& early, qsizetype maxMessageBytes,
                        int silenceMs, QObject* parent = nullptr);
    void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Sends at once (a change is reported just before the desk's packet, whose pacing holds
    // the event loop meanwhile).
    void Send(const QByteArray& text);
    void Close(int code, const QByteArray& reason = {});
    void Abort();
    bool Open() const { return open_; }

private:
    void ReadSome();
    void Take(const QByteArray& bytes);
    void Closed();

    QTcpSocket* socket_;
    WebSocketFrameReader reader_;
    QTimer* silence_;
    Handlers handlers_;
    bool open_ = true;
    bool ended_ = false;
};
