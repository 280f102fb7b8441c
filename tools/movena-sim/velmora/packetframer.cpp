// SPDX-License-Identifier: GPL-3.0-or-later
#include "packetframer.h"

#include "packetlength.h"

namespace {
constexpr uint8_t Lead = 0xFF;
}

bool PacketFramer::Take(uint8_t byte, int64_t nowUs) {
    packet_.clear();
    // A pause longer than FrameTimeoutUs since the last byte drops the unfinished packet before
    // this byte is looked at, so this byte may begin a fresh FF FF.
    if (!pending_.empty() && nowUs - lastByteUs_ > FrameTimeoutUs) {
        dropped_ += static_cast<int64_t>(pending_.size());
        pending_.clear();
    }
    lastByteUs_ = nowUs;

    // Both of the first two bytes must be FF. Any other byte drops what was gathered, and this
    // byte with it.
    if (pending_.size() < 2) {
        if (byte == Lead) {
            pending_.push_back(byte);
        } else {
            dropped_ += static_cast<int64_t>(pending_.size()) + 1;
            pending_.clear();
        }
        return false;
    }
    if (pending_.size() == 2) {
        if (byte == Lead) {
            // FF FF FF: the first FF was garbage, the last two may still lead a packet.
            ++dropped_;
            return false;
        }
        // A kind byte that PacketLength gives no length for drops the whole three-byte start.
        if (PacketLength(byte) == 0) {
            dropped_ += 3;
            pending_.clear();
            return false;
        }
    }
    pending_.push_back(byte);
    // The length comes from the kind byte at index 2. The finished buffer is swapped into packet_,
    // where it stays until the next Take clears it.
    if (static_cast<int>(pending_.size()) < PacketLength(pending_[2])) return false;
    packet_.swap(pending_);
    pending_.clear();
    return true;
}
