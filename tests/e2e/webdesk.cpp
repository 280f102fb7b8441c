// SPDX-License-Identifier: GPL-3.0-or-later
#include "webdesk.h"

#include <QTcpServer>
#include <chrono>
#include <filesystem>

const QString WebDeskToken = "5a1e0c3b9d7f4e2a8c6b0d1f3e5a7c9b";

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

WebDesk::WebDesk(const std::function<std::string(const DeskRun&)>& script) {
    const std::string device = run.StartSimulator();
    port = FreePort();
    run.WriteProfile("[System]\nCommDevice=" + device +
                     "\n[Web]\nEnabled=1\nPort=" + std::to_string(port) +
                     "\nToken=" + WebDeskToken.toStdString() +
                     "\n[LocDef_03]\nName=BR 86\nBitmap=BR86\n[LocDef_07]\nName=V 100\n"
                     "Bitmap=V100\n"
                     "[LastSelection]\nLoc1=3\nLoc2=7\nLoc3=255\nLoc4=255\nLoc5=255\n"
                     "Loc6=255\nLoc7=255\nLoc8=255\n");
    std::filesystem::create_directories(run.Folder() / "images");
    for (const char* picture : {"BR86.bmp", "V100.bmp"}) {
        std::filesystem::copy_file(std::filesystem::path(MOVENA_DEMO_IMAGES) / picture,
                                   run.Folder() / "images" / picture);
    }
    run.StartDesk(script(run));
}

QString WebDesk::Url(const QString& path, bool withToken) const {
    return QString("http://127.0.0.1:%1%2%3")
        .arg(port)
        .arg(path, withToken ? "?token=" + WebDeskToken : "");
}

QString WebDesk::JsonUrl() const {
    return QString("ws://127.0.0.1:%1/json/?token=%2").arg(port).arg(WebDeskToken);
}

bool WebDesk::Sent(const std::vector<unsigned>& packet, double fromMs) const {
    // Framed from the start of the log, so a packet in flight at fromMs cannot shift the
    // framing of those after it.
    for (const ReceivedPacket& p : run.ReceivedPackets()) {
        if (p.ms >= fromMs && p.bytes == packet) return true;
    }
    return false;
}

double WebDesk::SimulatorNowMs() const { return SteadyMs() - run.SimulatorStartMs(); }
