// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottleinput.h"

#include "withrottlecommand.h"

namespace {
using Effect = InputCoalescer::Effect;
using Act = WiThrottleCommand::Act;

Effect EffectOfAction(const WiThrottleCommand& command) {
    switch (command.act) {
        case Act::Speed:
            return command.value > 0 ? Effect::Speed : Effect::Stop;
        case Act::EmergencyStop:
        case Act::Idle:
            return Effect::Stop;
        default:
            return Effect::Ordered;
    }
}
}  // namespace

InputCoalescer::Input WiThrottleInputOf(std::string line) {
    using Kind = WiThrottleCommand::Kind;
    const WiThrottleCommand command = WiThrottleCommand::Parse(line);
    InputCoalescer::Input input;
    const bool oneLoco = command.address >= 0 && command.key != "*";
    switch (command.kind) {
        case Kind::Action:
            input.effect = oneLoco ? EffectOfAction(command) : Effect::Barrier;
            break;
        case Kind::Release:
            input.effect = oneLoco ? Effect::Stop : Effect::Barrier;
            break;
        case Kind::Acquire:
            input.effect = oneLoco && !command.byName ? Effect::Ordered : Effect::Barrier;
            break;
        case Kind::Name:
        case Kind::DeviceId:
        case Kind::Quit:
        case Kind::Power:
            input.effect = Effect::Barrier;
            break;
        case Kind::Unknown:
            // A throttle line not understood (V-1, say) may be a stop to another reading of the
            // protocol: nothing passes it.
            input.effect = !line.empty() && line.front() == 'M' ? Effect::Barrier : Effect::Ordered;
            break;
        case Kind::HeartbeatStart:
        case Kind::HeartbeatStop:
        case Kind::Heartbeat:
            // Concerns no loco: it holds up nothing and nothing needs to wait for it.
            input.effect = Effect::Ordered;
            break;
    }
    if (oneLoco && input.effect != Effect::Barrier) {
        input.loco = std::to_string(command.address);
        input.throttle = std::string(1, command.throttle);
    }
    input.text = std::move(line);
    return input;
}
