// SPDX-License-Identifier: GPL-3.0-or-later
// Programming on a DCC-EX station through the desk's line owner and family, over a real
// pseudo-terminal: first with the test playing the station line by line, then against the real
// movena-sim --family dcc-ex.
#include "dccexprogrammer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "childprocess.h"
#include "commandstationlink.h"
#include "dccexfamily.h"
#include "dccexmessages.h"
#include "linksender.h"
#include "pseudoterminal.h"
#include "rs232doc.h"
#include "steadytickclock.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;
using Request = DccExProgrammingRequest;
using Result = DccExProgrammingResult;
using Outcome = Result::Outcome;

// The desk's side: the channel, the line's owner on its thread with the DCC-EX family, and
// what the family told the desk meanwhile.
class DeskSide {
public:
    bool Open(const std::string& device) {
        channel.SetDevice(device);
        channel.Configure(1, 115200, 8, 'N', 1, 0);
        link.LinkOpen = channel.Open();
        if (link.LinkOpen != 1) return false;
        sender.SetFamily(family);
        sender.OnStationEvent = [this](const StationEvent& event) {
            std::lock_guard lock(mutex);
            events.push_back(event);
        };
        sender.Start();
        return true;
    }
    ~DeskSide() { sender.Stop(); }

    // Starts the operation and hands back its result, once it comes.
    std::future<Result> Start(const Request& request) {
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        EXPECT_TRUE(
            programmer.Start(request, [promise](const Result& r) { promise->set_value(r); }));
        return future;
    }
    Result Run(const Request& request) {
        std::future<Result> result = Start(request);
        if (result.wait_for(30s) != std::future_status::ready) return {};
        return result.get();
    }
    std::vector<StationEvent> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    bool WaitReady() {
        for (int i = 0; i < 500 && !family.Ready(); ++i) std::this_thread::sleep_for(10ms);
        return family.Ready();
    }

    SteadyTickClock clock;
    CRs232Doc channel;
    CommandStationLink link{channel, clock};
    DccExFamily family;
    LinkSender sender{link, clock};
    DccExProgrammer programmer{sender, family};
    std::mutex mutex;
    std::vector<StationEvent> events;
};

// The test plays the station on the pseudo-terminal's far end.
class PlayedStation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_TRUE(desk.Open(pty.SlavePath()));
        Say(DccExReply::Banner("5.6.0", "MEGA", "STANDARD_MOTOR_SHIELD", "test") + "\n");
        ASSERT_TRUE(desk.WaitReady());
        // The family asks for the power state once it has seen the banner; nobody answers.
        Heard(300);
        seenAtStart = desk.Events().size();
    }
    void Say(const std::string& text) {
        ASSERT_TRUE(pty.WriteMaster(std::vector<uint8_t>(text.begin(), text.end())));
    }
    // What the desk sent within the time, as text.
    std::string Heard(int ms) {
        std::string text;
        for (uint8_t byte : pty.ReadMaster(4096, ms)) text.push_back(static_cast<char>(byte));
        return text;
    }
    // Whether the desk sent the line within a few seconds.
    bool HeardLine(const std::string& line) {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (text.find(line) == std::string::npos && std::chrono::steady_clock::now() < until) {
            text += Heard(50);
        }
        return text.find(line) != std::string::npos;
    }
    std::vector<StationEvent::Kind> KindsSinceStart() {
        std::vector<StationEvent::Kind> kinds;
        const auto events = desk.Events();
        for (std::size_t i = seenAtStart; i < events.size(); ++i) kinds.push_back(events[i].kind);
        return kinds;
    }

    PseudoTerminal pty;
    std::size_t seenAtStart = 0;
    DeskSide desk;
};

