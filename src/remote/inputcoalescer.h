// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What one network client asked for and the desk has not carried out yet, in the order it
// came, with speeds merged as the line merges them: a newer speed for a loco replaces the one
// still waiting, so a slider swept on a phone or a page costs the desk one change, not one per
// message. Nothing else is merged or moved:
// - a stop (speed 0, emergency stop, idle, release, quit) is never replaced and nothing merges
//   into it or across it: it keeps its place before every later input of its loco;
// - a speed merges only into the newest waiting input of the same loco, when that is a speed
//   from the same throttle and no input that concerns several locos came after it, so
//   direction-then-speed and every other order between inputs of one loco stays as sent;
// - an input that concerns the whole client or an unknown loco (acquire by name, quit, a
//   command for all locos of a throttle) is a barrier: nothing merges across it.
// Socket-free and window-free; the front end says what each input is and carries it out.
class InputCoalescer {
public:
    enum class Effect {
        Speed,    // sets a running speed: replaced by a newer speed of the same loco
        Ordered,  // anything else about one loco (direction, light, acquire, query)
        Stop,     // stops or lets go of the loco: never replaced
        Barrier,  // concerns several locos or the whole client
    };

    struct Input {
        Effect effect = Effect::Ordered;
        // The loco it concerns; inputs of different locos never hold each other up.
        std::string loco;
        // Which throttle of the client sent it: speeds merge only within one throttle, since
        // the throttle that asked is the one not told of its own change.
        std::string throttle;
        // What the front end carries out (a line, a message).
        std::string text;
        // The texts of the speeds this one replaced, oldest first; kept only when asked for
        // (a front end that answers every message).
        std::vector<std::string> replaced;
    };

    explicit InputCoalescer(bool keepReplaced = false) : keepReplaced_(keepReplaced) {}

    // Queues the input, or merges it into the waiting speed it replaces. True when merged.
    bool Put(Input input);
    // The oldest waiting input.
    std::optional<Input> Take();
    // Carries out waiting inputs, oldest first, until the budget of time is spent (at least
    // one) or `carryOut` says to stop (the client is gone). Returns how many were carried out.
    // A front end calls it once per turn of the event loop, so a flood takes its share of the
    // window thread and the desk's own keys and the other clients get theirs.
    std::size_t CarryOut(std::chrono::microseconds budget,
                         const std::function<bool(Input&)>& carryOut);
    bool Empty() const { return waiting_.empty(); }
    std::size_t Size() const { return waiting_.size(); }
    // Inputs merged away since the start (for figures and tests).
    std::size_t Merged() const { return merged_; }

private:
    std::deque<Input> waiting_;
    bool keepReplaced_;
    std::size_t merged_ = 0;
};
