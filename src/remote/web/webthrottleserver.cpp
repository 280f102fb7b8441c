// SPDX-License-Identifier: GPL-3.0-or-later
#include "webthrottleserver.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QHttpServerRouterRule>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include "jsonhub.h"
#include "jsonreplies.h"
#include "jsonsession.h"
#include "webaccess.h"
#include "websocketinbox.h"

// The page's files live in this static library; the linker keeps them only when called for.
// Outside any namespace, as the registration function is declared where this is written.
static void RegisterPageResources() { Q_INIT_RESOURCE(webpage); }

namespace {

using Status = QHttpServerResponder::StatusCode;
using Check = std::function<bool(const QHttpServerRequest&)>;

// A route that only matches a request that passes the check. A request no route takes goes
// to the missing handler, which answers 403 or 404; for a WebSocket that is also what keeps
// the upgrade from happening, since Qt's server only upgrades a request a route took.
class GrantedRule : public QHttpServerRouterRule {
public:
    GrantedRule(Check check, const QString& pattern, RouterHandler handler)
        : QHttpServerRouterRule(pattern, std::move(handler)), check_(std::move(check)) {}
    GrantedRule(Check check, const QString& pattern, QHttpServerRequest::Methods methods,
                RouterHandler handler)
        : QHttpServerRouterRule(pattern, methods, std::move(handler)), check_(std::move(check)) {}

protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch* match) const override {
        return check_(request) && QHttpServerRouterRule::matches(request, match);
    }

private:
    Check check_;
};

constexpr auto ReadMethods = QHttpServerRequest::Method::Get | QHttpServerRequest::Method::Head;
const QString JsonPath = QStringLiteral("/json/");

// Every answer: never cached (the page holds the token), no guessing of types, no referrer
// that would carry the token to another site, and nothing loaded from elsewhere.
QHttpServerResponse Answer(const QByteArray& type, const QByteArray& body, Status status) {
    QHttpServerResponse response(type, body, status);
    response.setHeader("Cache-Control", "no-store");
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Content-Security-Policy",
                       "default-src 'self'; connect-src 'self'; img-src 'self'; "
                       "frame-ancestors 'none'");
    return response;
}

QHttpServerResponse TextAnswer(const char* text, Status status) {
    return Answer("text/plain; charset=utf-8", QByteArray(text) + "\n", status);
}

QByteArray PageFile(const QString& name) {
    QFile file(":/web/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The token a request shows: in the query, or as a bearer token.
QString TokenShown(const QUrl& url, const QByteArray& authorization) {
    const QString inQuery = QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded);
    if (!inQuery.isEmpty()) return inQuery;
    static const QByteArray bearer = "Bearer ";
    if (authorization.startsWith(bearer)) {
        return QString::fromUtf8(authorization.mid(bearer.size()).trimmed());
    }
    return {};
}

bool IsUpgrade(const QHttpServerRequest& request) {
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

}  // namespace

WebThrottleServer::WebThrottleServer(JsonHub& hub, PictureSource pictures, QObject* parent)
    : QObject(parent), hub_(hub), pictures_(std::move(pictures)), busyCheck_(new QTimer(this)) {
    RegisterPageResources();
    busyCheck_->setInterval(BusyCheckMs);
    connect(busyCheck_, &QTimer::timeout, this, [this] { hub_.CatchUp(); });
}

WebThrottleServer::~WebThrottleServer() { Stop(); }

bool WebThrottleServer::Start(quint16 port, const QString& token, QString* problem) {
    Stop();
    token_ = token;
    http_ = std::make_unique<QHttpServer>();
    AddRoutes();
    port_ = http_->listen(QHostAddress::Any, port);
    if (port_ == 0) {
        http_.reset();
        if (problem != nullptr) {
            *problem = QString("Der Browser-Regler kann Port %1 nicht belegen (schon belegt oder "
                               "nicht erlaubt). Das Pult läuft ohne ihn weiter.")
                           .arg(port);
        }
        return false;
    }
    connect(http_.get(), &QHttpServer::newWebSocketConnection, this,
            &WebThrottleServer::TakeWebSockets);
    return true;
}

void WebThrottleServer::Stop() {
    for (auto& [socket, session] : sockets_) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    sockets_.clear();
    busyCheck_->stop();
    http_.reset();
    port_ = 0;
}

void WebThrottleServer::SetToken(const QString& token) {
    token_ = token;
    CloseAll();
}

bool WebThrottleServer::Granted(const QHttpServerRequest& request) const {
    const QString shown = TokenShown(request.url(), request.value("authorization"));
    return WebAccess::TokenMatches(token_.toStdString(), shown.toStdString());
}

void WebThrottleServer::AddRoutes() {
    const Check granted = [this](const QHttpServerRequest& request) { return Granted(request); };

    http_->route<GrantedRule>(granted, "/", ReadMethods, [this] {
        QByteArray page = PageFile("index.html");
        // The page's own links carry the token on; it holds only URL-safe characters.
        page.replace("{{TOKEN}}", token_.toUtf8());
        return Answer("text/html; charset=utf-8", page, Status::Ok);
    });
    http_->route<GrantedRule>(granted, "/throttle.js", ReadMethods, [] {
        return Answer("text/javascript; charset=utf-8", PageFile("throttle.js"), Status::Ok);
    });
    http_->route<GrantedRule>(granted, "/throttle.css", ReadMethods, [] {
        return Answer("text/css; charset=utf-8", PageFile("throttle.css"), Status::Ok);
    });
    http_->route<GrantedRule>(granted, "/roster/<arg>/image", ReadMethods, [this](int address) {
        const QByteArray png = pictures_ ? pictures_(address) : QByteArray();
        if (png.isEmpty()) return TextAnswer("Kein Bild", Status::NotFound);
        return Answer("image/png", png, Status::Ok);
    });

    // The WebSocket: a request this route takes is upgraded by the server once the route
    // returns, so the route itself answers only requests that are not an upgrade. A full
    // house is refused before the upgrade, by not matching.
    const Check room = [this](const QHttpServerRequest& request) {
        return Granted(request) && SocketCount() < MaxSockets;
    };
    http_->route<GrantedRule>(
        room, JsonPath, QHttpServerRequest::Method::Get,
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (IsUpgrade(request)) return;
            responder.write("Hier spricht nur ein WebSocket.\n", "text/plain; charset=utf-8",
                            Status::BadRequest);
        });

    http_->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            QHttpServerResponse answer =
                !Granted(request)                      ? TextAnswer("Zugang verweigert", Status::Forbidden)
                : request.url().path() == JsonPath && IsUpgrade(request)
                    ? TextAnswer("Zu viele Verbindungen", Status::ServiceUnavailable)
                    : TextAnswer("Nicht gefunden", Status::NotFound);
            answer.write(std::move(responder));
        });
}