// Every reply form the station uses for a programming result, and lines that answer nothing,
// as the programmer takes them: only a result that fits the request ends it.
TEST_F(PlayedStation, TakesOnlyTheResultThatFitsTheRequest) {
    struct Case {
        Request request;
        std::vector<std::string> replies;  // sent in order; the last one ends the wait
        Outcome outcome;
        std::optional<int> value;
        int code = 0;
    };
    const std::vector<Case> cases = {
        {Request::ReadCv(29), {"<v 29 6>"}, Outcome::Done, 6},
        // As some pages print the read's answer.
        {Request::ReadCv(29), {"<r 29 6>"}, Outcome::Done, 6},
        // Other CVs, bits, the old echo forms, another client's address, a read on the main,
        // the loco id and consist forms: none answers a read of CV 29.
        {Request::ReadCv(29),
         {"<v 1 3>", "<v 29 5 1>", "<r7|8|29 6>", "<r 1234>", "<r 3 29 6 >", "<r LOCOID 3>",
          "<r CONSIST 0>", "<w 29 6>", "<v 29 7>"},
         Outcome::Done,
         7},
        {Request::ReadCv(29), {"<v 29 -1>"}, Outcome::NoAcknowledge, std::nullopt, -1},
        {Request::ReadCv(29), {"<v 29 -2>"}, Outcome::CannotMeasure, std::nullopt, -2},
        {Request::ReadCv(29), {"<v 29 -3>"}, Outcome::NoProgrammingTrack, std::nullopt, -3},
        {Request::ReadCv(29), {"<r -3>"}, Outcome::NoProgrammingTrack, std::nullopt, -3},
        {Request::ReadCv(29), {"<v 29 -9>"}, Outcome::FailureCode, std::nullopt, -9},
        {Request::ReadCv(29), {"<X>"}, Outcome::Refused, std::nullopt},
        {Request::WriteCv(3, 20), {"<r 3 21>", "<v 3 20>", "<r 3 20>"}, Outcome::Done, 20},
        {Request::WriteCv(3, 20), {"<w 3 20>"}, Outcome::Done, 20},
        {Request::WriteCv(3, 20), {"<r 3 -1>"}, Outcome::NoAcknowledge, std::nullopt, -1},
        {Request::ReadBit(29, 5), {"<v 29 4 1>", "<v 29 5 1>"}, Outcome::Done, 1},
        {Request::ReadBit(29, 5), {"<v 29 5 -1>"}, Outcome::NoAcknowledge, std::nullopt, -1},
        {Request::WriteBit(29, 5, 1), {"<r7|8|29 5 1>", "<r0|0|29 5 1>"}, Outcome::Done, 1},
        {Request::WriteBit(29, 5, 1), {"<r0|0|29 5 -1>"}, Outcome::NoAcknowledge, std::nullopt, -1},
        {Request::ReadAddress(), {"<v 1 3>", "<w 1234>", "<r 1234>"}, Outcome::Done, 1234},
        {Request::ReadAddress(), {"<r 3>"}, Outcome::Done, 3},
        {Request::ReadAddress(), {"<r -1>"}, Outcome::NoAcknowledge, std::nullopt, -1},
        {Request::ReadAddress(),
         {"<r LONG 100 UNSUPPORTED>"},
         Outcome::LongAddressUnsupported,
         std::nullopt,
         100},
        {Request::WriteAddress(1234), {"<w 5>", "<r 1234>", "<w 1234>"}, Outcome::Done, 1234},
        {Request::WriteAddress(1234), {"<w -1>"}, Outcome::NoAcknowledge, std::nullopt, -1},
        {Request::WriteAddress(1234), {"<r -3>"}, Outcome::NoProgrammingTrack, std::nullopt, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.Line() + " answered " + c.replies.back());
        std::future<Result> result = desk.Start(c.request);
        ASSERT_TRUE(HeardLine(c.request.Line()));
        for (std::size_t i = 0; i + 1 < c.replies.size(); ++i) Say(c.replies[i] + "\n");
        // What does not fit leaves the wait as it was.
        EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
        Say(c.replies.back() + "\n");
        ASSERT_EQ(result.wait_for(3s), std::future_status::ready);
        const Result r = result.get();
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.code, c.code);
    }
}

