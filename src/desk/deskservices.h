// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

class CMovenaDoc;
class CommandStationLink;
class DeskStatus;
class GameportThrottles;
class IoCardThrottles;
class LinkSender;
class MessageSink;
class OneShotTimers;
class Profile;
class TickClock;

// What the throttle desk works with; all of it is owned by the application and outlives the
// view.
struct DeskServices {
    CMovenaDoc& Doc;
    Profile& Settings;
    CommandStationLink& Link;
    // The application's SendEnabled: 1 lets the desk send loco packets.
    const int& SendEnabled;
    TickClock& Clock;
    MessageSink& Messages;
    DeskStatus& Status;
    // A controller left null is not polled.
    GameportThrottles* Gameport = nullptr;
    IoCardThrottles* IoCard = nullptr;
    // Null: the view runs its own timers on the Qt event loop.
    OneShotTimers* Timers = nullptr;
    // Where the selectors find the loco pictures, ending with '/'.
    std::string ImagesFolder;
    // The owner of the line that the desk hands its packets to; null: the desk sends at once
    // on its own thread.
    LinkSender* Sender = nullptr;
};
