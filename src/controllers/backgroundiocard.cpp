// SPDX-License-Identifier: GPL-3.0-or-later
#include "backgroundiocard.h"

BackgroundIoCard::BackgroundIoCard(IoCardThrottles& card) : card_(card) {
    newDirection_.fill(1);
    newLight_.fill(1);
    direction_.fill(1);
    light_.fill(1);
    thread_ = std::thread([this] { Run(); });
}

BackgroundIoCard::~BackgroundIoCard() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundIoCard::LoadSettings() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !polling_; });
    card_.LoadSettings();
}

int BackgroundIoCard::Poll() {
    int result = 0;
    {
        std::lock_guard lock(mutex_);
        result = result_;
        step_ = newStep_;
        direction_ = newDirection_;
        light_ = newLight_;
        asked_ = true;
    }
    wake_.notify_one();
    return result;
}

void BackgroundIoCard::Hold() {
    std::unique_lock lock(mutex_);
    held_ = true;
    idle_.wait(lock, [this] { return !polling_; });
}

void BackgroundIoCard::Resume() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    wake_.notify_one();
}

void BackgroundIoCard::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || (asked_ && !held_); });
        if (ending_) return;
        asked_ = false;
        polling_ = true;
        lock.unlock();
        const int result = card_.Poll();
        std::array<int, ChannelCount> step{};
        std::array<int, ChannelCount> direction{};
        std::array<int, ChannelCount> light{};
        for (int k = 0; k < ChannelCount; ++k) {
            step[k] = card_.StepReading(k);
            direction[k] = card_.DirectionReading(k);
            light[k] = card_.LightReading(k);
        }
        lock.lock();
        polling_ = false;
        // A failed poll leaves the readings as they were, as the card's own do.
        result_ = result;
        if (result == 1) {
            newStep_ = step;
            newDirection_ = direction;
            newLight_ = light;
        }
        idle_.notify_all();
    }
}
