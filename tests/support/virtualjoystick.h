// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <SDL.h>

#include <string>

// SDL's own joystick code for a test, with a virtual game controller in place of a device.
// Header only: only the tests that link SDL include it.

// Starts SDL's joystick subsystem without its signal handlers and its HID layer. Empty when it
// runs, else SDL's reason. Real devices would come first in SDL's list, so a test skips when
// SDL_NumJoysticks() is not 0 right after.
inline std::string StartSdlJoysticks() {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? std::string() : SDL_GetError();
}

// A virtual controller with two axes and two buttons. Detach before SDL's joystick subsystem
// is shut down.
class VirtualJoystick {
public:
    // Empty when attached and opened, else SDL's reason.
    std::string Attach() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
        if (index < 0) return SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        if (joystick_ == nullptr) return SDL_GetError();
        instance_ = SDL_JoystickInstanceID(joystick_);
        return {};
    }
    void Detach() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
        }
    }
    SDL_Joystick* Handle() const { return joystick_; }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};
