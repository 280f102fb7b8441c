// SPDX-License-Identifier: GPL-3.0-or-later
// The browser throttle and the JSON interface in the real program against the real simulator:
// the page in the distribution's Chromium, and a WebSocket client of the test's own.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QWebSocket>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "deskrun.h"
#include "headlessbrowser.h"

namespace {

using namespace std::chrono_literals;

const QString Token = "5a1e0c3b9d7f4e2a8c6b0d1f3e5a7c9b";

// A port nobody listens on right now.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}

// A desk with BR 86 (3) on panel 1, V 100 (7) on panel 2 and the other panels empty, its web
// server on a free port with a known token.
struct WebDesk {
    // The script is made once the desk's folder exists, so it may name files in it.
    explicit WebDesk(const std::function<std::string(const DeskRun&)>& script) {
        const std::string device = run.StartSimulator();
        port = FreePort();
        run.WriteProfile("[System]\nCommDevice=" + device +
                         "\n[Web]\nEnabled=1\nPort=" + std::to_string(port) +
                         "\nToken=" + Token.toStdString() +
                         "\n[LocDef_03]\nName=BR 86\nBitmap=BR86\n[LocDef_07]\nName=V 100\n"
                         "Bitmap=V100\n"
                         "[LastSelection]\nLoc1=3\nLoc2=7\nLoc3=255\nLoc4=255\nLoc5=255\n"
                         "Loc6=255\nLoc7=255\nLoc8=255\n");
        // The roster's pictures, as the demo has them.
        std::filesystem::create_directories(run.Folder() / "images");
        for (const char* picture : {"BR86.bmp", "V100.bmp"}) {
            std::filesystem::copy_file(std::filesystem::path(MOVENA_DEMO_IMAGES) / picture,
                                       run.Folder() / "images" / picture);
        }
        run.StartDesk(script(run));
    }
    QString Url(const QString& path, bool withToken = true) const {
        return QString("http://127.0.0.1:%1%2%3").arg(port).arg(path, withToken ? "?token=" + Token : "");
    }
    // True once a packet the desk sent after fromMs (the simulator's time) is this one.
    bool Sent(const std::vector<unsigned>& packet, double fromMs) const {
        // Framed from the start of the log, so a packet in flight at fromMs cannot shift the
        // framing of those after it.
        for (const ReceivedPacket& p : run.ReceivedPackets()) {
            if (p.ms >= fromMs && p.bytes == packet) return true;
        }
        return false;
    }
    double SimulatorNowMs() const { return SteadyMs() - run.SimulatorStartMs(); }

