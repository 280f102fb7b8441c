// SPDX-License-Identifier: GPL-3.0-or-later
// The web server on the loopback address with real sockets: what it serves, what it refuses,
// and its limits.
#include "webthrottleserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <memory>
#include <vector>

#include "httprequesthead.h"
#include "jsonsessionfixture.h"

namespace {

const QString Token = "00112233445566778899aabbccddeeff";

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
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

const QByteArray Handshake =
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

TEST_F(WebThrottleServerTest, ServesThePageAndPicturesOnlyWithTheToken) {
    struct Row {
        QString path;
        QByteArray authorization;
        int status;
    };
    const Row rows[] = {
        {"/?token=" + Token, {}, 200},
        {"/", "Bearer " + Token.toUtf8(), 200},
        {"/throttle.js?token=" + Token, {}, 200},
        {"/throttle.css?token=" + Token, {}, 200},
        {"/roster/7/image?token=" + Token, {}, 200},
        {"/roster/3/image?token=" + Token, {}, 404},
        {"/roster/x/image?token=" + Token, {}, 404},
        {"/index.html?token=" + Token, {}, 404},
        {"/../../etc/passwd?token=" + Token, {}, 404},
        {"/%2e%2e/CMakeLists.txt?token=" + Token, {}, 404},
        {"/json/?token=" + Token, {}, 400},  // not an upgrade
        {"/", {}, 403},
        {"/?token=" + Token.left(31), {}, 403},
        {"/?token=" + Token + "0", {}, 403},
        {"/?token=", "Bearer wrong", 403},
        {"/roster/7/image", {}, 403},
        {"/nothing", {}, 403},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        const auto [code, body] = Get(row.path, row.authorization);
        EXPECT_EQ(code, row.status);
        if (row.status == 403) {
            EXPECT_EQ(body, "Zugang verweigert\n");
        }
    }
    const QByteArray page = Get("/?token=" + Token).second;
    EXPECT_TRUE(page.contains("throttle.js?token=" + Token.toUtf8()));
    EXPECT_FALSE(page.contains("{{TOKEN}}"));
    EXPECT_EQ(Get("/roster/7/image?token=" + Token).second, "\x89PNG fake");
}

TEST_F(WebThrottleServerTest, ASocketWithoutTheTokenIsRefusedOneWithItIsGreeted) {
    Client without(Url("/json/", "ws"));
    EXPECT_FALSE(without.Open());
    Client wrong(Url("/json/?token=" + Token.toUpper(), "ws"));
    EXPECT_FALSE(wrong.Open());
    Client elsewhere(Url("/other/?token=" + Token, "ws"));
    EXPECT_FALSE(elsewhere.Open());
    EXPECT_TRUE(without.got.empty() && wrong.got.empty());
    EXPECT_EQ(server.SocketCount(), 0);

    Client with(Url("/json/?token=" + Token, "ws"));
    ASSERT_TRUE(with.Open());
    ASSERT_TRUE(WaitUntil([&] { return !with.got.empty(); }));
    EXPECT_TRUE(with.got[0].contains("\"hello\""));
}

// 32 sockets are served, the 33rd is refused; one going makes room again.
TEST_F(WebThrottleServerTest, AtMost32SocketsAtOnce) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < WebThrottleServer::MaxSockets; ++i) {
        clients.push_back(std::make_unique<Client>(Url("/json/?token=" + Token, "ws")));
        ASSERT_TRUE(clients.back()->Open()) << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return server.SocketCount() == WebThrottleServer::MaxSockets; }));
    Client extra(Url("/json/?token=" + Token, "ws"));
    EXPECT_FALSE(extra.Open());

    clients.front()->socket.close();
    ASSERT_TRUE(
        WaitUntil([&] { return server.SocketCount() == WebThrottleServer::MaxSockets - 1; }));
    Client again(Url("/json/?token=" + Token, "ws"));
    EXPECT_TRUE(again.Open());
}

// A message over 64 KiB closes its socket and changes nothing; garbage below it is answered.
TEST_F(WebThrottleServerTest, AnOversizedMessageClosesItsSocket) {
    Client client(Url("/json/?token=" + Token, "ws"));
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(WaitUntil([&] { return client.got.size() == 1; }));

    client.socket.sendTextMessage(QString(60 * 1024, 'x'));
    ASSERT_TRUE(WaitUntil([&] { return client.got.size() == 2; }));
    EXPECT_TRUE(client.got[1].contains("\"code\":400"));

    const QString big = R"({"type":"panel","method":"post","data":{"panel":1,"step":9},"pad":")" +
                        QString(65 * 1024, 'x') + "\"}";
    client.socket.sendTextMessage(big);
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_EQ(doc->Slots[0].SpeedStep, 0);
}

