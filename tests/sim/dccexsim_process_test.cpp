// SPDX-License-Identifier: GPL-3.0-or-later
// movena-sim --family dcc-ex as the desk meets it: a real pseudo-terminal, opened and read as
// the desk does, the station's lines read with the desk's own frame reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "childprocess.h"
#include "dccexframereader.h"
#include "dccexsimlog.h"
#include "dccexstationevent.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;
using Kind = DccExStationEvent::Kind;

// The desk's end of the line: opened raw, read in frames.
class DeskLine {
public:
    // Closing in the destructor means a test that fails part way still releases the
    // pseudo-terminal.
    ~DeskLine() { Close(); }
    // Returns false if the open fails or the terminal settings cannot be read or applied; on a
    // settings failure fd_ stays open until Close.
    bool Open(const std::string& path) {
        // O_NONBLOCK keeps the open from waiting and makes read return at once when nothing is
        // queued, so all waiting happens in poll inside ReadUntil; O_NOCTTY keeps the
        // pseudo-terminal from becoming the test's controlling terminal.
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios raw{};
        // The || short-circuits, so tcgetattr is only called on a valid descriptor.
        if (fd_ < 0 || tcgetattr(fd_, &raw) != 0) return false;
        // Raw mode turns off echo, line editing and CR/LF translation, so the frame reader sees
        // exactly the bytes the station wrote.
        cfmakeraw(&raw);
        return tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        // Resetting the reader drops any half-read frame, so bytes from a closed line cannot join
        // the first frame read after a reopen.
        reader_.Reset();
    }
    void Send(const std::string& text) {
        // A short or failed write fails the test and returns from Send, since ASSERT only leaves
        // the current function.
        ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Frames until one satisfies the predicate (it included) or the time is up.
    template <typename Until>
    std::vector<DccExFrame> ReadUntil(Until until, std::chrono::milliseconds timeout) {
        // Every frame passed over is returned, not only the matching one, so callers can inspect
        // everything that came before it.
        std::vector<DccExFrame> frames;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // pending_ holds decoded frames and taken_ indexes the first one not yet handed out.
            // If one read decodes A, B and C and the predicate matches B, this call returns up to
            // B and the next call starts at C.
            for (; taken_ < pending_.size(); ++taken_) {
                frames.push_back(pending_[taken_]);
                if (until(frames.back())) {
                    // The early return skips the loop's own increment, so without this the matched
                    // frame would be handed out again on the next call.
                    ++taken_;
                    return frames;
                }
            }
            // The time left is recomputed on every pass, so time spent parsing and in earlier
            // polls counts against the same deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // On timeout the partial list is returned, not an error; callers confirm a match with
            // HasReply.
            if (left.count() <= 0) return frames;
            pollfd fd{fd_, POLLIN, 0};
            // A poll timeout or an interrupted poll just loops back, and the deadline check above
            // ends the loop.
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[256];
            // At most 256 bytes per pass; a longer burst is taken over several passes.
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            // Because the descriptor is non-blocking, a read with nothing to give returns -1 and
            // is simply retried until the deadline.
            if (got > 0) {
                // Frames already handed out are dropped only when new ones are about to be
                // appended, which keeps pending_ from growing without limit and resets taken_ to
                // match.
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(taken_));
                taken_ = 0;
                // Feed appends only complete frames; a frame cut across two reads stays inside the
                // reader until its end arrives.
                reader_.Feed(std::string_view(buffer, static_cast<size_t>(got)), pending_);
            }
        }
    }
    // Stops at the first Reply whose text matches exactly, so a test can wait for a known last
    // line and then search everything before it.
    std::vector<DccExFrame> ReadUntilReply(const std::string& text,
                                           std::chrono::milliseconds timeout = 5s) {
        return ReadUntil(
            [&](const DccExFrame& frame) {
                return frame.What == DccExFrame::Kind::Reply && frame.Text == text;
            },
            timeout);
    }
    // The predicate is never true, so this always reads for the whole span and returns all frames
    // seen.
    std::vector<DccExFrame> ReadFor(std::chrono::milliseconds span) {
        return ReadUntil([](const DccExFrame&) { return false; }, span);
    }