void WebThrottleServer::TakeWebSockets() {
    while (http_ != nullptr && http_->hasPendingWebSocketConnections()) {
        Accept(http_->nextPendingWebSocketConnection().release());
    }
}

void WebThrottleServer::Accept(QWebSocket* socket) {
    socket->setParent(this);
    const QString shown =
        TokenShown(socket->requestUrl(), socket->request().rawHeader("Authorization"));
    // The route checked both already; a socket that slipped past (a token changed during the
    // handshake, several handshakes at once at the limit) is closed before it hears anything.
    if (!WebAccess::TokenMatches(token_.toStdString(), shown.toStdString()) ||
        SocketCount() >= MaxSockets) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "Zugang verweigert");
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);

    auto session = std::make_unique<JsonSession>(hub_, [this, socket](const QByteArray& message) {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        if (socket->bytesToWrite() > MaxUnsentBytes) {
            // A client that never reads: let it go rather than hold its backlog.
            socket->abort();
            return;
        }
        socket->sendTextMessage(QString::fromUtf8(message));
        // Out now, not when the event loop next comes round: a change is reported just before
        // the desk sends its packet, and the packet's pacing holds the loop meanwhile.
        socket->flush();
    });
    JsonSession* raw = session.get();
    sockets_.emplace(socket, std::move(session));

    // Messages wait in the socket's inbox and are carried out a little each turn of the event
    // loop, a newer speed replacing one not yet carried out; the socket reads a piece a turn.
    // A frame must fit whole, or it is never taken from the buffer.
    socket->setReadBufferSize(MaxMessageBytes + 16);
    auto* inbox = new WebSocketInbox(
        [this, socket, raw](const QByteArray& text) {
            if (!sockets_.contains(socket)) return false;
            if (raw->Handle(text)) return true;
            socket->close(QWebSocketProtocol::CloseCodeNormal);
            return false;
        },
        [socket](const QString& reason) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        },
        socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [inbox](const QString& text) { inbox->Put(text); });
    // What a client sent before it went is carried out (its last messages may be stops); a
    // server that stops disconnects this first.
    connect(socket, &QWebSocket::disconnected, this, [inbox] { inbox->Finish(); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [socket] {
        socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                      "Nur Textnachrichten (JSON)");
    });
    // Dropped after the event that closed it has run its course: a session may be in the
    // middle of a send when its socket goes.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        QMetaObject::invokeMethod(this, [this, socket] { Drop(socket); }, Qt::QueuedConnection);
    });
    busyCheck_->start();
    raw->Greet();
}

void WebThrottleServer::Drop(QWebSocket* socket) {
    if (sockets_.erase(socket) == 0) return;
    socket->deleteLater();
    if (sockets_.empty()) busyCheck_->stop();
}

void WebThrottleServer::CloseAll() {
    for (auto& [socket, session] : sockets_) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "Neuer Schlüssel");
    }
}
