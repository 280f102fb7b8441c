// SPDX-License-Identifier: GPL-3.0-or-later
#include "backgroundgameport.h"

BackgroundGameport::BackgroundGameport(GameportThrottles& gameport) : gameport_(gameport) {
    newDirection_.fill(1);
    direction_.fill(1);
    thread_ = std::thread([this] { Run(); });
}

BackgroundGameport::~BackgroundGameport() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundGameport::LoadCalibration() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !reading_; });
    gameport_.LoadCalibration();
    // A read asked for before the load would come back in the old mode: it is not made.
    wanted_ = 0;
    newReadable_.fill(false);
    readable_.fill(false);
}

void BackgroundGameport::Poll(int centred) {
    {
        std::lock_guard lock(mutex_);
        shown_ = newPoll_;
        step_ = newStep_;
        direction_ = newDirection_;
        readable_ = newReadable_;
        wanted_ = ++asked_;
        wantedCentred_ = centred;
    }
    wake_.notify_one();
}

void BackgroundGameport::Hold() {
    std::unique_lock lock(mutex_);
    held_ = true;
    idle_.wait(lock, [this] { return !reading_; });
}

void BackgroundGameport::Resume() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    wake_.notify_one();
}

void BackgroundGameport::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || (wanted_ != 0 && !held_); });
        if (ending_) return;
        const uint64_t poll = wanted_;
        const int centred = wantedCentred_;
        wanted_ = 0;
        reading_ = true;
        lock.unlock();
        // An axis whose joystick could not be read keeps its reading, as the gameport's own do.
        gameport_.Poll(centred);
        std::array<int, AxisCount> step{};
        std::array<int, AxisCount> direction{};
        std::array<bool, AxisCount> readable{};
        for (int axis = 0; axis < AxisCount; ++axis) {
            step[axis] = gameport_.StepReading(axis);
            direction[axis] = gameport_.DirectionReading(axis);
            readable[axis] = gameport_.AxisReadable(axis);
        }
        lock.lock();
        reading_ = false;
        newPoll_ = poll;
        newStep_ = step;
        newDirection_ = direction;
        newReadable_ = readable;
        idle_.notify_all();
    }
}