private:
    int fd_ = -1;
    DccExFrameReader reader_;
    std::vector<DccExFrame> pending_;
    // Frames in pending_ before this index have already been returned.
    size_t taken_ = 0;
};

// Matches Reply frames only, on the whole text; diagnostics with the same text do not count.
bool HasReply(const std::vector<DccExFrame>& frames, const std::string& text) {
    for (const DccExFrame& frame : frames) {
        if (frame.What == DccExFrame::Kind::Reply && frame.Text == text) return true;
    }
    return false;
}

// The station's reply text at every boot, used to recognise both the first start and a reboot.
const std::string Banner = "iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim";

class DccExSimProcessTest : public ::testing::Test {
protected:
    // Each test passes only its own options; family and control file are prepended here so every
    // run is driven through the same control file.
    void Start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--family", "dcc-ex", "--control", control_});
        ASSERT_TRUE(sim_.Start(MOVENA_SIM_BINARY, arguments));
        // The first line the simulator writes to standard output must be the device path; nothing
        // can be opened before it arrives.
        const auto path = sim_.ReadLine(20s);
        ASSERT_TRUE(path.has_value()) << "no device path on standard output";
        devicePath_ = *path;
    }
    // Each call opens, appends and closes the file within one statement, so the line is flushed
    // before Control returns. The simulator reads it on its own schedule, which is why some tests
    // sleep afterwards.
    void Control(const std::string& line) {
        std::ofstream(control_, std::ios::app) << line << '\n';
    }
    // A quit is only sent if the child is still running, and a clean exit must end with status 0.
    void TearDown() override {
        if (sim_.Running()) {
            Control("quit");
            EXPECT_EQ(sim_.WaitExit(20s), 0);
        }
    }

    TempFolder tempFolder_;
    // Declared after tempFolder_, so it is built from an already created folder; members
    // initialise in declaration order.
    const std::filesystem::path folder_{tempFolder_.Path()};
    const std::string control_ = folder_ / "control";
    ChildProcess sim_;
    DeskLine desk_;
    std::string devicePath_;
};

TEST_F(DccExSimProcessTest, ResetsWhenOpenedAndDrivesALoco) {
    const auto log = folder_ / "traffic.log";
    // A 300 ms reset delay is what the open-to-p0 timing below checks, with 10 ms of slack.
    Start({"--reset-delay", "300", "--log", log});
    // Printed before the open, it reaches no one; the open resets the board.
    Control("diagnostic before anyone listens");
    // Gives the simulator time to act on the control line while no one has the line open.
    std::this_thread::sleep_for(100ms);
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(desk_.Open(devicePath_));
    const auto boot = desk_.ReadUntilReply("p0");
    const auto took = std::chrono::steady_clock::now() - opened;
    EXPECT_GE(took, 290ms);
    ASSERT_TRUE(HasReply(boot, Banner));
    std::vector<Kind> kinds;
    for (const DccExFrame& frame : boot) kinds.push_back(DccExStationEvent::Decode(frame).What);
    // The first six frames up to p0 are expected to be two diagnostics, the banner and three power
    // reports.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Diagnostic, Kind::Diagnostic, Kind::Banner,
                                        Kind::Power, Kind::Power, Kind::Power}));
    // The second diagnostic carries a '>' inside its text and still decodes as one diagnostic.
    EXPECT_NE(boot[1].Text.find('>'), std::string::npos);

    // The surrounding CR/LF pairs must not be logged as commands; the RX list below expects only
    // the three bare commands.
    desk_.Send("\r\n<t 3 27 1>\r\n");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("l 3 0 156 0"), "l 3 0 156 0"));
    desk_.Send("<t 3 127 1>");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("X"), "X"));
    desk_.Send("<1>");
    // Reading stops at "p1 PROG", and "p1 A" must already have come before it.
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("p1 PROG"), "p1 A"));

    const auto records = ReadDccExSimLog(log);
    std::vector<std::string> received;
    bool lostBeforeOpen = false;
    for (const DccExSimLogRecord& record : records) {
        // No record may be marked BAD, and the loop also gathers the received commands and the
        // lost diagnostic.
        EXPECT_NE(record.Kind, "BAD") << record.Text;
        if (record.Kind == "RX") received.push_back(record.Text);
        if (record.Kind == "LOST" && record.Text.find("before anyone") != std::string::npos) {
            lostBeforeOpen = true;
        }
    }
    EXPECT_EQ(received, (std::vector<std::string>{"<t 3 27 1>", "<t 3 127 1>", "<1>"}));
    EXPECT_TRUE(lostBeforeOpen);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The log writes a newline as the two characters backslash and n, hence the escaped search
    // text.
    EXPECT_NE(text.find("TX <* Tracks: A MAIN, B PROG\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# open "), std::string::npos);
}

