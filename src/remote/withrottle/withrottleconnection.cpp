// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottleconnection.h"

#include <QTcpSocket>

#include "withrottleserver.h"
#include "withrottlesession.h"

namespace {
// Read in pieces: a flood is handled a piece per turn of the event loop, so the desk and the
// other phones get their turns between.
constexpr qint64 ReadChunk = 16 * 1024;
}  // namespace

WiThrottleConnection::WiThrottleConnection(WiThrottleServer& server, QTcpSocket* socket)
    : QObject(&server), server_(server), socket_(socket) {
    socket_->setParent(this);
    session_ = std::make_unique<WiThrottleSession>(
        server.desk_,
        WiThrottleSession::Settings{server.settings_.Name, server.settings_.HeartbeatSeconds,
                                    server.WebPort()},
        [this](const std::string& line) { Write(line); }, server.Now());
    connect(socket_, &QTcpSocket::readyRead, this, &WiThrottleConnection::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, [this] { server_.Close(this); });
    session_->Greet();
}

WiThrottleConnection::~WiThrottleConnection() {
    if (session_) session_->Detach();
}

std::unique_ptr<WiThrottleSession> WiThrottleConnection::TakeSession() {
    if (session_) session_->Detach();
    return std::move(session_);
}

void WiThrottleConnection::CloseLater() {
    if (closing_) return;
    closing_ = true;
    QMetaObject::invokeMethod(this, [this] { server_.Close(this); }, Qt::QueuedConnection);
}

void WiThrottleConnection::CloseWith(const std::string& line) {
    Write(line);
    socket_->flush();
    CloseLater();
}

void WiThrottleConnection::OnReadyRead() {
    if (closing_ || !session_) return;
    const QByteArray bytes = socket_->read(ReadChunk);
    for (const std::string& line : reader_.Feed(std::string_view(bytes.constData(), bytes.size()))) {
        session_->OnLine(line, server_.Now());
        if (session_->QuitAsked()) break;
    }
    if (reader_.Overlong() || session_->QuitAsked()) {
        CloseLater();
        return;
    }
    server_.OnLinesHandled(this);
    // What is left is read at the next turn, after everything else that waits.
    if (socket_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &WiThrottleConnection::OnReadyRead, Qt::QueuedConnection);
    }
}

void WiThrottleConnection::Write(const std::string& line) {
    if (closing_) return;
    if (socket_->bytesToWrite() > WiThrottleServer::MaxBacklog) {
        // The phone does not read: it goes, before its backlog grows any further.
        CloseLater();
        return;
    }
    socket_->write(line.data(), static_cast<qint64>(line.size()));
    socket_->write("\n", 1);
}
