// SPDX-License-Identifier: GPL-3.0-or-later
// What the web server serves and to whom: the page, the pictures, the JSON over a WebSocket
// and over HTTP, with the token or without it.
#include <gtest/gtest.h>

#include <QTcpServer>

#include "webserverfixture.h"

namespace {

using namespace webserver_test;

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