    DeskRun run;
    quint16 port = 0;
};

// The page in a phone-sized browser: it loads with the token and names the roster's locos;
// a tap on "+" moves the loco on the wire; the desk's light key shows on the page within
// 200 ms; the stop button stops every loco on the wire. Without the token the page and the
// WebSocket are refused.
TEST(BrowserThrottle, ThePageDrivesTheDeskAndFollowsIt) {
    // Panel 1 selected at once; its light key later, stamped, once the page is surely up.
    WebDesk desk([](const DeskRun& run) {
        return "300 key 1;12000 stamp " + run.StampPath().string() + ";12000 key L";
    });
    HeadlessBrowser browser;
    ASSERT_TRUE(browser.Start()) << browser.Problem().toStdString();

    ASSERT_TRUE(WaitUntil(
        [&] {
            browser.Navigate(desk.Url("/"));
            return browser.WaitFor("document.querySelector('#panel1 .name')", 1500);
        },
        20000));
    ASSERT_TRUE(browser.WaitFor(
        "document.querySelector('#panel1 .name').textContent === 'BR 86' && "
        "document.querySelector('#panel2 .name').textContent === 'V 100' && "
        "[...document.querySelectorAll('#picker option')].some(o => o.text.startsWith('V 100'))",
        5000));

    // Panel 1's loco with its picture, served as PNG.
    EXPECT_TRUE(browser.WaitFor("!document.getElementById('picture').hidden && "
                                "document.getElementById('picture').naturalWidth > 0",
                                5000));
    EXPECT_EQ(browser
                  .Evaluate("fetch('/roster/3/image?token=" + Token +
                            "').then(r => r.headers.get('Content-Type'))")
                  .toString(),
              "image/png");

    // Refused without the token, from the page's own origin: no page, no socket.
    EXPECT_EQ(browser.Evaluate("fetch('/').then(r => r.status)").toInt(), 403);
    EXPECT_EQ(browser.Evaluate("fetch('/roster/3/image').then(r => r.status)").toInt(), 403);
    EXPECT_EQ(browser.Evaluate("fetch('/json/?token=" + Token + "x').then(r => r.status)").toInt(),
              403);
    EXPECT_EQ(browser.Evaluate(
                  "new Promise(done => { const s = new WebSocket('ws://' + location.host + "
                  "'/json/'); s.onopen = () => done('open'); s.onclose = () => done('refused'); })")
                  .toString(),
              "refused");
    EXPECT_EQ(browser.Evaluate("fetch('/nothing.html?token=" + Token + "').then(r => r.status)")
                  .toInt(),
              404);

    // A tap on "+" of panel 1: step 1 goes out.
    double from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.Tap("#faster"));
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x71), from); }, 5000));

    // The desk's L key on panel 1: the page shows the light off. The time the page changed
    // is taken inside the page, set against the desk's stamp on one clock.
    browser.Evaluate(
        "window.lightOffAt = 0; new MutationObserver(() => { if (!window.lightOffAt && "
        "!document.querySelector('#panel1 .state').textContent.includes('☀')) "
        "window.lightOffAt = performance.timeOrigin + performance.now(); })"
        ".observe(document.querySelector('#panels'), {subtree: true, childList: true, "
        "characterData: true}); true");
    ASSERT_TRUE(browser.WaitFor("window.lightOffAt > 0", 20000));
    const double wallToSteady = SteadyMs() - WallMs();
    const double shownAt = browser.Evaluate("window.lightOffAt").toDouble() + wallToSteady;
    std::vector<double> stamps;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::ifstream in(desk.run.StampPath());
            double ms = 0;
            stamps.clear();
            while (in >> ms) stamps.push_back(ms);
            return !stamps.empty();
        },
        5000));
    RecordProperty("key_to_page_ms", std::to_string(shownAt - stamps[0]));
    EXPECT_LT(shownAt - stamps[0], 200.0) << "key to page";
    EXPECT_GT(shownAt - stamps[0], -5.0);

    // Panel 2 driven too, then the stop button: both locos get step 0 on the wire.
    ASSERT_TRUE(browser.Tap("#panel2"));
    from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.Tap("#faster"));
    ASSERT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(1, 7, 0x71), from); }, 5000))
        << browser.Evaluate("document.body.innerText").toString().toStdString();
    from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.Tap("#stopAll"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return desk.Sent(LocoCommand(0, 3, 0x60), from) &&
                   desk.Sent(LocoCommand(1, 7, 0x70), from);
        },
        5000));
    EXPECT_TRUE(browser.WaitFor("document.querySelector('#panel2 .state').textContent"
                                ".includes(' 0 km/h')",
                                2000));

    // A pick of the loco another panel drives is refused, and the page says why.
    browser.Evaluate("document.getElementById('picker').value = '3'; "
                     "document.getElementById('picker').dispatchEvent(new Event('change')); true");
    EXPECT_TRUE(browser.WaitFor(
        "document.getElementById('reason').textContent.includes('fährt schon auf Regler 1')", 3000));

    const QString shot = qEnvironmentVariable("MOVENA_BROWSER_SHOT");
    if (!shot.isEmpty()) {
        QFile file(shot);
        if (file.open(QIODevice::WriteOnly)) file.write(browser.ScreenshotPng());
    }
    EXPECT_EQ(desk.run.TerminateDesk(), 0);
}

// A JSON client of the test's own on the loco the desk's keys drive: each side sees what the
// other does.
TEST(JsonClient, DrivesTheLocoTheDeskKeysDriveAndBothSeeEachOther) {
    // Panel 1, then Up (one step faster) once the client holds the loco; a dump at the end.
    WebDesk desk([](const DeskRun& run) {
        return "300 key 1;8000 key Up;11000 dump " + run.DumpPath().string();
    });
    QWebSocket client;
    std::vector<QJsonObject> got;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) {
        got.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (client.state() == QAbstractSocket::UnconnectedState) {
                client.open(QUrl(QString("ws://127.0.0.1:%1/json/?token=%2").arg(desk.port).arg(Token)));
            }
            return client.state() == QAbstractSocket::ConnectedState;
        },
        20000));
    const auto has = [&](const char* type, const std::function<bool(const QJsonObject&)>& fits) {
        for (const QJsonObject& message : got) {
            if (message["type"] == type && fits(message["data"].toObject())) return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return has("hello", [](const QJsonObject&) { return true; }); },
                          5000));

    client.sendTextMessage(R"({"type":"throttle","id":1,"data":{"name":"a","address":3}})");
    ASSERT_TRUE(WaitUntil(
        [&] { return has("throttle", [](const QJsonObject& d) { return d["panel"] == 1; }); },
        5000));

    // The desk's Up key reaches the client as its throttle's new step.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return has("throttle", [](const QJsonObject& d) { return d["step"] == 1; });
        },
        15000));

    // The client's step reaches the wire and the desk's own display of the slot.
    const double from = desk.SimulatorNowMs();
    client.sendTextMessage(R"({"type":"throttle","id":2,"data":{"name":"a","step":5,"forward":false}})");
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x55), from); }, 5000));
    ASSERT_TRUE(WaitForFile(desk.run.DumpPath(), 15s));
    // Address 03, then the speed byte 0x55 bit by bit.
    EXPECT_NE(desk.run.DumpText().find("slot 1 \"0301010101\""), std::string::npos)
        << desk.run.DumpText();
    client.close();
    EXPECT_EQ(desk.run.TerminateDesk(), 0);
}

}  // namespace
