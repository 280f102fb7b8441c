// SPDX-License-Identifier: GPL-3.0-or-later
// The browser throttle and the JSON interface in the real desk against the simulator:
//  - a JSON speed change to the first byte of its packet on the wire, on an idle line (no
//    refreshes due): median and worst of 40 changes;
//  - the desk's share of a core with the page open in headless Chromium and idle, beside the
//    same desk with no client;
//  - the desk's resident memory with 32 WebSockets open, beside none.
// Usage: bench-browser [seconds per CPU span]   (default 15)

#include <QApplication>
#include <QJsonDocument>
#include <QTcpServer>
#include <QWebSocket>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "deskrun.h"
#include "headlessbrowser.h"
#include "processstats.h"

namespace {

const QString Token = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<QWebSocket> OpenSocket(quint16 port) {
    auto socket = std::make_unique<QWebSocket>();
    socket->open(QUrl(QString("ws://127.0.0.1:%1/json/?token=%2").arg(port).arg(Token)));
    WaitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 10000);
    return socket;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 15;

    DeskRun run;
    const std::string device = run.StartSimulator();
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        port = probe.serverPort();
    }
    // Two panels drive; refreshes only every ten minutes, so the line is idle between changes.
    run.WriteProfile("[System]\nCommDevice=" + device + "\nLocAutoRefresh=600000\n[Web]\n" +
                     "Enabled=1\nPort=" + std::to_string(port) + "\nToken=" + Token.toStdString() +
                     "\n[LocDef_03]\nName=BR 86\n[LocDef_07]\nName=V 100\n[LastSelection]\n"
                     "Loc1=3\nLoc2=7\nLoc3=255\nLoc4=255\nLoc5=255\nLoc6=255\nLoc7=255\nLoc8=255\n");
    run.StartDesk();
    const pid_t pid = run.Desk().Pid();
    std::unique_ptr<QWebSocket> client;
    if (!WaitUntil(
            [&] {
                client = OpenSocket(port);
                return client->state() == QAbstractSocket::ConnectedState;
            },
            30000)) {
        std::fprintf(stderr, "the desk's web server did not come up\n");
        return 1;
    }
    WaitUntil([] { return false; }, 3000);  // start-up's first round of packets

    // Speed change to the first byte on the wire.
    client->sendTextMessage(R"({"type":"throttle","data":{"name":"b","address":3}})");
    WaitUntil([] { return false; }, 300);
    const double simStart = run.SimulatorStartMs();
    std::vector<double> latencies;
    for (int i = 0; i < 40; ++i) {
        const int step = 1 + i % 14;
        const double sentAt = SteadyMs();
        client->sendTextMessage(
            QString(R"({"type":"throttle","data":{"name":"b","step":%1}})").arg(step));
        const unsigned speedByte = 0x70u | static_cast<unsigned>(step);
        double firstByte = -1;
        WaitUntil(
            [&] {
                for (const ReceivedPacket& p : run.ReceivedPackets()) {
                    if (p.ms + simStart >= sentAt - 1 && p.bytes.size() == 7 && p.bytes[4] == 3 &&
                        p.bytes[5] == speedByte) {
                        firstByte = p.ms + simStart;
                        return true;
                    }
                }
                return false;
            },
            3000);
        if (firstByte > 0) latencies.push_back(firstByte - sentAt);
        WaitUntil([] { return false; }, 150);
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    client.reset();

    // Processor time: no client, then the page open and idle.
    WaitUntil([] { return false; }, 1000);
    const double cpuAlone = CpuPercentOver(pid, std::chrono::seconds(seconds));
    HeadlessBrowser browser;
    double cpuWithPage = -1;
    if (browser.Start()) {
        browser.Navigate(QString("http://127.0.0.1:%1/?token=%2").arg(port).arg(Token));
        browser.WaitFor("document.querySelector('#panel1 .name')", 15000);
        WaitUntil([] { return false; }, 2000);
        cpuWithPage = CpuPercentOver(pid, std::chrono::seconds(seconds));
    }

    // Memory: none open, then 32 sockets.
    WaitUntil([] { return false; }, 500);
    const long rssBefore = ResidentKiB(pid);
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    for (int i = 0; i < 31; ++i) sockets.push_back(OpenSocket(port));  // the page holds one
    WaitUntil([] { return false; }, 1000);
    const long rssWith32 = ResidentKiB(pid);
    int open = 0;
    for (const auto& socket : sockets) open += socket->state() == QAbstractSocket::ConnectedState;
    sockets.clear();
    run.TerminateDesk();

    std::printf("JSON speed change to first byte on the wire: median %.1f ms, worst %.1f ms "
                "(%zu of 40 changes seen)\n",
                Median(latencies), sorted.empty() ? 0.0 : sorted.back(), latencies.size());
    std::printf("desk CPU over %d s: %.2f %% of a core alone, %.2f %% with the page open and "
                "idle\n",
                seconds, cpuAlone, cpuWithPage);
    std::printf("desk memory: %ld KiB with the page open, %ld KiB with %d more sockets "
                "(%.1f KiB each)\n",
                rssBefore, rssWith32, open,
                open > 0 ? static_cast<double>(rssWith32 - rssBefore) / open : 0.0);
    return 0;
}
