// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The web server on the loopback address with real sockets, and the clients the tests play:
// a WebSocket client, and a plain TCP client for what no well-behaved client sends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <vector>

#include "jsonsessionfixture.h"
#include "webthrottleserver.h"

namespace webserver_test {

inline const QString Token = "00112233445566778899aabbccddeeff";

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A WebSocket client that keeps what it was sent; a browser's when it names its origin.
struct Client {
    explicit Client(const QString& url, const QString& origin = {}) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { got.push_back(text); });
        socket.open(QUrl(url));
    }
    bool Open() {
        return WaitUntil([&] {
                   return socket.state() == QAbstractSocket::ConnectedState ||
                          socket.state() == QAbstractSocket::UnconnectedState;
               }) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
    bool Closed() {
        return WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    QWebSocket socket;
    std::vector<QString> got;
};

// A plain TCP client on the loopback address, for what no well-behaved client sends.
struct RawClient {
    explicit RawClient(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { got += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void Send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    bool Got(const QByteArray& text, int timeoutMs = 5000) {
        return WaitUntil([&] { return got.contains(text); }, timeoutMs);
    }
    bool ClosedWithin(int timeoutMs) {
        return WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                         timeoutMs);
    }
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // The status of the first answer; 0 before one came.
    int Status() const { return got.startsWith("HTTP/1.1 ") ? got.mid(9, 3).toInt() : 0; }

    QTcpSocket socket;
    QByteArray got;
};

inline const QByteArray Handshake =
    "Upgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";

class WebThrottleServerTest : public ::testing::Test, protected JsonWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(0, Token));
        // Port 0 asked for any free port: the one taken is what the server listens on.
        ASSERT_NE(server.Port(), 0);
    }
    QString Url(const QString& path, const QString& scheme = "http") const {
        return QString("%1://127.0.0.1:%2%3").arg(scheme).arg(server.Port()).arg(path);
    }
    // Status and body of a GET.
    std::pair<int, QByteArray> Get(const QString& path, const QByteArray& authorization = {}) {
        QNetworkRequest request{QUrl(Url(path))};
        if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        WaitUntil([&] { return reply->isFinished(); });
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll()};
    }

    struct Reply {
        int status = 0;
        QByteArray type;
        QByteArray body;
    };
    Reply GetReply(const QString& path) {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(Url(path)))));
        WaitUntil([&] { return reply->isFinished(); });
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    }
    QByteArray TokenQuery() const { return "token=" + Token.toUtf8(); }

    QNetworkAccessManager network;
    WebThrottleServer server{
        hub, [](int address) { return address == 7 ? QByteArray("\x89PNG fake") : QByteArray(); }};
};

}  // namespace webserver_test
