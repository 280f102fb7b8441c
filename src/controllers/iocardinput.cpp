// SPDX-License-Identifier: GPL-3.0-or-later
#include "iocardinput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cardports.h"
#include "profile.h"
#include "tickclock.h"

namespace {
constexpr const char* IoCardSection = "IoCard";
constexpr const char* AnalogBaseKey = "BaseAddressAnalog";
constexpr const char* AnalogBaseDefault = "300";
constexpr const char* DigitalBaseKey = "BaseAddressDigital";
constexpr const char* DigitalBaseDefault = "308";
constexpr const char* ChannelLowKeyFormat = "Channel_LO_%02d";
constexpr const char* ChannelLowDefault = "0";
constexpr const char* ChannelHighKeyFormat = "Channel_HI_%02d";
constexpr const char* ChannelHighDefault = "FF";

// Registers, as offsets from the analog and the digital base.
constexpr int ChannelSelectPort = 3;
constexpr int ConversionPort = 0;  // write: start; read: result
constexpr int StatusPort = 1;
constexpr uint8_t StatusBusy = 0x01;
constexpr uint8_t StartConversion = 255;
constexpr int ChannelSelectShift = 3;
constexpr int DigitalLowPort = 0;
constexpr int DigitalHighPort = 1;

// How long a wait sleeps between two looks at the status. The card converts in microseconds,
// so one millisecond keeps a poll short and costs no processor time.
constexpr uint32_t StatusPollMs = 1;

constexpr int MaxStep = 14;
// The card's step width: the single-precision number nearest to 1/14, a little above it, so that
// stored calibrations keep giving the steps they were set up for. A raw value at ChannelHigh
// therefore reads 13.
constexpr double StepFraction = static_cast<double>(0.071428575f);

std::string ChannelKey(const char* format, int channel) {
    char key[24];
    std::snprintf(key, sizeof key, format, channel + 1);
    return key;
}
}  // namespace

int ParseCardHex(const std::string& text, int fallback) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const unsigned long value = std::strtoul(begin, &end, 16);
    if (end == begin) return fallback;
    return static_cast<int>(static_cast<unsigned>(value));
}

CIoCardInput::CIoCardInput(TickClock& clock) : clock_(clock) {
    directionReading_.fill(1);
    lightReading_.fill(1);
}

void CIoCardInput::LoadSettings() {
    auto read = [this](const std::string& key, const char* defaultText) {
        const int fallback = ParseCardHex(defaultText, 0);
        if (profile_ == nullptr) return fallback;
        return ParseCardHex(profile_->GetProfileString(IoCardSection, key, defaultText), fallback);
    };
    analogBase_ = read(AnalogBaseKey, AnalogBaseDefault);
    digitalBase_ = read(DigitalBaseKey, DigitalBaseDefault);
    for (int k = 0; k < ChannelCount; ++k) {
        channelLow_[k] = read(ChannelKey(ChannelLowKeyFormat, k), ChannelLowDefault);
        channelHigh_[k] = read(ChannelKey(ChannelHighKeyFormat, k), ChannelHighDefault);
    }
}

int CIoCardInput::Poll() {
    ReadDigitalWord();
    for (int k = 0; k < ChannelCount; ++k) {
        // No retry: the next poll starts again at channel 0.
        if (!ReadAnalogChannel(k)) return 0;
        MapChannel(k, digitalWord_);
    }
    return 1;
}

uint16_t CIoCardInput::ReadDigitalWord() {
    digitalWord_ = 0;
    const uint8_t low = In(digitalBase_ + DigitalLowPort);
    const uint8_t high = In(digitalBase_ + DigitalHighPort);
    digitalWord_ = static_cast<uint16_t>(low | (high << 8));
    return digitalWord_;
}

int CIoCardInput::ReadAnalogChannel(int channel) {
    Out(analogBase_ + ChannelSelectPort, static_cast<uint8_t>(channel << ChannelSelectShift));
    // The multiplexer settles before the conversion starts: wait until the tick has moved on.
    const uint32_t selected = clock_.Ticks();
    while (!TickReached(clock_.Ticks(), selected + 1)) clock_.Pause(StatusPollMs);
    Out(analogBase_ + ConversionPort, StartConversion);

    // The status is always looked at once before the deadline counts.
    const uint32_t deadline = clock_.Ticks() + ConversionDeadlineMs;
    for (;;) {
        if ((In(analogBase_ + StatusPort) & StatusBusy) == 0) {
            rawValue_[channel] = static_cast<uint8_t>(255 - In(analogBase_ + ConversionPort));
            return 1;
        }
        if (TickReached(clock_.Ticks(), deadline)) return 0;
        clock_.Pause(StatusPollMs);
    }
}

void CIoCardInput::MapChannel(int channel, uint16_t word) {
    const int span = channelHigh_[channel] - channelLow_[channel];
    const int raw = rawValue_[channel];
    const int rel = raw > channelLow_[channel] ? raw - channelLow_[channel] : 0;

    // A channel whose two ends coincide has no travel and reads stop; one calibrated the wrong
    // way round reads stop everywhere.
    int step = 0;
    if (span > 0) {
        const double steps = std::trunc(rel / (span * StepFraction));
        step = steps < 0 ? 0 : steps >= MaxStep ? MaxStep : static_cast<int>(steps);
    }
    stepReading_[channel] = step;
    directionReading_[channel] = (word >> (2 * channel)) & 1 ? 1 : 0;
    // The light input is active low.
    lightReading_[channel] = (word >> (2 * channel + 1)) & 1 ? 0 : 1;
}

uint8_t CIoCardInput::In(int port) {
    return ports_ ? ports_->In(static_cast<uint16_t>(port)) : 0xFF;
}

void CIoCardInput::Out(int port, uint8_t value) {
    if (ports_) ports_->Out(static_cast<uint16_t>(port), value);
}
