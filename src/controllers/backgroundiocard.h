// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "handcontrollers.h"

// The card as the desk polls it, with the card's own poll (eight conversions, each with its
// busy-bit wait) moved to a thread of its own, so the window never waits for the card. Each
// Poll of the desk hands out the readings of the poll before and asks for the next one: the
// card is read at the desk's rate and only while the desk polls it, one poll behind.
class BackgroundIoCard : public IoCardThrottles {
public:
    explicit BackgroundIoCard(IoCardThrottles& card);
    ~BackgroundIoCard() override;
    BackgroundIoCard(const BackgroundIoCard&) = delete;
    BackgroundIoCard& operator=(const BackgroundIoCard&) = delete;

    // Waits for a poll under way; the card is then the caller's alone.
    void LoadSettings() override;
    int Poll() override;
    int StepReading(int channel) const override { return Valid(channel) ? step_[channel] : 0; }
    int DirectionReading(int channel) const override {
        return Valid(channel) ? direction_[channel] : 1;
    }
    int LightReading(int channel) const override { return Valid(channel) ? light_[channel] : 1; }

    // While held, no poll runs; Hold returns once the one under way has ended. For the card's
    // monitor, which reads the card itself.
    void Hold();
    void Resume();

private:
    static bool Valid(int channel) { return channel >= 0 && channel < ChannelCount; }
    void Run();

    IoCardThrottles& card_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool asked_ = false;
    bool polling_ = false;
    bool held_ = false;
    bool ending_ = false;
    // The newest poll's result and readings, published by the polling thread.
    int result_ = 0;
    std::array<int, ChannelCount> newStep_{};
    std::array<int, ChannelCount> newDirection_{};
    std::array<int, ChannelCount> newLight_{};
    // What the desk reads, copied at its Poll on its own thread.
    std::array<int, ChannelCount> step_{};
    std::array<int, ChannelCount> direction_{};
    std::array<int, ChannelCount> light_{};
    std::thread thread_;
};
