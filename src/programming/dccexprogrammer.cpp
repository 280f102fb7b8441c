// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammer.h"

#include "commandstationlink.h"
#include "dccexfamily.h"
#include "dccexmessages.h"
#include "linksender.h"

namespace {
using End = DccExProgrammingWait::End;
using Outcome = DccExProgrammingResult::Outcome;

bool Between(int number, int first, int last) { return number >= first && number <= last; }

// What the station's answer means for the operator.
DccExProgrammingResult Interpret(const DccExProgrammingWait::Outcome& answer, uint32_t timeoutMs) {
    DccExProgrammingResult result;
    result.timeoutMs = timeoutMs;
    switch (answer.end) {
        case End::Refused:
            result.outcome = Outcome::Refused;
            return result;
        case End::TimedOut:
            result.outcome = Outcome::TimedOut;
            return result;
        case End::ConnectionLost:
            result.outcome = Outcome::ConnectionLost;
            return result;
        case End::Abandoned:
            result.outcome = Outcome::Stopped;
            return result;
        case End::Answered:
            break;
    }
    const DccExStationEvent& event = answer.result;
    if (event.What == DccExStationEvent::Kind::LongAddressUnsupported) {
        result.outcome = Outcome::LongAddressUnsupported;
        result.code = event.Address;
        return result;
    }
    const int value = event.Result();
    if (value >= 0) {
        result.outcome = Outcome::Done;
        result.value = value;
        return result;
    }
    result.code = value;
    switch (value) {
        case DccExStationEvent::NoAcknowledge:
            result.outcome = Outcome::NoAcknowledge;
            break;
        case DccExStationEvent::CannotMeasure:
            result.outcome = Outcome::CannotMeasure;
            break;
        case DccExStationEvent::NoProgrammingTrack:
            result.outcome = Outcome::NoProgrammingTrack;
            break;
        default:
            result.outcome = Outcome::FailureCode;
            break;
    }
    return result;
}
}  // namespace

DccExProgrammer::DccExProgrammer(LinkSender& sender, DccExFamily& family, Deliver deliver)
    : sender_(sender), family_(family), deliver_(std::move(deliver)) {}

DccExProgrammer::~DccExProgrammer() {
    if (!Running()) return;
    {
        std::lock_guard lock(running_->mutex);
        running_->ended = true;
    }
    DccExFamily& family = family_;
    sender_.Run([&family](CommandStationLink& link) { family.AbandonProgramming(link); });
}

bool DccExProgrammer::Running() const {
    if (!running_) return false;
    std::lock_guard lock(running_->mutex);
    return !running_->ended;
}

bool DccExProgrammer::Begin(Done done) {
    if (Running()) return false;
    running_ = std::make_shared<Operation>();
    running_->done = std::move(done);
    return true;
}

void DccExProgrammer::End(const std::shared_ptr<Operation>& operation, const Result& result) {
    Done done;
    {
        std::lock_guard lock(operation->mutex);
        if (operation->ended) return;
        operation->ended = true;
        done = std::move(operation->done);
    }
    if (done) done(result);
}

void DccExProgrammer::Hand(const Deliver& deliver, const std::shared_ptr<Operation>& operation,
                           const Result& result) {
    if (deliver) {
        deliver([operation, result] { End(operation, result); });
    } else {
        End(operation, result);
    }
}

bool DccExProgrammer::Start(const DccExProgrammingRequest& request, Done done) {
    if (!request.InRange() || !Begin(std::move(done))) return false;
    const uint32_t timeoutMs = request.IsAddress() ? addressTimeoutMs_ : cvTimeoutMs_;
    std::shared_ptr<Operation> operation = running_;
    DccExFamily& family = family_;
    // What runs on the line's thread holds no reference to this programmer, which may go first.
    sender_.Run(
        [deliver = deliver_, &family, operation, request, timeoutMs](CommandStationLink& link) {
            // Stopped before it went out: nothing is sent.
            {
                std::lock_guard lock(operation->mutex);
                if (operation->ended) return;
            }
            auto answered = [deliver, operation,
                             timeoutMs](const DccExProgrammingWait::Outcome& answer) {
                Hand(deliver, operation, Interpret(answer, timeoutMs));
            };
            if (!family.BeginProgramming(link, request, timeoutMs, answered)) {
                // The family still waits for an operation of another programmer.
                Hand(deliver, operation, Result{Outcome::Refused, std::nullopt, 0, timeoutMs});
            }
        });
    return true;
}

void DccExProgrammer::Stop() {
    if (!Running()) return;
    std::shared_ptr<Operation> operation = running_;
    End(operation, Result{Outcome::Stopped, std::nullopt, 0, 0});
    DccExFamily& family = family_;
    sender_.Run([&family](CommandStationLink& link) { family.AbandonProgramming(link); });
}

bool DccExProgrammer::SendOnMain(std::string line, Done done) {
    if (!Begin(std::move(done))) return false;
    std::shared_ptr<Operation> operation = running_;
    DccExFamily& family = family_;
    sender_.Run([deliver = deliver_, &family, operation, line](CommandStationLink& link) {
        const bool sent = family.SendLine(link, line);
        Hand(deliver, operation,
             Result{sent ? Outcome::SentOnMain : Outcome::ConnectionLost, std::nullopt, 0, 0});
    });
    return true;
}

bool DccExProgrammer::WriteCvOnMain(int cab, int cv, int value, Done done) {
    if (!Between(cab, FirstCab, LastCab) ||
        !DccExProgrammingRequest::WriteCv(cv, value).InRange()) {
        return false;
    }
    return SendOnMain(DccExCommand::WriteCvOnMain(cab, cv, value), std::move(done));
}

bool DccExProgrammer::WriteBitOnMain(int cab, int cv, int bit, int value, Done done) {
    if (!Between(cab, FirstCab, LastCab) ||
        !DccExProgrammingRequest::WriteBit(cv, bit, value).InRange()) {
        return false;
    }
    return SendOnMain(DccExCommand::WriteBitOnMain(cab, cv, bit, value), std::move(done));
}
