// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "joystickread.h"

struct _SDL_Joystick;

// Joysticks through SDL's joystick subsystem: joystick ids 0 and 1 are the first two joysticks
// SDL lists, X and Y its axes 0 and 1, buttons 1 and 2 its buttons 0 and 1. A joystick plugged
// in or pulled out is seen at the next read. SDL starts at the first read, so a program that
// never reads pays nothing for it. Reads may come from any one thread at a time: SDL starts,
// updates and is read on the thread that reads (the desk's gameport reads on a thread of its
// own), and SDL's own lock keeps its list of joysticks still during a read.
class SdlJoystickRead : public JoystickRead {
public:
    static constexpr int JoystickCount = 2;

    SdlJoystickRead() = default;
    ~SdlJoystickRead() override;
    SdlJoystickRead(const SdlJoystickRead&) = delete;
    SdlJoystickRead& operator=(const SdlJoystickRead&) = delete;

    int ReadJoystick(int id, JoystickPosition& position) override;

private:
    bool Start();
    void Close(int id);
    int ReadListed(int id, JoystickPosition& position);

    enum class State { NotStarted, Running, Failed };
    State state_ = State::NotStarted;
    _SDL_Joystick* open_[JoystickCount] = {};
};
