// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <optional>

#include "httpanswer.h"
#include "httpbodyreader.h"
#include "httprequesthead.h"

class QTcpSocket;
class QTimer;

// One TCP connection while it speaks HTTP/1.1: reads each request's head within the size and
// time limits, asks the server whether the request may go on before any of its body is read,
// takes a small body off, and writes the server's answer. A refused request ends the
// connection without reading on; so do "Connection: close" and HTTP/1.0 after the answer. A
// connection that stays idle between requests is closed.
class HttpConnection : public QObject {
public:
    struct Times {
        // From the connection's start (or the first byte of a later request) to its empty line.
        int HeadMs = 10'000;
        // Between an answer and the first byte of the next request.
        int IdleMs = 30'000;
    };

    // What the server makes of a request; it outlives its connections.
    class Doors {
    public:
        virtual ~Doors() = default;
        // On the head alone: an answer refuses the request and ends the connection unread.
        virtual std::optional<HttpAnswer> Admit(const HttpRequestHead& head) = 0;
        // The answer to an admitted request, its body read past.
        virtual HttpAnswer Answer(const HttpRequestHead& head) = 0;
        // An admitted WebSocket handshake: an answer refuses it (and the connection ends);
        // nothing means the server took the socket over with TakeSocket().
        virtual std::optional<HttpAnswer> Upgrade(const HttpRequestHead& head,
                                                  HttpConnection& connection) = 0;
        // The connection has ended; the server may delete it.
        virtual void Ended(HttpConnection& connection) = 0;
    };

    HttpConnection(QTcpSocket* socket, Doors& doors, Times times, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Hands the socket on (for a WebSocket) with the bytes that came after the head; the
    // connection is done with it and ends.
    QTcpSocket* TakeSocket(QByteArray* early);
    // Bytes taken from the socket so far, heads and bodies.
    qint64 BytesRead() const { return bytesRead_; }

private:
    enum class Stage { Head, Body, Closing, Done };

    void ReadSome();
    // Works through what is buffered: heads, bodies, pipelined requests.
    void Process();
    void HeadRead(const HttpRequestHead& head);
    void Respond(const HttpRequestHead& head);
    // Answers and closes; nothing more is read.
    void Refuse(const HttpAnswer& answer);
    // Closes once the answers are out: sending ends at once, the socket a little later.
    void EndAfterAnswer();
    void WaitForRequest();
    void TimedOut();
    void Finish();

    QTcpSocket* socket_;
    Doors& doors_;
    Times times_;
    QTimer* deadline_;
    Stage stage_ = Stage::Head;
    // Waiting between requests, nothing of the next one read yet.
    bool idle_ = false;
    QByteArray buffer_;
    std::optional<HttpRequestHead> head_;
    std::optional<HttpBodyReader> body_;
    qint64 bytesRead_ = 0;
};
