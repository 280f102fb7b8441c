// SPDX-License-Identifier: GPL-3.0-or-later
// Phones over real TCP sockets on the loopback address, on a station with 126 speeds,
// functions up to F28 and a track power switch.
#include <gtest/gtest.h>

// Ahead of Qt's headers: the session core's fixture names a parameter after a word Qt takes
// as a keyword, and the server's header needs Qt's keywords.
#include "finestationfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "withrottleserver.h"
#include "withrottlesettings.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A phone on the loopback address: the lines it sends and every line it got.
struct WirePhone {
    explicit WirePhone(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            buffer += socket.readAll().toStdString();
            for (std::size_t end = buffer.find('\n'); end != std::string::npos;
                 end = buffer.find('\n')) {
                std::string line = buffer.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty()) got.push_back(line);
                buffer.erase(0, end + 1);
            }
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void Say(const std::string& line) {
        socket.write(QByteArray::fromStdString(line + "\n"));
        socket.flush();
    }
    bool Got(const std::string& line, int timeoutMs = 5000) {
        return WaitUntil([&] { return std::find(got.begin(), got.end(), line) != got.end(); },
                         timeoutMs);
    }

    QTcpSocket socket;
    std::string buffer;
    std::vector<std::string> got;
};

class PhoneWireTest : public ::testing::Test, protected FineRemoteWorld {
protected:
    void SetUp() override {
        WiThrottleSettings settings;
        settings.Enabled = true;
        settings.Port = 0;  // any free port
        server = std::make_unique<WiThrottleServer>(*remote, settings);
        QString problem;
        ASSERT_TRUE(server->Start(&problem)) << problem.toStdString();
    }
    void TearDown() override { server.reset(); }

    std::unique_ptr<WiThrottleServer> server;
};

// Two phones on one loco: V63 goes out as 63 of 126 and the other phone sees 63; a function
// press reaches the station and the other phone; power from a phone, and the station's
// answer to both; the station's own word on the loco (speed 21, light on) as V21 and F10.
TEST_F(PhoneWireTest, FineSpeedFunctionsPowerAndTheStationsWordOverTheWire) {
    WirePhone a(server->Port());
    WirePhone b(server->Port());
    a.Say("NPhone A");
    b.Say("NPhone B");
    a.Say("MT+S3<;>S3");
    b.Say("MT+S3<;>S3");
    ASSERT_TRUE(a.Got("MTAS3<;>s1"));
    ASSERT_TRUE(b.Got("MTAS3<;>s1"));
    std::string labels = "MTLS3<;>]\\[Licht]\\[Sound]\\[Pfeife";
    for (int n = 3; n <= 28; ++n) labels += "]\\[F" + std::to_string(n);
    EXPECT_TRUE(a.Got(labels)) << "the roster's labels, the rest by number";

    a.Say("MTAS3<;>V63");
    EXPECT_TRUE(b.Got("MTAS3<;>V63"));
    EXPECT_EQ(family.Last(0).Speed, 63);
    a.Say("MTAS3<;>qV");
    EXPECT_TRUE(a.Got("MTAS3<;>V63"));

    a.Say("MTAS3<;>F12");
    EXPECT_TRUE(b.Got("MTAS3<;>F12"));
    EXPECT_EQ(family.Last(0).Functions & 1u << 2, 1u << 2);
    a.Say("MTAS3<;>F02");
    EXPECT_TRUE(b.Got("MTAS3<;>F02"));
    a.Say("MTAS3<;>F10");  // light off
    EXPECT_TRUE(b.Got("MTAS3<;>F00"));

    a.Say("PPA1");
    EXPECT_TRUE(WaitUntil([&] { return family.power == std::vector<bool>{true}; }));
    desk->ApplyStationPower(TrackPower::On);
    EXPECT_TRUE(a.Got("PPA1"));
    EXPECT_TRUE(b.Got("PPA1"));

    a.got.clear();
    StationSays(3, 21, 1, LocoState::LightFunction);
    EXPECT_TRUE(a.Got("MTAS3<;>V21"));
    EXPECT_TRUE(a.Got("MTAS3<;>F10"));
    EXPECT_TRUE(b.Got("MTAS3<;>V21"));
}

}  // namespace
