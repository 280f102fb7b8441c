// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskcontrollers.h"

#include <algorithm>
#include <string>

#include "handcontrollers.h"
#include "messagesink.h"
#include "profile.h"

namespace {
// Profile keys of the controllers, each with its default.
constexpr const char* SystemSection = "System";
constexpr const char* IoCardControlledKey = "IoCardControlled";
constexpr int IoCardControlledDefault = 0;
constexpr const char* JoystickControlledKey = "JoystickControlled";
constexpr int JoystickControlledDefault = 0;
constexpr const char* JoystickCenteredKey = "JoystickCentered";
constexpr int JoystickCenteredDefault = 0;
}  // namespace

DeskControllers::DeskControllers(GameportThrottles* gameport, IoCardThrottles* ioCard,
                                 MessageSink& messages)
    : gameport_(gameport), ioCard_(ioCard), messages_(messages) {}

void DeskControllers::ReadSettings(const Profile& profile) {
    ioCardControlled_ =
        profile.GetProfileInt(SystemSection, IoCardControlledKey, IoCardControlledDefault) != 0;
    if (ioCardControlled_ && ioCard_ != nullptr) ioCard_->LoadSettings();

    if (!joystickChosen_) {
        joystickControlled_ = profile.GetProfileInt(SystemSection, JoystickControlledKey,
                                                    JoystickControlledDefault) != 0;
    }
    if (joystickControlled_) {
        ReadJoystickSettings(profile);
        TellMissingJoysticks();
    }
}

void DeskControllers::ReadJoystickSettings(const Profile& profile) {
    if (gameport_ != nullptr) gameport_->LoadCalibration();
    joystickCentered_ =
        profile.GetProfileInt(SystemSection, JoystickCenteredKey, JoystickCenteredDefault) == 1;
}

void DeskControllers::SetJoystickControlled(bool on, const Profile& profile) {
    joystickChosen_ = true;
    joystickControlled_ = on;
    missingJoysticksPoll_ = 0;
    if (!on) return;
    ReadJoystickSettings(profile);
    // Switched on anew: a joystick still missing is worth saying again.
    missingJoysticksTold_ = false;
    TellMissingJoysticks();
}

void DeskControllers::TellMissingJoysticks() {
    if (gameport_ == nullptr || missingJoysticksTold_) return;
    gameport_->Poll(joystickCentered_ ? 1 : 0);
    // A gameport read on a thread of its own answers this poll later: the next poll tick that
    // has the answer tells.
    missingJoysticksPoll_ = std::max<uint64_t>(gameport_->PollsAsked(), 1);
    TellMissingJoysticksOnceRead();
}

void DeskControllers::TellMissingJoysticksOnceRead() {
    if (!joystickControlled_) return;
    if (missingJoysticksPoll_ == 0 || gameport_ == nullptr) return;
    if (gameport_->PollsAsked() != 0 && gameport_->PollShown() < missingJoysticksPoll_) return;
    missingJoysticksPoll_ = 0;
    if (missingJoysticksTold_) return;
    const bool missingA = !gameport_->AxisReadable(0);
    const bool missingB = !gameport_->AxisReadable(2);
    if (!missingA && !missingB) return;
    missingJoysticksTold_ = true;
    const std::string text =
        missingA && missingB ? "Joystick A und B sind nicht angeschlossen. Die Regler 1 bis 4 "
                               "bleiben am Pult bedienbar."
        : missingA ? "Joystick A ist nicht angeschlossen. Die Regler 1 und 2 bleiben am Pult "
                     "bedienbar."
                   : "Joystick B ist nicht angeschlossen. Die Regler 3 und 4 bleiben am Pult "
                     "bedienbar.";
    messages_.ShowMessage(text, "Movena", MessageIcon::Warning, MessageButtons::Ok);
}

bool DeskControllers::Drives(int panel) const {
    if (panel < 0) return false;
    if (joystickControlled_) {
        return gameport_ != nullptr && panel < GameportThrottles::AxisCount &&
               gameport_->AxisReadable(panel);
    }
    return ioCardControlled_ && ioCard_ != nullptr && panel < IoCardThrottles::ChannelCount;
}

int DeskControllers::StepReading(int panel) const {
    if (joystickControlled_) return gameport_->StepReading(panel);
    return ioCard_->StepReading(panel);
}

void DeskControllers::Poll(const Reading& apply) {
    if (joystickControlled_) {
        if (gameport_ == nullptr) return;
        gameport_->Poll(joystickCentered_ ? 1 : 0);
        for (int k = 0; k < GameportThrottles::AxisCount; ++k) {
            // A missing joystick drives nothing: its panels stay with the desk.
            if (!gameport_->AxisReadable(k)) continue;
            // The gameport has no light input.
            apply(k, gameport_->DirectionReading(k), std::nullopt, gameport_->StepReading(k));
        }
    } else if (ioCardControlled_ && ioCard_ != nullptr && ioCard_->Poll() == 1) {
        for (int k = 0; k < IoCardThrottles::ChannelCount; ++k) {
            apply(k, ioCard_->DirectionReading(k), ioCard_->LightReading(k),
                  ioCard_->StepReading(k));
        }
    }
}