// A new token: open sockets close at once and old links are refused.
TEST_F(WebThrottleServerTest, ANewTokenEndsEveryOldLink) {
    Client client(Url("/json/?token=" + Token, "ws"));
    ASSERT_TRUE(client.Open());
    const QString fresh = "ffeeddccbbaa99887766554433221100";
    server.SetToken(fresh);
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(Get("/?token=" + Token).first, 403);
    EXPECT_EQ(Get("/?token=" + fresh).first, 200);
}

// A body over 64 KiB is refused on its announced size, and any request without the token on
// its head alone: the answer comes at once and the connection closes without the server
// reading what streams on behind.
TEST_F(WebThrottleServerTest, OversizedAndUnauthorisedBodiesAreRefusedUnread) {
    const QByteArray key = "Authorization: Bearer " + Token.toUtf8() + "\r\n";
    const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'x') + "\r\n";
    const QByteArray plain(0x4000, 'x');
    struct Row {
        const char* what;
        QByteArray head;
        QByteArray piece;
        int status;
        qint64 mostRead;
    };
    const qint64 head = HttpHead::MaxBytes;
    const Row rows[] = {
        {"a length over 64 KiB",
         "POST / HTTP/1.1\r\nHost: x\r\n" + key + "Content-Length: 1000000000000000\r\n\r\n", plain,
         413, head},
        {"chunks past 64 KiB",
         "POST / HTTP/1.1\r\nHost: x\r\n" + key + "Transfer-Encoding: chunked\r\n\r\n", chunk, 413,
         64 * 1024 + 2 * head},
        {"no token", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 16000000\r\n\r\n", plain, 403,
         head},
        {"no token, chunks", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunk, 403, head},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const qint64 before = server.HttpBytesRead();
        RawClient client(server.Port());
        client.Send(row.head);
        // 8 MB behind the head, as fast as the system takes it.
        for (int i = 0; i < 512 && client.Connected(); ++i) {
            client.Send(row.piece);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(client.ClosedWithin(5000));
        EXPECT_EQ(client.Status(), row.status);
        EXPECT_TRUE(client.got.contains("Connection: close"));
        ASSERT_TRUE(WaitUntil([&] { return server.HttpConnectionCount() == 0; }));
        EXPECT_LE(server.HttpBytesRead() - before, row.mostRead);
    }
}

// A body within the limit is read past: the connection goes on to the next request.
TEST_F(WebThrottleServerTest, ASmallBodyIsReadPastAndTheConnectionGoesOn) {
    RawClient client(server.Port());
    client.Send("POST /?" + TokenQuery() +
                " HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello" + "POST /?" +
                TokenQuery() +
                " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" +
                "GET /throttle.css?" + TokenQuery() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.Got("text/css"));
    EXPECT_EQ(client.Status(), 405);
    EXPECT_EQ(client.got.count("HTTP/1.1 405"), 2);
    EXPECT_TRUE(client.Connected());
}

TEST_F(WebThrottleServerTest, AHeadOver16KiBIsRefusedWith431) {
    RawClient client(server.Port());
    client.Send("GET /?" + TokenQuery() + " HTTP/1.1\r\nHost: x\r\nX-Pad: " +
                QByteArray(HttpHead::MaxBytes, 'a') + "\r\n\r\n");
    EXPECT_TRUE(client.ClosedWithin(5000));
    EXPECT_EQ(client.Status(), 431);
}

// 64 connections that say nothing hold their places; the next is told the house is full, and
// one leaving makes room.
TEST_F(WebThrottleServerTest, AtMost64HttpConnections) {
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < WebThrottleServer::MaxHttpConnections; ++i) {
        idle.push_back(std::make_unique<RawClient>(server.Port()));
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return server.HttpConnectionCount() == WebThrottleServer::MaxHttpConnections; }));
    RawClient extra(server.Port());
    EXPECT_TRUE(extra.ClosedWithin(5000));
    EXPECT_EQ(extra.Status(), 503);

    idle.front().reset();
    ASSERT_TRUE(WaitUntil(
        [&] { return server.HttpConnectionCount() == WebThrottleServer::MaxHttpConnections - 1; }));
    RawClient again(server.Port());
    again.Send("GET /throttle.css?" + TokenQuery() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(again.Got("text/css"));
    EXPECT_EQ(again.Status(), 200);
}

