// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulatediocard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "iocardinput.h"

namespace {
// Register offsets, as the card object uses them.
constexpr int ConversionPort = 0;
constexpr int StatusPort = 1;
constexpr int ChannelSelectPort = 3;
constexpr int DigitalLowPort = 0;
constexpr int DigitalHighPort = 1;
constexpr uint8_t StartConversion = 255;
constexpr uint8_t StatusBusy = 0x01;

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A hexadecimal number up to limit, or -1.
long HexValue(const std::string& text, long limit) {
    if (text.empty()) return -1;
    std::size_t used = 0;
    long value = -1;
    try {
        value = std::stol(text, &used, 16);
    } catch (...) {
        return -1;
    }
    return used == text.size() && value >= 0 && value <= limit ? value : -1;
}
}  // namespace

bool SimulatedIoCard::FileStamp::operator==(const FileStamp& other) const {
    return modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           size == other.size;
}

SimulatedIoCard::SimulatedIoCard(const CIoCardInput& card, std::string inputFile)
    : card_(card), inputFile_(std::move(inputFile)) {}

uint8_t SimulatedIoCard::In(uint16_t port) {
    const uint16_t analog = static_cast<uint16_t>(card_.AnalogBase());
    const uint16_t digital = static_cast<uint16_t>(card_.DigitalBase());
    if (port == static_cast<uint16_t>(digital + DigitalLowPort)) {
        // Each poll begins with the digital word: the moment to take in what changed outside.
        ReloadIfChanged();
        return static_cast<uint8_t>(digitalWord_ & 0xFF);
    }
    if (port == static_cast<uint16_t>(digital + DigitalHighPort)) {
        return static_cast<uint8_t>(digitalWord_ >> 8);
    }
    if (port == static_cast<uint16_t>(analog + StatusPort)) {
        if (!converting_) return 0;
        if (stuck_[selected_]) return StatusBusy;
        if (busyReads_ > 0) {
            --busyReads_;
            return StatusBusy;
        }
        return 0;
    }
    if (port == static_cast<uint16_t>(analog + ConversionPort)) {
        converting_ = false;
        // The card delivers the inverse of what the throttle reads.
        return static_cast<uint8_t>(255 - raw_[selected_]);
    }
    return 0xFF;  // nothing answers there
}

void SimulatedIoCard::Out(uint16_t port, uint8_t value) {
    const uint16_t analog = static_cast<uint16_t>(card_.AnalogBase());
    if (port == static_cast<uint16_t>(analog + ChannelSelectPort)) {
        selected_ = (value >> 3) & 7;
        converting_ = false;
    } else if (port == static_cast<uint16_t>(analog + ConversionPort) && value == StartConversion) {
        converting_ = true;
        busyReads_ = ConversionReads;
    }
}

bool SimulatedIoCard::ReloadIfChanged() {
    if (inputFile_.empty()) return true;
    struct stat info {};
    if (stat(inputFile_.c_str(), &info) != 0) return false;
    const FileStamp now{info.st_mtim, static_cast<long long>(info.st_size)};
    if (now == stamp_) return true;

    std::ifstream in(inputFile_);
    if (!in) return false;
    stamp_ = now;
    // The file is the card's whole state: what it does not set is back at its start value.
    raw_.fill(0);
    digitalWord_ = StartDigitalWord;
    stuck_.reset();
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        ApplySetting(Lower(Trimmed(line.substr(0, equals))), Trimmed(line.substr(equals + 1)));
    }
    return true;
}

void SimulatedIoCard::ApplySetting(const std::string& key, const std::string& value) {
    if (key.rfind("channel", 0) == 0 && key.size() == 8 && key[7] >= '1' && key[7] <= '8') {
        const long raw = HexValue(value, 0xFF);
        if (raw >= 0) raw_[key[7] - '1'] = static_cast<uint8_t>(raw);
    } else if (key == "digital") {
        const long word = HexValue(value, 0xFFFF);
        if (word >= 0) digitalWord_ = static_cast<uint16_t>(word);
    } else if (key == "stuck") {
        // The line names every stuck channel; an empty one frees them all.
        stuck_.reset();
        if (Lower(value) == "all") {
            stuck_.set();
            return;
        }
        std::string list = value;
        std::replace(list.begin(), list.end(), ',', ' ');
        std::istringstream channels(list);
        int channel = 0;
        while (channels >> channel) {
            if (channel >= 1 && channel <= ChannelCount) stuck_[channel - 1] = true;
        }
    }
}