TEST_F(DccExSimProcessTest, WithoutResetOnOpenItStaysSilentUntilAsked) {
    Start({"--no-reset"});
    ASSERT_TRUE(desk_.Open(devicePath_));
    // With --no-reset, opening the line produces no frames for 400 ms.
    EXPECT_TRUE(desk_.ReadFor(400ms).empty());
    desk_.Send("<s>");
    const auto status = desk_.ReadUntilReply("H 1 0");
    EXPECT_TRUE(HasReply(status, Banner));
    EXPECT_TRUE(HasReply(status, "p0"));
}

TEST_F(DccExSimProcessTest, ALongBootChattersFirst) {
    // The explicit 400 ms delay takes the place of the long boot's own length, as the options test
    // below shows.
    Start({"--long-boot", "--reset-delay", "400"});
    ASSERT_TRUE(desk_.Open(devicePath_));
    const auto boot = desk_.ReadUntilReply(Banner);
    ASSERT_TRUE(HasReply(boot, Banner));
    ASSERT_FALSE(boot.empty());
    // The first thing heard is unframed text, read as a Stray frame.
    EXPECT_EQ(boot.front().What, DccExFrame::Kind::Stray);
    EXPECT_EQ(boot.front().Text, "AT+RST");
}

TEST_F(DccExSimProcessTest, ControlCommandsActFromElsewhere) {
    Start({"--no-reset", "--reset-delay", "200", "--prog-time", "5"});
    ASSERT_TRUE(desk_.Open(devicePath_));
    desk_.Send("<s>");
    // Drains the status burst so later reads start after it.
    desk_.ReadUntilReply("H 1 0");

    Control("drive 3 20 1");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("l 3 0 149 0"), "l 3 0 149 0"));
    Control("function 3 0 1");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("l 3 0 149 1"), "l 3 0 149 1"));
    Control("power on");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("p1 PROG"), "p1"));
    Control("diagnostic hello > there");
    // Waits for the first Diagnostic frame, whatever its text, then checks that it is the one just
    // sent.
    const auto noise = desk_.ReadUntil(
        [](const DccExFrame& frame) { return frame.What == DccExFrame::Kind::Diagnostic; }, 5s);
    ASSERT_FALSE(noise.empty());
    EXPECT_EQ(noise.back().Text, "hello > there");
    Control("pause");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("!PAUSED"), "!PAUSED"));
    // "line" sends its text unchanged, so this frame reaches the desk like any station reply.
    Control("line <!RESUMED>");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("!RESUMED"), "!RESUMED"));

    // The decoder on the programming track, muted and answering again.
    desk_.Send("<R 29>");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("v 29 6"), "v 29 6"));
    Control("mute-decoder");
    // The pause lets the simulator apply the mute before the next read; without it the read may be
    // answered unmuted.
    std::this_thread::sleep_for(100ms);
    desk_.Send("<R 29>");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("v 29 -1"), "v 29 -1"));
    Control("unmute-decoder");
    Control("cv 29=38");
    // Both control lines have to be applied before the read, or the old value may come back.
    std::this_thread::sleep_for(100ms);
    desk_.Send("<R 29>");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("v 29 38"), "v 29 38"));

    // A reboot forgets the loco and switches power off; the banner comes again.
    Control("reboot");
    const auto reboot = desk_.ReadUntilReply("p0");
    EXPECT_TRUE(HasReply(reboot, Banner));
    desk_.Send("<t 3>");
    // After a reboot loco 3 is unknown again.
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("l 3 -1 128 0"), "l 3 -1 128 0"));
}

