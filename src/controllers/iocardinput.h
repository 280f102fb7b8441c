// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "handcontrollers.h"

class CardPorts;
class Profile;
class TickClock;

// The analog input card: eight analog channels, one throttle each, and sixteen digital inputs,
// a direction and a light input for each throttle. Reads the card through its registers and
// turns each channel into a speed step, a direction and a light state.
class CIoCardInput : public IoCardThrottles {
public:
    // A conversion that has not ended after this long counts as failed.
    static constexpr uint32_t ConversionDeadlineMs = 10;

    explicit CIoCardInput(TickClock& clock);

    // Where the settings come from; without a profile every setting takes its default.
    void UseProfile(const Profile* profile) { profile_ = profile; }
    // The card's ports; without any every conversion fails.
    void UsePorts(CardPorts* ports) { ports_ = ports; }

    void LoadSettings() override;
    int Poll() override;
    uint16_t ReadDigitalWord();
    int ReadAnalogChannel(int channel);
    void MapChannel(int channel, uint16_t word);

    int StepReading(int channel) const override { return stepReading_[channel]; }
    int DirectionReading(int channel) const override { return directionReading_[channel]; }
    int LightReading(int channel) const override { return lightReading_[channel]; }
    uint8_t RawValue(int channel) const { return rawValue_[channel]; }
    uint16_t DigitalWord() const { return digitalWord_; }
    int AnalogBase() const { return analogBase_; }
    int DigitalBase() const { return digitalBase_; }
    int ChannelLow(int channel) const { return channelLow_[channel]; }
    int ChannelHigh(int channel) const { return channelHigh_[channel]; }

private:
    uint8_t In(int port);
    void Out(int port, uint8_t value);

    TickClock& clock_;
    const Profile* profile_ = nullptr;
    CardPorts* ports_ = nullptr;
    std::array<uint8_t, ChannelCount> rawValue_{};
    uint16_t digitalWord_ = 0;
    int analogBase_ = 0;
    int digitalBase_ = 0;
    std::array<int, ChannelCount> stepReading_{};
    std::array<int, ChannelCount> directionReading_;
    std::array<int, ChannelCount> lightReading_;
    std::array<int, ChannelCount> channelLow_{};
    std::array<int, ChannelCount> channelHigh_{};
};

// A profile value as the card reads it: a hexadecimal number, with or without "0x"; text that
// does not start with one gives the fallback.
int ParseCardHex(const std::string& text, int fallback);
