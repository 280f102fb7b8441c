// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottleconnection.h"

#include <QTcpSocket>
#include <QTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include "withrottleinput.h"
#include "withrottleserver.h"
#include "withrottlesession.h"

namespace {
// Read in pieces: a flood is read a piece per turn of the event loop, so the desk and the
// other phones get their turns between.
constexpr qint64 ReadChunk = 8 * 1024;
// Lines read ahead of the desk: with this many waiting the socket is left unread until the
// desk has caught up, so TCP holds the phone back and memory stays bounded.
constexpr std::size_t MaxWaiting = 2048;
// What the socket takes from the system ahead of the reads: a full buffer stops it taking more.
constexpr qint64 SocketBuffer = 64 * 1024;
// The window thread's time for one phone's lines in one turn of the event loop.
constexpr std::chrono::microseconds TurnBudget{1000};
}  // namespace

WiThrottleConnection::WiThrottleConnection(WiThrottleServer& server, QTcpSocket* socket)
    : QObject(&server), server_(server), socket_(socket) {
    socket_->setParent(this);
    socket_->setReadBufferSize(SocketBuffer);
    // The next turn comes after everything else that waits, timers and input included: a
    // queued call would be taken in the same pass as the calls it queued.
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    connect(&nextTurn_, &QTimer::timeout, this, &WiThrottleConnection::OnReadyRead);
    session_ = std::make_unique<WiThrottleSession>(
        server.desk_,
        WiThrottleSession::Settings{server.settings_.Name, server.settings_.HeartbeatSeconds,
                                    server.WebPort()},
        [this](const std::string& line) { Write(line); }, server.Now());
    connect(socket_, &QTcpSocket::readyRead, this, &WiThrottleConnection::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &WiThrottleConnection::OnDisconnected);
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
    if (waiting_.Size() < MaxWaiting) ReadLines(ReadChunk);
    CarryOut(TurnBudget);
    if (closing_) return;
    if (session_->QuitAsked() || (reader_.Overlong() && waiting_.Empty())) {
        CloseLater();
        return;
    }
    server_.OnLinesHandled(this);
    // What is left is read and carried out at the next turn, after everything else that waits.
    if ((socket_->bytesAvailable() > 0 && !reader_.Overlong()) || !waiting_.Empty()) {
        QueueTurn();
    }
}

void WiThrottleConnection::OnDisconnected() {
    // What the phone sent before it went is carried out first: its last lines may be stops.
    if (!closing_ && session_) {
        ReadLines(socket_->bytesAvailable());
        CarryOut(std::chrono::microseconds::max());
    }
    server_.Close(this);
}

void WiThrottleConnection::ReadLines(qint64 most) {
    if (reader_.Overlong() || most <= 0) return;
    const QByteArray bytes = socket_->read(most);
    for (std::string& line : reader_.Feed(std::string_view(bytes.constData(), bytes.size()))) {
        waiting_.Put(WiThrottleInputOf(std::move(line)));
    }
}

void WiThrottleConnection::CarryOut(std::chrono::microseconds budget) {
    waiting_.CarryOut(budget, [this](InputCoalescer::Input& input) {
        session_->OnLine(input.text, server_.Now());
        return !session_->QuitAsked();
    });
}

void WiThrottleConnection::QueueTurn() {
    if (!nextTurn_.isActive()) nextTurn_.start();
}

qint64 WiThrottleConnection::Unsent() const {
    // The system's own send queue counts too: lines carried out a few at a time go out between
    // turns and would otherwise pile up there, unseen, for a phone that never reads.
    int queued = 0;
    if (::ioctl(static_cast<int>(socket_->socketDescriptor()), SIOCOUTQ, &queued) != 0) queued = 0;
    return socket_->bytesToWrite() + queued;
}

void WiThrottleConnection::Write(const std::string& line) {
    // Gone phones hear nothing: their last lines are carried out after the socket closed.
    if (closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    if (Unsent() > WiThrottleServer::MaxBacklog) {
        // The phone does not read: it goes, before its backlog grows any further.
        CloseLater();
        return;
    }
    socket_->write(line.data(), static_cast<qint64>(line.size()));
    socket_->write("\n", 1);
}
