// SPDX-License-Identifier: GPL-3.0-or-later
// The web server on the loopback address with real sockets: what it serves, what it refuses,
// and its limits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QWebSocket>
#include <memory>
#include <vector>

#include "jsonsessionfixture.h"
#include "webthrottleserver.h"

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

// A WebSocket client that keeps what it was sent.
struct Client {
    explicit Client(const QString& url) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { got.push_back(text); });
        socket.open(QUrl(url));
    }
    bool Open() {
        return WaitUntil([&] {
            return socket.state() == QAbstractSocket::ConnectedState ||
                   socket.state() == QAbstractSocket::UnconnectedState;
        }) && socket.state() == QAbstractSocket::ConnectedState;
    }
    bool Closed() {
        return WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    QWebSocket socket;
    std::vector<QString> got;
};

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

    QNetworkAccessManager network;
    WebThrottleServer server{hub, [](int address) {
                                 return address == 7 ? QByteArray("\x89PNG fake") : QByteArray();
                             }};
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
    ASSERT_TRUE(WaitUntil([&] { return server.SocketCount() == WebThrottleServer::MaxSockets - 1; }));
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
