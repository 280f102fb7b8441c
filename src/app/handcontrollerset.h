// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "backgroundgameport.h"
#include "backgroundiocard.h"
#include "gameportinput.h"
#include "iocardinput.h"
#include "joystickread.h"

class CardPorts;
class MessageSink;
class Profile;
class TickClock;
class X86CardPorts;

// The program's one gameport object and one card object, with the hardware beneath them. Built
// before start-up; once the profile is known, Configure hands it to both and picks the card's
// ports: the real ones, or the simulated card when the profile asks for it.
class HandControllerSet {
public:
    // Null joysticks: SDL's.
    explicit HandControllerSet(TickClock& clock, std::unique_ptr<JoystickRead> joysticks = {});
    ~HandControllerSet();

    // profileFolder ends with '/'.
    void Configure(Profile& profile, const std::string& profileFolder);
    // With card control on in the profile and the card's ports out of reach, tells the operator
    // once what to do about it.
    void ReportUnreachableCard(const Profile& profile, MessageSink& messages);

    CGameportInput& Gameport() { return gameport_; }
    // The gameport as the desk polls it: the joysticks are read on a thread of their own, so
    // a slow read never reaches the window.
    BackgroundGameport& DeskGameport() { return deskGameport_; }
    CIoCardInput& IoCard() { return ioCard_; }
    // The card as the desk polls it: read on a thread of its own, so its waits never reach
    // the window.
    BackgroundIoCard& DeskIoCard() { return deskCard_; }
    // The file the simulated card takes its inputs from; empty with the real card.
    const std::string& SimulationFile() const { return simulationFile_; }

private:
    std::unique_ptr<JoystickRead> joysticks_;
    CGameportInput gameport_;
    BackgroundGameport deskGameport_{gameport_};
    CIoCardInput ioCard_;
    BackgroundIoCard deskCard_{ioCard_};
    std::unique_ptr<CardPorts> ports_;
    X86CardPorts* hardware_ = nullptr;  // ports_, when they are the real ones
    std::string simulationFile_;
    bool unreachableTold_ = false;
};
