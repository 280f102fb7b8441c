// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdljoystickread.h"

#include <SDL.h>

namespace {
// SDL's signed axis -32768..32767 onto the unsigned 0..65535 the throttles calibrate on.
uint16_t AxisPosition(SDL_Joystick* joystick, int axis) {
    if (axis >= SDL_JoystickNumAxes(joystick)) return 32768;  // a missing axis rests centred
    return static_cast<uint16_t>(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

// SDL keeps a little state per thread (its error text) and frees it by itself only for the
// threads it started: a thread of ours that read through SDL gives it back as it ends.
struct SdlThreadState {
    SdlThreadState() = default;
    ~SdlThreadState() { SDL_TLSCleanup(); }
    SdlThreadState(const SdlThreadState&) = delete;
    SdlThreadState& operator=(const SdlThreadState&) = delete;
};
}  // namespace

SdlJoystickRead::~SdlJoystickRead() {
    if (state_ != State::Running) return;
    for (int id = 0; id < JoystickCount; ++id) Close(id);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool SdlJoystickRead::Start() {
    if (state_ == State::NotStarted) {
        // The program has its own shutdown on SIGINT and SIGTERM; SDL must not take them over.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Throttles keep working while another window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        state_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? State::Running : State::Failed;
        // Nobody reads SDL's event queue: the reads below update the joysticks themselves.
        if (state_ == State::Running) SDL_JoystickEventState(SDL_IGNORE);
    }
    return state_ == State::Running;
}

void SdlJoystickRead::Close(int id) {
    if (open_[id] == nullptr) return;
    SDL_JoystickClose(open_[id]);
    open_[id] = nullptr;
}

int SdlJoystickRead::ReadJoystick(int id, JoystickPosition& position) {
    if (id < 0 || id >= JoystickCount) return JoystickResult::BadJoystickId;
    static thread_local SdlThreadState threadState;
    if (!Start()) return JoystickResult::NoDriver;

    // Also finds joysticks plugged in or pulled out since the last read.
    SDL_JoystickUpdate();
    // SDL's list stays as it is until this read is done, whatever other thread uses SDL.
    SDL_LockJoysticks();
    const int result = ReadListed(id, position);
    SDL_UnlockJoysticks();
    return result;
}

int SdlJoystickRead::ReadListed(int id, JoystickPosition& position) {
    if (id >= SDL_NumJoysticks()) {
        Close(id);
        return JoystickResult::Unplugged;
    }
    // The list moves up when a joystick before this one goes: follow the list, not the device.
    const SDL_JoystickID listed = SDL_JoystickGetDeviceInstanceID(id);
    if (open_[id] != nullptr &&
        (SDL_JoystickInstanceID(open_[id]) != listed || !SDL_JoystickGetAttached(open_[id]))) {
        Close(id);
    }
    if (open_[id] == nullptr) {
        open_[id] = SDL_JoystickOpen(id);
        if (open_[id] == nullptr) return JoystickResult::Unplugged;
        // A joystick opened just now has not been updated yet.
        SDL_JoystickUpdate();
    }

    SDL_Joystick* joystick = open_[id];
    position.X = AxisPosition(joystick, 0);
    position.Y = AxisPosition(joystick, 1);
    position.Buttons = 0;
    if (SDL_JoystickGetButton(joystick, 0) != 0) position.Buttons |= JoystickButton1;
    if (SDL_JoystickGetButton(joystick, 1) != 0) position.Buttons |= JoystickButton2;
    return JoystickResult::Read;
}