// While the decoder works, the station's other lines reach the desk as ever; a refusal or a
// result that is the programming's is not the desk's.
TEST_F(PlayedStation, TheStationsOtherLinesReachTheDeskMeanwhile) {
    std::future<Result> result = desk.Start(Request::ReadCv(1));
    ASSERT_TRUE(HeardLine("<R 1>"));
    Say("<l 3 0 150 1>\n<p1 A>\n<p1 B>\n<p1>\n");
    for (int i = 0; i < 200 && KindsSinceStart().size() < 2; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(result.wait_for(0ms), std::future_status::timeout);
    Say("<X>\n");
    ASSERT_EQ(result.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(result.get().outcome, Outcome::Refused);
    EXPECT_EQ(KindsSinceStart(),
              (std::vector{StationEvent::Kind::LocoChanged, StationEvent::Kind::PowerChanged}));
    EXPECT_EQ(desk.Events()[seenAtStart].loco.Speed, 21);
}

// Numbers the station does not take are refused before a byte goes out, as is a second
// operation while one runs.
TEST_F(PlayedStation, RefusesWhatTheStationCannotTakeBeforeSending) {
    const std::vector<Request> refused = {
        Request::ReadCv(0),       Request::ReadCv(1025),        Request::WriteCv(3, 256),
        Request::WriteCv(3, -1),  Request::ReadBit(29, 8),      Request::WriteBit(29, 5, 2),
        Request::WriteAddress(0), Request::WriteAddress(10240),
    };
    for (const Request& request : refused) {
        EXPECT_FALSE(desk.programmer.Start(request, [](const Result&) {})) << request.Line();
    }
    auto ignore = [](const Result&) {};
    EXPECT_FALSE(desk.programmer.WriteCvOnMain(0, 3, 20, ignore));
    EXPECT_FALSE(desk.programmer.WriteCvOnMain(10240, 3, 20, ignore));
    EXPECT_FALSE(desk.programmer.WriteBitOnMain(3, 29, 8, 1, ignore));
    EXPECT_EQ(Heard(100), "");

    std::future<Result> running = desk.Start(Request::ReadCv(1));
    EXPECT_FALSE(desk.programmer.Start(Request::ReadCv(2), ignore));
    EXPECT_TRUE(HeardLine("<R 1>"));
    Say("<v 1 3>\n");
    EXPECT_EQ(running.get().value, 3);
}

// The station cannot be stopped: the result of the read the operator gave up on comes first,
// and the next read of the same CV must not take it for its own.
TEST_F(PlayedStation, TheNextReadDoesNotTakeTheStoppedReadsLateResult) {
    std::future<Result> stopped = desk.Start(Request::ReadCv(3));
    ASSERT_TRUE(HeardLine("<R 3>"));
    desk.programmer.Stop();
    EXPECT_EQ(stopped.get().outcome, Outcome::Stopped);
    std::future<Result> next = desk.Start(Request::ReadCv(3));
    ASSERT_TRUE(HeardLine("<R 3>"));
    Say("<v 3 20>\n");
    EXPECT_EQ(next.wait_for(100ms), std::future_status::timeout);
    Say("<v 3 21>\n");
    ASSERT_EQ(next.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(next.get().value, 21);
}

// The real simulator, started for each test with the decoder fast.
class SimulatedStation : public testing::Test {
protected:
    void Start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"--family", "dcc-ex", "--control", control, "--reset-delay", "50"});
        ASSERT_TRUE(sim.Start(MOVENA_SIM_BINARY, arguments));
        const auto path = sim.ReadLine(20s);
        ASSERT_TRUE(path.has_value());
        ASSERT_TRUE(desk.Open(*path));
        ASSERT_TRUE(desk.WaitReady());
    }
    void Control(const std::string& line) { std::ofstream(control, std::ios::app) << line << '\n'; }
    void TearDown() override {
        desk.sender.Stop();
        if (sim.Running()) {
            Control("quit");
            sim.WaitExit(20s);
        }
    }

    TempFolder folder;
    const std::string control = folder.File("control");
    ChildProcess sim;
    DeskSide desk;
};

