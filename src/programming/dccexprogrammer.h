// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "dccexprogrammingoutcome.h"
#include "dccexprogrammingrequest.h"

class DccExFamily;
class LinkSender;

// Programs decoders through a DCC-EX station: one operation at a time on its programming
// track, and writes on the main to a loco on the layout. The command goes out on the line's
// owner, and the station's result comes back through the family's own reading of the line,
// so the station's other lines reach the desk while the decoder works. The call that starts an
// operation returns at once; done is called once, through deliver, when it has ended.
//
// The station cannot be told to stop an operation: Stop ends the wait at once, and the family
// drops the station's late result, so the next operation never takes it for its own.
class DccExProgrammer {
public:
    using Result = DccExProgrammingResult;
    using Outcome = Result::Outcome;
    using Done = std::function<void(const Result&)>;
    // Carries a call from the line's thread to the thread that started the operation; without
    // it, done runs on the line's thread.
    using Deliver = std::function<void(std::function<void()>)>;

    static constexpr int FirstCab = 1;
    static constexpr int LastCab = 10239;

    DccExProgrammer(LinkSender& sender, DccExFamily& family, Deliver deliver = {});
    // An operation still running is given up, as Stop would; done is not called any more.
    ~DccExProgrammer();
    DccExProgrammer(const DccExProgrammer&) = delete;
    DccExProgrammer& operator=(const DccExProgrammer&) = delete;

    // Starts the operation; false (nothing sent, done not called) when a number lies outside
    // what the station takes, or while another operation runs.
    bool Start(const DccExProgrammingRequest& request, Done done);
    // Writes on the main (<w cab cv value>, <b cab cv bit value>); done tells whether the line
    // went out. Nothing comes back from the main track. False as Start.
    bool WriteCvOnMain(int cab, int cv, int value, Done done);
    bool WriteBitOnMain(int cab, int cv, int bit, int value, Done done);
    // Ends the running operation as Stopped, with done called here and now.
    void Stop();
    bool Running() const;

    // How long the station may take, per CV operation and for the address.
    void SetTimeouts(uint32_t cvMs, uint32_t addressMs) {
        cvTimeoutMs_ = cvMs;
        addressTimeoutMs_ = addressMs;
    }

private:
    // One operation, shared by the caller's side and the line's: whichever ends it first
    // calls done; the other finds it ended.
    struct Operation {
        std::mutex mutex;
        bool ended = false;
        Done done;
    };
    bool Begin(Done done);
    static void End(const std::shared_ptr<Operation>& operation, const Result& result);
    static void Hand(const Deliver& deliver, const std::shared_ptr<Operation>& operation,
                     const Result& result);
    bool SendOnMain(std::string line, Done done);

    LinkSender& sender_;
    DccExFamily& family_;
    Deliver deliver_;
    uint32_t cvTimeoutMs_ = DccExProgrammingRequest::CvTimeoutMs;
    uint32_t addressTimeoutMs_ = DccExProgrammingRequest::AddressTimeoutMs;
    std::shared_ptr<Operation> running_;
};
