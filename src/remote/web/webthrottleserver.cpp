// SPDX-License-Identifier: GPL-3.0-or-later
#include "webthrottleserver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "jsonhub.h"
#include "jsonsession.h"
#include "webaccess.h"
#include "webjsonget.h"
#include "websocketconnection.h"
#include "websocketinbox.h"

// The page's files live in this static library; the linker keeps them only when called for.
// Outside any namespace, as the registration function is declared where this is written.
static void RegisterPageResources() { Q_INIT_RESOURCE(webpage); }

namespace {

const QByteArray JsonPath = "/json/";

QByteArray PageFile(const QString& name) {
    QFile file(":/web/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HttpAnswer FileAnswer(const QByteArray& type, const QString& name) {
    return {200, type, PageFile(name), {}};
}

// Whether a browser's WebSocket comes from a page of this server: its Origin names the host
// and port the request went to. Browsers always send an Origin; scripts send none and are
// judged by the token alone.
bool SameOrigin(const HttpRequestHead& head) {
    if (!head.Has("origin")) return true;
    const QUrl origin(QString::fromLatin1(head.Value("origin")));
    const QUrl host("http://" + QString::fromLatin1(head.Value("host")));
    const bool web = origin.scheme() == "http" || origin.scheme() == "https";
    return web && origin.isValid() && host.isValid() && !origin.host().isEmpty() &&
           origin.host().compare(host.host(), Qt::CaseInsensitive) == 0 &&
           origin.port(origin.scheme() == "https" ? 443 : 80) == host.port(80);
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
    listener_ = std::make_unique<QTcpServer>();
    if (!listener_->listen(QHostAddress::Any, port)) {
        listener_.reset();
        if (problem != nullptr) {
            *problem = QString(
                           "Der Browser-Regler kann Port %1 nicht belegen (schon belegt oder "
                           "nicht erlaubt). Das Pult läuft ohne ihn weiter.")
                           .arg(port);
        }
        return false;
    }
    port_ = listener_->serverPort();
    connect(listener_.get(), &QTcpServer::newConnection, this, &WebThrottleServer::TakeConnections);
    return true;
}

void WebThrottleServer::Stop() {
    for (auto& [socket, entry] : sockets_) {
        socket->SetHandlers({});
        socket->Abort();
        socket->deleteLater();
    }
    sockets_.clear();
    for (HttpConnection* connection : std::exchange(http_, {})) delete connection;
    busyCheck_->stop();
    listener_.reset();
    port_ = 0;
}

void WebThrottleServer::SetToken(const QString& token) {
    token_ = token;
    CloseSockets(false, "Neuer Schlüssel");
}

void WebThrottleServer::SetRequireToken(bool required) {
    requireToken_ = required;
    if (required) CloseSockets(true, "Schlüssel verlangt");
}

qint64 WebThrottleServer::HttpBytesRead() const {
    qint64 bytes = closedHttpBytes_;
    for (const HttpConnection* connection : http_) bytes += connection->BytesRead();
    return bytes;
}

void WebThrottleServer::TakeConnections() {
    while (listener_ != nullptr && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        if (static_cast<int>(http_.size()) >= MaxHttpConnections) {
            // A full house: said once, and the connection goes without a byte read.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(times_.Http.HeadMs, socket, [socket] { socket->abort(); });
            socket->write(HttpAnswer::Text(503, "Zu viele Verbindungen").Bytes(false));
            socket->disconnectFromHost();
            continue;
        }
        http_.insert(new HttpConnection(socket, *this, times_.Http, this));
    }
}

bool WebThrottleServer::TokenShown(const HttpRequestHead& head) const {
    const QUrlQuery query(QString::fromUtf8(head.Query()));
    QString shown = query.queryItemValue("token", QUrl::FullyDecoded);
    static const QByteArray bearer = "Bearer ";
    const QByteArray authorization = head.Value("authorization");
    if (shown.isEmpty() && authorization.startsWith(bearer)) {
        shown = QString::fromUtf8(authorization.mid(bearer.size()).trimmed());
    }
    return WebAccess::TokenMatches(token_.toStdString(), shown.toStdString());
}

bool WebThrottleServer::Granted(const HttpRequestHead& head) const {
    return !requireToken_ || TokenShown(head);
}

std::optional<HttpAnswer> WebThrottleServer::Admit(const HttpRequestHead& head) {
    if (!Granted(head)) return HttpAnswer::Text(403, "Zugang verweigert");
    if (head.WebSocketUpgrade && !SameOrigin(head)) {
        return HttpAnswer::Text(403, "Zugang verweigert: Seite eines anderen Servers");
    }
    return std::nullopt;
}

HttpAnswer WebThrottleServer::Answer(const HttpRequestHead& head) {
    if (head.Method != "GET" && head.Method != "HEAD") {
        HttpAnswer refusal = HttpAnswer::Text(405, "Nur GET und HEAD");
        refusal.Extra.emplace_back("Allow", "GET, HEAD");
        return refusal;
    }
    const QByteArray path = head.Path();
    if (path == "/") {
        QByteArray page = PageFile("index.html");
        // The page's own links carry the token on (it holds only URL-safe characters), but
        // only to whoever showed it: a client let in without it does not learn it.
        page.replace("{{TOKEN}}", TokenShown(head) ? token_.toUtf8() : QByteArray());
        return {200, "text/html; charset=utf-8", page, {}};
    }
    if (path == "/throttle.js") return FileAnswer("text/javascript; charset=utf-8", "throttle.js");
    if (path == "/throttle.css") return FileAnswer("text/css; charset=utf-8", "throttle.css");
    static const QRegularExpression picture(R"(^/roster/(\d{1,5})/image$)");
    const QRegularExpressionMatch match = picture.match(QString::fromLatin1(path));
    if (match.hasMatch()) {
        const QByteArray png = pictures_ ? pictures_(match.captured(1).toInt()) : QByteArray();
        if (png.isEmpty()) return HttpAnswer::Text(404, "Kein Bild");
        return {200, "image/png", png, {}};
    }
    if (path == JsonPath) return HttpAnswer::Text(400, "Hier spricht nur ein WebSocket.");
    const QByteArray type = WebJsonGet::TypeOfPath(path);
    if (!type.isEmpty()) return WebJsonGet::Answer(hub_, type);
    return HttpAnswer::Text(404, "Nicht gefunden");
}

std::optional<HttpAnswer> WebThrottleServer::Upgrade(const HttpRequestHead& head,
                                                     HttpConnection& connection) {
    if (head.Path() != JsonPath) return HttpAnswer::Text(404, "Nicht gefunden");
    if (head.Value("sec-websocket-version") != "13") {
        HttpAnswer refusal = HttpAnswer::Text(426, "Nur WebSocket-Version 13");
        refusal.Extra.emplace_back("Sec-WebSocket-Version", "13");
        return refusal;
    }
    const QByteArray key = head.Value("sec-websocket-key");
    if (!WebSocketFrames::UsableClientKey(key)) {
        return HttpAnswer::Text(400, "Fehlerhafter WebSocket-Schlüssel");
    }
    if (SocketCount() >= MaxSockets) return HttpAnswer::Text(503, "Zu viele Verbindungen");

    QByteArray early;
    QTcpSocket* tcp = connection.TakeSocket(&early);
    tcp->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        WebSocketFrames::AcceptKey(key) + "\r\n\r\n");
    auto* socket =
        new WebSocketConnection(tcp, early, MaxMessageBytes, times_.SilentSocketMs, this);
    Accept(socket, TokenShown(head));
    return std::nullopt;
}

void WebThrottleServer::Ended(HttpConnection& connection) {
    if (http_.erase(&connection) == 0) return;
    closedHttpBytes_ += connection.BytesRead();
    connection.deleteLater();
}

void WebThrottleServer::Accept(WebSocketConnection* socket, bool showedToken) {
    auto session = std::make_unique<JsonSession>(
        hub_, [socket](const QByteArray& message) { socket->Send(message); });
    JsonSession* raw = session.get();
    sockets_.emplace(socket, Socket{std::move(session), showedToken});
    // Messages wait in the socket's inbox and are carried out a little each turn of the event
    // loop, a newer speed replacing one not yet carried out.
    auto* inbox = new WebSocketInbox(
        [this, socket, raw](const QByteArray& text) {
            if (!sockets_.contains(socket)) return false;
            if (raw->Handle(text)) return true;
            socket->Close(WebSocketFrames::NormalClosure);
            return false;
        },
        [socket](const QString& reason) {
            socket->Close(WebSocketFrames::PolicyViolation, reason.toUtf8());
        },
        socket);
    socket->SetHandlers({
        .Message = [inbox](const QByteArray& text) { inbox->Put(text); },
        .Silent = [this, socket] { Dropped(socket); },
        // What a client sent before it went is carried out first: its last messages may be
        // stops.
        .Ended =
            [this, socket, inbox] {
                inbox->Finish();
                Drop(socket);
            },
    });
    busyCheck_->start();
    raw->Greet();
}

void WebThrottleServer::Dropped(WebSocketConnection* socket) {
    const auto found = sockets_.find(socket);
    if (found == sockets_.end()) return;
    // A client that fell silent may have lost its screen with the locos running: they stop at
    // once. One that closed goes as it said; its locos run on in their panels.
    found->second.Session->Dropped();
}

void WebThrottleServer::Drop(WebSocketConnection* socket) {
    const auto found = sockets_.find(socket);
    if (found == sockets_.end()) return;
    sockets_.erase(found);
    socket->deleteLater();
    if (sockets_.empty()) busyCheck_->stop();
}

void WebThrottleServer::CloseSockets(bool onlyWithoutToken, const QByteArray& reason) {
    for (auto& [socket, entry] : sockets_) {
        if (!onlyWithoutToken || !entry.ShowedToken) {
            socket->Close(WebSocketFrames::PolicyViolation, reason);
        }
    }
}
