// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "httpconnection.h"
#include "webheartbeat.h"

class JsonHub;
class JsonSession;
class QTcpServer;
class QTimer;
class WebSocketConnection;

// The desk's web server: the browser throttle's page at "/", the loco pictures as PNG at
// "/roster/<address>/image", the JSON messages on a WebSocket at "/json/" and the readable
// ones as GET "/json/<type>". Every request and every WebSocket must show the token (query
// "token=" or "Authorization: Bearer") unless the operator lets clients in without it; a
// request without it is answered 403 on its head alone. A path outside these gets 404.
//
// It speaks HTTP/1.1 itself (the few routes above and the WebSocket handshake) so that every
// request is judged on its head before its body is read: no body over 64 KiB, no head over
// 16 KiB, at most 64 HTTP connections, heads complete within 10 s, idle connections closed
// after 30 s.
class WebThrottleServer : public QObject, private HttpConnection::Doors {
    Q_OBJECT
public:
    static constexpr int MaxSockets = 32;
    static constexpr int MaxHttpConnections = 64;
    // A larger message closes its socket: no message of the protocol comes near it.
    static constexpr qint64 MaxMessageBytes = 64 * 1024;
    // How often the clients are told that a dialog took or freed the desk.
    static constexpr int BusyCheckMs = 250;

    // The waits the server allows; tests shorten them.
    struct Times {
        HttpConnection::Times Http;
        // A WebSocket that sends nothing this long is closed as gone.
        int SilentSocketMs = WebHeartbeat::SilenceLimitMs;
    };

    // The PNG of a listed loco's picture; empty when it has none.
    using PictureSource = std::function<QByteArray(int address)>;

    WebThrottleServer(JsonHub& hub, PictureSource pictures, QObject* parent = nullptr);
    ~WebThrottleServer() override;

    // Listens on every address of this machine. False, with the reason in German, when the
    // port cannot be taken; the server then stays off.
    bool Start(quint16 port, const QString& token, QString* problem = nullptr);
    void Stop();
    bool Running() const { return listener_ != nullptr; }
    quint16 Port() const { return port_; }
    // A new token: every open WebSocket closes at once, and old links get 403 from now on.
    void SetToken(const QString& token);
    // Whether clients must show the token (the default). Requiring it again closes every
    // socket that came in without it.
    void SetRequireToken(bool required);
    bool RequiresToken() const { return requireToken_; }
    void SetTimes(Times times) { times_ = times; }

    int SocketCount() const { return static_cast<int>(sockets_.size()); }
    int HttpConnectionCount() const { return static_cast<int>(http_.size()); }
    // Bytes taken off HTTP connections so far (heads and bodies), open ones included.
    qint64 HttpBytesRead() const;

private:
    struct Socket {
        std::unique_ptr<JsonSession> Session;
        bool ShowedToken = false;
    };

    void TakeConnections();
    bool TokenShown(const HttpRequestHead& head) const;
    bool Granted(const HttpRequestHead& head) const;
    std::optional<HttpAnswer> Admit(const HttpRequestHead& head) override;
    HttpAnswer Answer(const HttpRequestHead& head) override;
    std::optional<HttpAnswer> Upgrade(const HttpRequestHead& head,
                                      HttpConnection& connection) override;
    void Ended(HttpConnection& connection) override;
    void Accept(WebSocketConnection* socket, bool showedToken);
    // A client's message goes to its session here, and only here.
    // The client fell silent: its locos stop (the socket closes meanwhile).
    void Dropped(WebSocketConnection* socket);
    // The socket has closed: its session goes.
    void Drop(WebSocketConnection* socket);
    void CloseSockets(bool onlyWithoutToken, const QByteArray& reason);

    JsonHub& hub_;
    PictureSource pictures_;
    std::unique_ptr<QTcpServer> listener_;
    quint16 port_ = 0;
    QString token_;
    bool requireToken_ = true;
    Times times_;
    std::set<HttpConnection*> http_;
    qint64 closedHttpBytes_ = 0;
    std::map<WebSocketConnection*, Socket> sockets_;
    QTimer* busyCheck_;
};
