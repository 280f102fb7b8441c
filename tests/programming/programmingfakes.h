// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "escapekey.h"
#include "progressbar.h"
#include "serialtransport.h"
#include "tickclock.h"
#include "valuewindow.h"

// The programming track as the procedures see it through the serial channel: every packet
// written is recorded with the tick of each byte and answered at once by `answer`.
class ProgrammingTrack : public SerialTransport {
public:
    using Bytes = std::vector<uint8_t>;
    using Answer = std::function<Bytes(const Bytes& packet)>;

    ProgrammingTrack(TickClock& clock, Answer answer);

    int Read(uint8_t* buffer, int n) override;
    int Write(const uint8_t* buffer, int n) override;
    bool DeviceGone() const override { return gone; }

    // Set by an answer to make the device vanish, as an unplugged adapter does.
    std::atomic<bool> gone{false};
    std::vector<Bytes> packets;
    std::vector<uint32_t> byteTicks;

private:
    TickClock& clock_;
    Answer answer_;
    Bytes current_;
    Bytes incoming_;
};

// Every text the window was given, in order.
class RecordingValueWindow : public ValueWindow {
public:
    void SetTextNow(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Keeps the position as the control would, and counts the steps.
class RecordingProgressBar : public ProgressBar {
public:
    void SetRange(int max) override { maximum = max; }
    void SetStep(int s) override { step = s; }
    void SetPos(int p) override { position = p; }
    void StepIt() override {
        ++steps;
        position += step;
        if (position > maximum) position = 0;
    }
    int maximum = -1;
    int step = 0;
    int position = -1;
    int steps = 0;
};

// Down once it has been asked `upFor` times.
class CountingEscapeKey : public EscapeKey {
public:
    explicit CountingEscapeKey(int upFor = 1 << 30) : upFor_(upFor) {}
    bool Down() override { return asked_++ >= upFor_; }

private:
    int upFor_;
    int asked_ = 0;
};