// A head that does not come complete in time is answered 408; a connection that has nothing
// more to ask is closed after the idle time, and not before.
TEST_F(WebThrottleServerTest, SlowHeadsAndIdleConnectionsAreClosed) {
    WebThrottleServer::Times times;
    times.Http.HeadMs = 300;
    times.Http.IdleMs = 1500;
    server.SetTimes(times);
    RawClient silent(server.Port());
    RawClient slow(server.Port());
    slow.Send("GET /throttle.css?" + TokenQuery() + " HTTP/1.1\r\nHost:");
    RawClient idle(server.Port());
    idle.Send("GET /throttle.css?" + TokenQuery() + " HTTP/1.1\r\nHost: x\r\n\r\n");

    EXPECT_TRUE(slow.ClosedWithin(3000));
    EXPECT_EQ(slow.Status(), 408);
    EXPECT_TRUE(silent.ClosedWithin(3000));
    ASSERT_TRUE(idle.Got("text/css"));
    WaitUntil([] { return false; }, 700);
    EXPECT_TRUE(idle.Connected()) << "closed before its idle time";
    EXPECT_TRUE(idle.ClosedWithin(3000));
}

// "Connection: close" and HTTP/1.0 end the connection after the answer; a request sent behind
// is not answered.
TEST_F(WebThrottleServerTest, ConnectionCloseAndHttp10EndAfterTheAnswer) {
    const QByteArray behind = "GET /throttle.js?" + TokenQuery() + " HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const QByteArray& request :
         {"GET /throttle.css?" + TokenQuery() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
          "GET /throttle.css?" + TokenQuery() + " HTTP/1.0\r\n\r\n"}) {
        SCOPED_TRACE(request.toStdString());
        RawClient client(server.Port());
        client.Send(request + behind);
        EXPECT_TRUE(client.ClosedWithin(5000));
        EXPECT_EQ(client.Status(), 200);
        EXPECT_TRUE(client.got.contains("Connection: close"));
        EXPECT_FALSE(client.got.contains("javascript"));
    }
}

// A browser's WebSocket from a page of another server is refused; the page's own, and a
// script that sends no origin, are judged by the token.
TEST_F(WebThrottleServerTest, ASocketFromAnotherSitesPageIsRefused) {
    const QString own = QString("http://127.0.0.1:%1").arg(server.Port());
    struct Row {
        QString origin;
        bool opens;
    };
    const Row rows[] = {
        {"http://evil.example", false},
        {"http://127.0.0.1:1", false},
        {"https://127.0.0.1", false},
        {"null", false},
        {own, true},
        {{}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.origin.toStdString());
        Client client(Url("/json/?token=" + Token, "ws"), row.origin);
        EXPECT_EQ(client.Open(), row.opens);
    }
    RawClient raw(server.Port());
    raw.Send("GET /json/?" + TokenQuery() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Handshake +
             "Origin: http://evil.example\r\n\r\n");
    EXPECT_TRUE(raw.ClosedWithin(5000));
    EXPECT_EQ(raw.Status(), 403);
}

// A client frame without a mask breaks the standard: the server closes with 1002.
TEST_F(WebThrottleServerTest, AnUnmaskedFrameClosesTheSocketWithAProtocolError) {
    RawClient raw(server.Port());
    raw.Send("GET /json/?" + TokenQuery() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Handshake +
             "\r\n");
    ASSERT_TRUE(raw.Got("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    ASSERT_TRUE(raw.Got("\"hello\""));
    EXPECT_EQ(server.SocketCount(), 1);
    raw.Send(QByteArray("\x81\x10{\"type\":\"ping\"}", 18));
    EXPECT_TRUE(raw.ClosedWithin(5000));
    const qsizetype close = raw.got.lastIndexOf('\x88');
    ASSERT_GE(close, 0);
    const int code = static_cast<unsigned char>(raw.got[close + 2]) * 256 +
                     static_cast<unsigned char>(raw.got[close + 3]);
    EXPECT_EQ(code, 1002);
    EXPECT_FALSE(raw.got.contains("pong"));
    EXPECT_TRUE(WaitUntil([&] { return server.SocketCount() == 0; }));
}

