// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class JsonHub;
class JsonSession;
class QHttpServer;
class QHttpServerRequest;
class QTimer;
class QWebSocket;

// The desk's web server: the browser throttle's page at "/", the loco pictures as PNG at
// "/roster/<address>/image" and the JSON messages on a WebSocket at "/json/". Every request
// and every WebSocket must show the token (query "token=" or "Authorization: Bearer"); without
// it the answer is 403 and nothing else. A path outside these gets 404. Built on Qt's HTTP
// server and WebSockets; it writes no HTTP of its own.
class WebThrottleServer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxSockets = 32;
    // A larger message closes its socket: no message of the protocol comes near it.
    static constexpr qint64 MaxMessageBytes = 64 * 1024;
    // A client that lets this much pile up unread is dropped rather than held in memory.
    static constexpr qint64 MaxUnsentBytes = 1024 * 1024;
    // How often the clients are told that a dialog took or freed the desk.
    static constexpr int BusyCheckMs = 250;

    // The PNG of a listed loco's picture; empty when it has none.
    using PictureSource = std::function<QByteArray(int address)>;

    WebThrottleServer(JsonHub& hub, PictureSource pictures, QObject* parent = nullptr);
    ~WebThrottleServer() override;

    // Listens on every address of this machine. False, with the reason in German, when the
    // port cannot be taken; the server then stays off.
    bool Start(quint16 port, const QString& token, QString* problem = nullptr);
    void Stop();
    bool Running() const { return http_ != nullptr; }
    quint16 Port() const { return port_; }
    // A new token: every open WebSocket closes at once, and old links get 403 from now on.
    void SetToken(const QString& token);
    int SocketCount() const { return static_cast<int>(sockets_.size()); }

private:
    bool Granted(const QHttpServerRequest& request) const;
    void AddRoutes();
    void TakeWebSockets();
    void Accept(QWebSocket* socket);
    void Drop(QWebSocket* socket);
    void CloseAll();

    JsonHub& hub_;
    PictureSource pictures_;
    std::unique_ptr<QHttpServer> http_;
    quint16 port_ = 0;
    QString token_;
    std::map<QWebSocket*, std::unique_ptr<JsonSession>> sockets_;
    QTimer* busyCheck_;
};
