// SPDX-License-Identifier: GPL-3.0-or-later
#include "websocketconnection.h"

#include <QTcpSocket>
#include <QTimer>

#include "tcplinger.h"

namespace {

// Read in pieces no larger than a message may be.
constexpr qint64 ReadPieceBytes = 64 * 1024;

}  // namespace

WebSocketConnection::WebSocketConnection(QTcpSocket* socket, const QByteArray& early,
                                         qsizetype maxMessageBytes, int silenceMs, QObject* parent)
    : QObject(parent), socket_(socket), reader_(maxMessageBytes), silence_(new QTimer(this)) {
    socket_->setParent(this);
    // Unread bytes wait in the system, not in this process.
    socket_->setReadBufferSize(ReadPieceBytes);
    silence_->setSingleShot(true);
    silence_->setInterval(silenceMs);
    connect(silence_, &QTimer::timeout, this, [this] {
        Close(WebSocketFrames::GoingAway, "Nichts gehört");
        if (handlers_.Silent) handlers_.Silent();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &WebSocketConnection::ReadSome);
    // Told after the event that closed it has run its course: a session may be in the middle
    // of a send when its socket goes.
    connect(socket_, &QTcpSocket::disconnected, this, &WebSocketConnection::Closed,
            Qt::QueuedConnection);
    silence_->start();
    if (!early.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, early] { Take(early); }, Qt::QueuedConnection);
    }
    if (socket_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &WebSocketConnection::ReadSome, Qt::QueuedConnection);
    }
}

void WebSocketConnection::Send(const QByteArray& text) {
    if (!open_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    if (socket_->bytesToWrite() > MaxUnsentBytes) {
        // A client that never reads: let it go rather than hold its backlog.
        Abort();
        return;
    }
    socket_->write(WebSocketFrames::Text(text));
    socket_->flush();
}

void WebSocketConnection::Close(int code, const QByteArray& reason) {
    if (!open_) return;
    open_ = false;
    silence_->stop();
    socket_->write(WebSocketFrames::Close(code, reason));
    CloseAfterSending(*socket_);
}

void WebSocketConnection::Abort() {
    open_ = false;
    silence_->stop();
    socket_->abort();
}

void WebSocketConnection::ReadSome() {
    while (open_ && socket_->bytesAvailable() > 0) Take(socket_->read(ReadPieceBytes));
}

void WebSocketConnection::Take(const QByteArray& bytes) {
    if (!open_ || bytes.isEmpty()) return;
    // Anything at all from the client shows it is still there.
    silence_->start();
    for (const WebSocketFrameReader::Event& event : reader_.Feed(bytes)) {
        using Kind = WebSocketFrameReader::Event::Kind;
        switch (event.What) {
            case Kind::Text:
                if (open_ && handlers_.Message) handlers_.Message(event.Data);
                break;
            case Kind::Ping:
                if (open_) socket_->write(WebSocketFrames::Pong(event.Data));
                break;
            case Kind::Pong:
                break;
            case Kind::Close:
                // Answered with the same code, as the standard asks; then the line closes.
                Close(event.Code == 1005 ? WebSocketFrames::NormalClosure : event.Code);
                break;
            case Kind::Fault:
                Close(event.Code, event.Data);
                break;
        }
    }
}

void WebSocketConnection::Closed() {
    if (ended_) return;
    ended_ = true;
    open_ = false;
    silence_->stop();
    if (handlers_.Ended) handlers_.Ended();
}
