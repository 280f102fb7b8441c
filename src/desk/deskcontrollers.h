// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class GameportThrottles;
class IoCardThrottles;
class MessageSink;
class Profile;

// The hand controllers as the desk follows them: which one is active (the gameport's levers or
// the I/O card's channels, at most one), which panels it drives, its readings on each poll, and
// the one warning about joysticks that are not plugged in. What a reading does to a panel is
// the desk's business: this only delivers it.
class DeskControllers {
public:
    // A reading for a panel. light is empty where the controller has no light input.
    using Reading =
        std::function<void(int panel, int direction, std::optional<int> light, int step)>;

    // A null controller is simply not polled.
    DeskControllers(GameportThrottles* gameport, IoCardThrottles* ioCard, MessageSink& messages);

    // Which controller is active, from section System; loads its calibration or settings.
    void ReadSettings(const Profile& profile);
    // The operator switches the gameport on or off. On reads the centring setting and the
    // calibration as a start with it on does, and tells once which joystick is missing. The
    // choice holds over "new" and "open", which set the desk up again.
    void SetJoystickControlled(bool on, const Profile& profile);

    bool JoystickControlled() const { return joystickControlled_; }
    bool IoCardControlled() const { return ioCardControlled_; }
    bool JoystickCentered() const { return joystickCentered_; }
    // A lever or a card channel drives the panel; its display and keys then do not. A panel
    // whose joystick is missing stays with the desk.
    bool Drives(int panel) const;
    // The active controller's last step reading for a panel it drives.
    int StepReading(int panel) const;

    // Polls the active controller and hands each panel's reading to apply, in panel order.
    void Poll(const Reading& apply);
    // Names the joysticks that did not answer once the poll asked for that has been read,
    // unless already told.
    void TellMissingJoysticksOnceRead();

private:
    // Centring setting and calibration of the gameport.
    void ReadJoystickSettings(const Profile& profile);
    // Polls the gameport once and names the joysticks that did not answer, unless already told:
    // at once when the gameport is read in place, else once that poll's readings are in.
    void TellMissingJoysticks();

    GameportThrottles* gameport_;
    IoCardThrottles* ioCard_;
    MessageSink& messages_;

    bool joystickControlled_ = false;
    // The operator has switched the gameport from the menu: the profile's value no longer counts.
    bool joystickChosen_ = false;
    bool missingJoysticksTold_ = false;
    // The gameport's poll whose readings tell which joysticks are missing; 0 when none waits.
    uint64_t missingJoysticksPoll_ = 0;
    bool ioCardControlled_ = false;
    bool joystickCentered_ = false;
};
