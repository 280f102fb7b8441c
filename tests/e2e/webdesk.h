// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "deskrun.h"

// The key every web desk of the tests is given.
extern const QString WebDeskToken;

// A port nobody listens on right now.
quint16 FreePort();
// Milliseconds of the steady and of the wall clock.
double SteadyMs();
double WallMs();
// A loco packet as the desk sends it for a slot (0..7).
std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte);

// A desk with BR 86 (3) on panel 1, V 100 (7) on panel 2 and the other panels empty, its web
// server on a free port with a known token, the roster's pictures as the demo has them.
struct WebDesk {
    // The script is made once the desk's folder exists, so it may name files in it.
    explicit WebDesk(const std::function<std::string(const DeskRun&)>& script);
    QString Url(const QString& path, bool withToken = true) const;
    // The WebSocket's address, with the token.
    QString JsonUrl() const;
    // True once a packet the desk sent after fromMs (the simulator's time) is this one.
    bool Sent(const std::vector<unsigned>& packet, double fromMs) const;
    double SimulatorNowMs() const;

    DeskRun run;
    quint16 port = 0;
};