TEST_F(SimulatedStation, ReadsWritesAndFindsTheLongAddress) {
    Start({"--prog-time", "5", "--cv", "17=196", "--cv", "18=210", "--cv", "29=38"});
    EXPECT_EQ(desk.Run(Request::ReadCv(29)).value, 38);
    EXPECT_EQ(desk.Run(Request::ReadAddress()).value, 1234);
    EXPECT_EQ(desk.Run(Request::WriteCv(3, 20)).value, 20);
    EXPECT_EQ(desk.Run(Request::ReadCv(3)).value, 20);
    EXPECT_EQ(desk.Run(Request::WriteBit(29, 5, 0)).value, 0);
    EXPECT_EQ(desk.Run(Request::ReadBit(29, 5)).value, 0);
    EXPECT_EQ(desk.Run(Request::ReadAddress()).value, 3);
    EXPECT_EQ(desk.Run(Request::WriteAddress(5)).value, 5);
    EXPECT_EQ(desk.Run(Request::ReadCv(1)).value, 5);
}

TEST_F(SimulatedStation, AMutedDecoderAndAStationWithoutProgrammingTrackGiveNoValue) {
    Start({"--prog-time", "5", "--mute-decoder"});
    const Result muted = desk.Run(Request::ReadCv(29));
    EXPECT_EQ(muted.outcome, Outcome::NoAcknowledge);
    EXPECT_FALSE(muted.value.has_value());
    EXPECT_EQ(desk.Run(Request::WriteAddress(1234)).outcome, Outcome::NoAcknowledge);
}

TEST_F(SimulatedStation, AStationWithoutProgrammingTrackSaysSo) {
    Start({"--no-prog-track"});
    const Result result = desk.Run(Request::ReadAddress());
    EXPECT_EQ(result.outcome, Outcome::NoProgrammingTrack);
    EXPECT_FALSE(result.value.has_value());
}

// The operator stops a read: the station goes on with it and refuses the next operation meanwhile;
// its late result is dropped, and the operation after that gets its own.
TEST_F(SimulatedStation, AStoppedReadsLateResultIsNobodysAndTheStationRefusesMeanwhile) {
    Start({"--prog-time", "20", "--cv", "3=20"});  // a read takes 200 ms
    std::future<Result> stopped = desk.Start(Request::ReadCv(3));
    std::this_thread::sleep_for(30ms);
    desk.programmer.Stop();
    ASSERT_EQ(stopped.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(stopped.get().outcome, Outcome::Stopped);
    // The station still reads CV 3 for the stopped operation.
    EXPECT_EQ(desk.Run(Request::ReadCv(3)).outcome, Outcome::Refused);
    Control("cv 3=21");
    std::this_thread::sleep_for(300ms);
    // The late <v 3 20> has come and gone; this read finds the new value.
    EXPECT_EQ(desk.Run(Request::ReadCv(3)).value, 21);
}

TEST_F(SimulatedStation, ATimeOutEndsTheWaitAndItsLateResultIsDropped) {
    // A read takes 1 s, twenty times the wait: even a line's thread held off the processor for
    // a while on a busy machine finds the time out before the answer.
    Start({"--prog-time", "100", "--cv", "3=20"});
    desk.programmer.SetTimeouts(50, 50);
    const Result late = desk.Run(Request::ReadCv(3));
    EXPECT_EQ(late.outcome, Outcome::TimedOut);
    EXPECT_FALSE(late.value.has_value());
    EXPECT_EQ(late.timeoutMs, 50U);
    std::this_thread::sleep_for(1200ms);
    desk.programmer.SetTimeouts(5000, 5000);
    Control("cv 3=22");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(desk.Run(Request::ReadCv(3)).value, 22);
}

TEST_F(SimulatedStation, AStationThatVanishesMidReadLosesTheConnection) {
    Start({"--prog-time", "50"});  // a read takes 500 ms
    std::future<Result> result = desk.Start(Request::ReadCv(29));
    std::this_thread::sleep_for(50ms);
    Control("vanish");
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    const Result lost = result.get();
    EXPECT_EQ(lost.outcome, Outcome::ConnectionLost);
    EXPECT_FALSE(lost.value.has_value());
}

TEST_F(SimulatedStation, AWriteOnTheMainGoesOutAndNothingComesBack) {
    Start({});
    std::promise<Result> sent;
    ASSERT_TRUE(
        desk.programmer.WriteCvOnMain(3, 3, 20, [&](const Result& r) { sent.set_value(r); }));
    EXPECT_EQ(sent.get_future().get().outcome, Outcome::SentOnMain);
}

}  // namespace
