// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <ctime>
#include <string>

#include "cardports.h"

class CIoCardInput;

// An analog input card in software, for the demo and the tests: it answers the card's register
// sequence (channel select, conversion start, a busy status for a short conversion, the result
// inverted as the card delivers it, two digital bytes) at whatever bases the card object uses.
//
// Its inputs can be set from outside the program through a text file, read again whenever it
// has changed (looked at once per poll, at the digital read). One setting a line, later lines
// win, values hexadecimal, '#' starts a comment:
//   channel1=80      throttle value of channel 1..8 as the monitor shows it (00 stop .. FF)
//   digital=5555     the sixteen digital inputs (bit 2k direction, bit 2k+1 light off)
//   stuck=6          the conversions of these channels (1..8, or "all") never end
// A setting not in the file keeps its start value: throttles at 00, all forward, lights on.
class SimulatedIoCard : public CardPorts {
public:
    static constexpr int ChannelCount = 8;
    // Status reads that show "busy" after each conversion start.
    static constexpr int ConversionReads = 1;
    static constexpr uint16_t StartDigitalWord = 0x5555;

    explicit SimulatedIoCard(const CIoCardInput& card, std::string inputFile = {});

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    // The inputs, as the file sets them.
    void SetRawValue(int channel, uint8_t raw) { raw_[channel] = raw; }
    void SetDigitalWord(uint16_t word) { digitalWord_ = word; }
    void SetStuck(int channel, bool stuck) { stuck_[channel] = stuck; }

    // Reads the file when it has changed since the last look; false when it could not be read.
    bool ReloadIfChanged();

private:
    void ApplySetting(const std::string& key, const std::string& value);

    const CIoCardInput& card_;
    std::string inputFile_;
    struct FileStamp {
        timespec modified{};
        long long size = -1;
        bool operator==(const FileStamp& other) const;
    } stamp_;

    std::array<uint8_t, ChannelCount> raw_{};
    uint16_t digitalWord_ = StartDigitalWord;
    std::bitset<ChannelCount> stuck_;
    int selected_ = 0;
    bool converting_ = false;
    int busyReads_ = 0;
};
