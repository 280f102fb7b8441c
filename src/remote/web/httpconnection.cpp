// SPDX-License-Identifier: GPL-3.0-or-later
#include "httpconnection.h"

#include <QTcpSocket>
#include <QTimer>

#include "tcplinger.h"

namespace {

// How much the socket holds for us at most: the rest waits in the system, and a client that
// streams a refused body gets no further than that.
constexpr qint64 SocketBufferBytes = HttpHead::MaxBytes;
// Answers a client lets pile up unread before it is dropped.
constexpr qint64 MaxUnsentBytes = 1024 * 1024;

}  // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, Doors& doors, Times times, QObject* parent)
    : QObject(parent), socket_(socket), doors_(doors), times_(times), deadline_(new QTimer(this)) {
    socket_->setParent(this);
    socket_->setReadBufferSize(SocketBufferBytes);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &HttpConnection::TimedOut);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::ReadSome);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::Finish);
    // The first request's head must be complete within the head time from the start.
    deadline_->start(times_.HeadMs);
    if (socket_->bytesAvailable() > 0) ReadSome();
}

HttpConnection::~HttpConnection() = default;

QTcpSocket* HttpConnection::TakeSocket(QByteArray* early) {
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket->setReadBufferSize(0);
    if (early != nullptr) *early = std::exchange(buffer_, {});
    deadline_->stop();
    stage_ = Stage::Done;
    return socket;
}

void HttpConnection::ReadSome() {
    if (socket_ == nullptr) return;
    while ((stage_ == Stage::Head || stage_ == Stage::Body) && socket_ != nullptr &&
           socket_->bytesAvailable() > 0) {
        // A head is read only up to its limit; a body in pieces of the socket's buffer.
        const qint64 room =
            stage_ == Stage::Head ? HttpHead::MaxBytes - buffer_.size() : SocketBufferBytes;
        if (room <= 0) break;
        const QByteArray bytes = socket_->read(room);
        if (bytes.isEmpty()) break;
        bytesRead_ += bytes.size();
        if (idle_) {
            // The first byte of the next request: its head has the head time.
            idle_ = false;
            deadline_->start(times_.HeadMs);
        }
        buffer_ += bytes;
        Process();
    }
}

void HttpConnection::Process() {
    while (socket_ != nullptr) {
        if (stage_ == Stage::Head) {
            if (buffer_.isEmpty()) return;
            const HttpHeadRead read = HttpHead::Read(buffer_);
            if (read.Outcome == HttpHeadRead::Result::Incomplete) return;
            if (read.Outcome == HttpHeadRead::Result::Refused) {
                return Refuse(HttpAnswer::Text(read.Status, read.Status == 431
                                                                ? "Anfragekopf zu groß"
                                                                : "Fehlerhafte Anfrage"));
            }
            buffer_.remove(0, read.HeadBytes);
            HeadRead(read.Head);
        } else if (stage_ == Stage::Body) {
            const qsizetype taken = body_->Take(buffer_);
            buffer_.remove(0, taken);
            switch (body_->Status()) {
                case HttpBodyReader::State::Reading:
                    return;
                case HttpBodyReader::State::TooLarge:
                    return Refuse(HttpAnswer::Text(413, "Anfrage zu groß (höchstens 64 KiB)"));
                case HttpBodyReader::State::Malformed:
                    return Refuse(HttpAnswer::Text(400, "Fehlerhafte Anfrage"));
                case HttpBodyReader::State::Done:
                    Respond(*head_);
                    break;
            }
        } else {
            return;
        }
    }
}

void HttpConnection::HeadRead(const HttpRequestHead& head) {
    if (std::optional<HttpAnswer> refusal = doors_.Admit(head)) return Refuse(*refusal);
    head_ = head;
    body_.emplace(head);
    if (body_->Status() == HttpBodyReader::State::TooLarge) {
        return Refuse(HttpAnswer::Text(413, "Anfrage zu groß (höchstens 64 KiB)"));
    }
    // A client that waits for leave before it sends its body gets it only now, once the head
    // was admitted and the announced size fits; otherwise it would wait a while for nothing.
    if (head.HasBody() && head.MinorVersion >= 1 &&
        head.Value("expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
        socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // The body has the rest of the head time.
    stage_ = Stage::Body;
}

void HttpConnection::Respond(const HttpRequestHead& head) {
    if (head.WebSocketUpgrade) {
        std::optional<HttpAnswer> refusal = doors_.Upgrade(head, *this);
        if (refusal) return Refuse(*refusal);
        // The server took the socket over.
        head_.reset();
        return doors_.Ended(*this);
    }
    const HttpAnswer answer = doors_.Answer(head);
    socket_->write(answer.Bytes(head.KeepAlive, head.Method == "HEAD"));
    head_.reset();
    body_.reset();
    if (socket_->bytesToWrite() > MaxUnsentBytes) {
        // A client that asks on and never reads: let it go rather than hold its answers.
        stage_ = Stage::Closing;
        socket_->abort();
        return;
    }
    if (!head.KeepAlive) return EndAfterAnswer();
    WaitForRequest();
}

void HttpConnection::WaitForRequest() {
    stage_ = Stage::Head;
    // A request already buffered behind the last one has its head time; else the idle time.
    idle_ = buffer_.isEmpty();
    deadline_->start(idle_ ? times_.IdleMs : times_.HeadMs);
}

void HttpConnection::Refuse(const HttpAnswer& answer) {
    buffer_.clear();
    socket_->write(answer.Bytes(false));
    EndAfterAnswer();
}

void HttpConnection::EndAfterAnswer() {
    stage_ = Stage::Closing;
    deadline_->stop();
    CloseAfterSending(*socket_);
}

void HttpConnection::TimedOut() {
    if (socket_ == nullptr || stage_ == Stage::Closing || stage_ == Stage::Done) return;
    if (idle_) return EndAfterAnswer();
    Refuse(HttpAnswer::Text(408, "Anfrage nicht rechtzeitig vollständig"));
}

void HttpConnection::Finish() {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    deadline_->stop();
    doors_.Ended(*this);
}