TEST_F(DccExSimProcessTest, VanishesAndComesBackAsARebootedStation) {
    const auto link = folder_ / "station";
    // --link makes a symbolic link that always points at the current device, so the desk can
    // reopen the same path after a replug.
    Start({"--link", link, "--reset-delay", "100", "--replug", "300"});
    ASSERT_TRUE(desk_.Open(link));
    desk_.ReadUntilReply("p0");
    desk_.Send("<t 3 5 1>");
    desk_.ReadUntilReply("l 3 0 134 0");

    Control("vanish");
    // After vanishing, the simulator prints the new device path on standard output and repoints
    // the link at it.
    const auto again = sim_.ReadLine(20s);
    ASSERT_TRUE(again.has_value()) << "no new device path";
    EXPECT_EQ(std::filesystem::read_symlink(link), *again);
    // The old descriptor is closed before reopening, which also clears any partial frame in the
    // reader.
    desk_.Close();
    ASSERT_TRUE(desk_.Open(link));
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("p0"), Banner));
    desk_.Send("<t 3>");
    EXPECT_TRUE(HasReply(desk_.ReadUntilReply("l 3 -1 128 0"), "l 3 -1 128 0"));
}

TEST_F(DccExSimProcessTest, LogsEveryCommandWithItsArrivalTime) {
    const auto log = folder_ / "traffic.log";
    Start({"--no-reset", "--log", log});
    ASSERT_TRUE(desk_.Open(devicePath_));
    desk_.Send("<t 3 1 1>");
    // Keeps the gap between the first two commands at or above 100 ms, as checked below.
    std::this_thread::sleep_for(120ms);
    // Three commands in one write; the third, padded with 60 spaces, is expected as DROP rather
    // than RX.
    desk_.Send("<t 3 2 1><t 4 2 1><t 3 3 1" + std::string(60, ' ') + ">");
    desk_.ReadUntilReply("l 4 0 131 0");
    // Lets the simulator finish writing the log before it is read.
    std::this_thread::sleep_for(100ms);
    std::vector<DccExSimLogRecord> commands;
    const auto records = ReadDccExSimLog(log);
    for (const DccExSimLogRecord& record : records) {
        if (record.Kind == "RX" || record.Kind == "DROP") commands.push_back(record);
    }
    ASSERT_EQ(commands.size(), 4U);
    EXPECT_EQ(commands[0].Text, "<t 3 1 1>");
    EXPECT_EQ(commands[2].Text, "<t 4 2 1>");
    EXPECT_EQ(commands[3].Kind, "DROP");
    EXPECT_GE(commands[1].Ms - commands[0].Ms, 100.0);
    // The second and third commands came in the same write, so their arrival times are close
    // together.
    EXPECT_LT(commands[2].Ms - commands[1].Ms, 50.0);
    // Loco 3's second command came well after its first; its third was dropped.
    EXPECT_TRUE(SpeedCommandsCloserThan(records, 100.0).empty());
    // With a 1000 ms limit, only the gap between loco 3's first and second commands (about 120 ms)
    // is reported.
    const auto faults = SpeedCommandsCloserThan(records, 1000.0);
    ASSERT_EQ(faults.size(), 1U);
    EXPECT_EQ(faults[0].Later.Text, "<t 3 2 1>");
}

TEST_F(DccExSimProcessTest, BadFamilyOrOptionsEndWithStatusTwo) {
    // An unknown family, a missing family value, an unknown option and a bad firmware value each
    // have to end the process with status 2.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--family", "steam"},
                                               {"--family"},
                                               {"--family", "dcc-ex", "--gap-check"},
                                               {"--family", "dcc-ex", "--firmware", "new"}}) {
        ChildProcess bad;
        ASSERT_TRUE(bad.Start(MOVENA_SIM_BINARY, args));
        EXPECT_EQ(bad.WaitExit(20s), 2) << args.back();
    }
}

}  // namespace
