// SPDX-License-Identifier: GPL-3.0-or-later
#include "programmingfakes.h"

#include "packetlength.h"

ProgrammingTrack::ProgrammingTrack(TickClock& clock, Answer answer)
    : clock_(clock), answer_(std::move(answer)) {}

int ProgrammingTrack::Read(uint8_t* buffer, int n) {
    int count = 0;
    while (count < n && !incoming_.empty()) {
        buffer[count++] = incoming_.front();
        incoming_.erase(incoming_.begin());
    }
    return count;
}

int ProgrammingTrack::Write(const uint8_t* buffer, int n) {
    for (int i = 0; i < n; ++i) {
        byteTicks.push_back(clock_.Ticks());
        current_.push_back(buffer[i]);
        if (current_.size() >= 3 &&
            current_.size() == static_cast<std::size_t>(PacketLength(current_[2]))) {
            packets.push_back(current_);
            const Bytes reply = answer_(current_);
            incoming_.insert(incoming_.end(), reply.begin(), reply.end());
            current_.clear();
        }
    }
    return 1;
}
