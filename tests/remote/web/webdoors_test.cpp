// SPDX-License-Identifier: GPL-3.0-or-later
// The web server's doors under abuse: bodies and heads over the limits, too many or too slow
// connections, pages of other sites, broken frames and silent sockets.
#include <gtest/gtest.h>

#include "httprequesthead.h"
#include "webserverfixture.h"

namespace {

using namespace webserver_test;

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

// A client that asks for leave before its body gets "100 Continue" only for a body the server
// takes; a refused one gets its final answer instead, and no body is read.
TEST_F(WebThrottleServerTest, LeaveToSendTheBodyFollowsTheDoors) {
    RawClient welcome(server.Port());
    welcome.Send("POST /?" + TokenQuery() +
                 " HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    ASSERT_TRUE(welcome.Got("HTTP/1.1 100 Continue\r\n\r\n"));
    welcome.Send("hello");
    ASSERT_TRUE(welcome.Got("HTTP/1.1 405"));
    EXPECT_TRUE(welcome.Connected());

    RawClient stranger(server.Port());
    stranger.Send(
        "POST / HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    EXPECT_TRUE(stranger.ClosedWithin(5000));
    EXPECT_EQ(stranger.Status(), 403);
    EXPECT_FALSE(stranger.got.contains("100 Continue"));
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
    raw.Send(QByteArray("\x81\x0f{\"type\":\"ping\"}", 17));
    EXPECT_TRUE(raw.ClosedWithin(5000));
    const qsizetype close = raw.got.lastIndexOf('\x88');
    ASSERT_GE(close, 0);
    const int code = static_cast<unsigned char>(raw.got[close + 2]) * 256 +
                     static_cast<unsigned char>(raw.got[close + 3]);
    EXPECT_EQ(code, 1002);
    EXPECT_FALSE(raw.got.contains("pong"));
    EXPECT_TRUE(WaitUntil([&] { return server.SocketCount() == 0; }));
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

}  // namespace
