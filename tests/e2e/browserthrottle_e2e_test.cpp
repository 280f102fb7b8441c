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
#include "webdesk.h"

namespace {

using namespace std::chrono_literals;

const QString& Token = WebDeskToken;

// Opens the desk's page once its server is up; true when the panels show.
bool OpenPage(HeadlessBrowser& browser, const WebDesk& desk) {
    return WaitUntil(
        [&] {
            browser.Navigate(desk.Url("/"));
            return browser.WaitFor("document.querySelector('#panel1 .name')", 1500);
        },
        20000);
}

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
    ASSERT_TRUE(OpenPage(browser, desk));
    ASSERT_TRUE(browser.WaitFor(
        "document.querySelector('#panel1 .name').textContent === 'BR 86' && "
        "document.querySelector('#panel2 .name').textContent === 'V 100' && "
        "[...document.querySelectorAll('#picker option')].some(o => o.text.startsWith('V 100'))",
        5000));

    // This station carries the light alone and switches no power: no function keys, no
    // power switch.
    EXPECT_TRUE(browser
                    .Evaluate("document.getElementById('functions').hidden && "
                              "document.getElementById('power').hidden")
                    .toBool());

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

// The selected panel's speed controls on a phone: the loco list shows each loco's address; a
// tap on the slider's track moves two steps towards the tap, never to the tapped end; a drag
// follows the finger; the stop button beside "+" stops the panel's loco at once.
TEST(BrowserThrottle, TheSliderStepsOnATapFollowsADragAndTheStopButtonStops) {
    WebDesk desk([](const DeskRun&) { return std::string("300 key 1"); });
    HeadlessBrowser browser;
    ASSERT_TRUE(browser.Start()) << browser.Problem().toStdString();
    ASSERT_TRUE(OpenPage(browser, desk));
    ASSERT_TRUE(browser.WaitFor(
        "[...document.querySelectorAll('#picker option')].map(o => o.text).join('|') === "
        "'– Lok wählen –|BR 86 (3)|V 100 (7)'",
        5000))
        << browser.Evaluate("[...document.querySelectorAll('#picker option')].map(o => o.text)"
                            ".join('|')")
               .toString()
               .toStdString();

    // Panel 1 (loco 3, slot 0) is selected. A tap near the slider's right end: step 2, not 14.
    double from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.TapAt("#step", 0.97));
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x72), from); }, 5000));
    ASSERT_TRUE(browser.WaitFor("document.getElementById('speed').textContent.includes('Stufe 2')",
                                3000));
    from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.TapAt("#step", 0.97));
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x74), from); }, 5000));
    ASSERT_TRUE(browser.WaitFor("document.getElementById('speed').textContent.includes('Stufe 4')",
                                3000));
    // Towards the left end: two steps down.
    from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.TapAt("#step", 0.03));
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x72), from); }, 5000));
    ASSERT_TRUE(browser.WaitFor("document.getElementById('speed').textContent.includes('Stufe 2')",
                                3000));
    bool fullSpeed = false;
    for (const ReceivedPacket& packet : desk.run.ReceivedPackets()) {
        fullSpeed = fullSpeed || packet.bytes == LocoCommand(0, 3, 0x7E);
    }
    EXPECT_FALSE(fullSpeed) << "a tap never sends step 14";

    // A drag from the left to the middle: the loco follows to step 7.
    from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.Drag("#step", 0.05, 0.5));
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x77), from); }, 5000));

    // The stop button: step 0 at once, direction and light kept.
    from = desk.SimulatorNowMs();
    ASSERT_TRUE(browser.Tap("#stop"));
    EXPECT_TRUE(WaitUntil([&] { return desk.Sent(LocoCommand(0, 3, 0x70), from); }, 5000));
    EXPECT_TRUE(browser.WaitFor(
        "document.getElementById('speed').textContent.includes('Stufe 0')", 3000));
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
                client.open(QUrl(desk.JsonUrl()));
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