// GET /json/<type> answers exactly what the socket answers to that type; a type that would
// act, or that does not exist, is 404 with a JSON error.
TEST_F(WebThrottleServerTest, JsonTypesOverHttpAnswerAsTheSocketDoes) {
    Client socket(Url("/json/?token=" + Token, "ws"));
    ASSERT_TRUE(socket.Open());
    ASSERT_TRUE(WaitUntil([&] { return socket.got.size() == 1; }));
    const std::pair<const char*, const char*> readable[] = {
        {"hello", R"({"type":"hello"})"},
        {"version", R"({"type":"version"})"},
        {"roster", R"({"type":"roster"})"},
        {"power", R"({"type":"power"})"},
        {"panel", R"({"type":"panel","method":"list"})"},
    };
    for (const auto& [type, message] : readable) {
        socket.socket.sendTextMessage(message);
        const std::size_t seen = socket.got.size();
        ASSERT_TRUE(WaitUntil([&] { return socket.got.size() == seen + 1; })) << type;
        const QByteArray onSocket = socket.got.back().toUtf8();
        const QJsonObject parsed = QJsonDocument::fromJson(onSocket).object();
        const int expected =
            parsed["type"] == "error" ? parsed["data"].toObject()["code"].toInt() : 200;
        for (const QString prefix : {"/json/", "/json/v5/"}) {
            SCOPED_TRACE((prefix + type).toStdString());
            const Reply reply = GetReply(prefix + type + "?token=" + Token);
            EXPECT_EQ(reply.status, expected);
            EXPECT_EQ(reply.type, "application/json; charset=utf-8");
            EXPECT_EQ(reply.body, onSocket);
        }
    }
    for (const char* type : {"throttle", "stopAll", "goodbye", "nothing"}) {
        SCOPED_TRACE(type);
        const Reply reply = GetReply(QString("/json/%1?token=%2").arg(type, Token));
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(QJsonDocument::fromJson(reply.body).object()["type"], "error");
    }
    EXPECT_EQ(GetReply("/json/roster").status, 403);
    EXPECT_EQ(doc->Slots[0].SpeedStep, 0);
}

// With the token not required, requests and sockets without it are let in, but the page does
// not hand the token out; requiring it again closes every socket that came in without it.
TEST_F(WebThrottleServerTest, WithoutTheTokenRequiredClientsWithoutItAreLetIn) {
    server.SetRequireToken(false);
    Client keyless(Url("/json/", "ws"));
    ASSERT_TRUE(keyless.Open());
    Client keyed(Url("/json/?token=" + Token, "ws"));
    ASSERT_TRUE(keyed.Open());
    const auto [code, page] = Get("/");
    EXPECT_EQ(code, 200);
    EXPECT_FALSE(page.contains(Token.toUtf8()));
    EXPECT_TRUE(Get("/?token=" + Token).second.contains(Token.toUtf8()));
    EXPECT_EQ(Get("/json/roster").first, 200);

    server.SetRequireToken(true);
    EXPECT_TRUE(keyless.Closed());
    EXPECT_EQ(keyless.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(keyed.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(Get("/").first, 403);
    Client again(Url("/json/", "ws"));
    EXPECT_FALSE(again.Open());
}

// A socket that says nothing for the silence limit is closed as gone and its loco stops; one
// that pings stays.
TEST_F(WebThrottleServerTest, ASilentSocketIsClosedAndItsLocoStops) {
    WebThrottleServer::Times times;
    times.SilentSocketMs = 600;
    server.SetTimes(times);
    Client silent(Url("/json/?token=" + Token, "ws"));
    Client talking(Url("/json/?token=" + Token, "ws"));
    ASSERT_TRUE(silent.Open() && talking.Open());
    silent.socket.sendTextMessage(R"({"type":"throttle","data":{"name":"a","address":3}})");
    silent.socket.sendTextMessage(R"({"type":"throttle","data":{"name":"a","step":9}})");
    ASSERT_TRUE(WaitUntil([&] { return hub.Remote().Loco(3) && hub.Remote().Loco(3)->Step == 9; }));

    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 2000) {
        talking.socket.sendTextMessage(R"({"type":"ping"})");
        WaitUntil([] { return false; }, 150);
    }
    EXPECT_EQ(silent.socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(silent.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(talking.socket.state(), QAbstractSocket::ConnectedState);
    ASSERT_TRUE(hub.Remote().Loco(3));
    EXPECT_EQ(hub.Remote().Loco(3)->Step, 0);
    EXPECT_EQ(server.SocketCount(), 1);
}

TEST_F(WebThrottleServerTest, APortInUseIsToldAndTheServerStaysOff) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    WebThrottleServer second(hub, {});
    QString problem;
    EXPECT_FALSE(second.Start(holder.serverPort(), Token, &problem));
    EXPECT_FALSE(second.Running());
    EXPECT_TRUE(problem.contains(QString::number(holder.serverPort())));
}

}  // namespace
