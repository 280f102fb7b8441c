// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "childprocess.h"
#include "pseudoterminal.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

const Bytes LocoCommand = {0xFF, 0xFF, 0x03, 0x02, 0x03, 0x75, 0x00};
const Bytes VersionQuery = {0xFF, 0xFF, 0x02, 0x99, 0x99};

// The desk's end of the line, opened the way the desk opens a device: plain termios, raw.
class DeskSide {
public:
    ~DeskSide() {
        if (fd_ >= 0) close(fd_);
    }
    bool Open(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios raw{};
        if (fd_ < 0 || tcgetattr(fd_, &raw) != 0) return false;
        cfmakeraw(&raw);
        return tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    // A little more than the desk's 10 ms, so that a busy machine does not make the simulator
    // see two paced bytes at once.
    void SendPaced(const Bytes& bytes, std::chrono::milliseconds gap = 15ms) {
        for (uint8_t byte : bytes) {
            std::this_thread::sleep_for(gap);
            ASSERT_EQ(write(fd_, &byte, 1), 1);
        }
    }
    void SendAtOnce(const Bytes& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What arrived within the time-out, at most count bytes.
    Bytes Receive(size_t count, std::chrono::milliseconds timeout) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd{fd_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            uint8_t byte = 0;
            const ssize_t n = read(fd_, &byte, 1);
            if (n == 1) got.push_back(byte);
            if (n < 0 && errno != EAGAIN) break;
        }
        return got;
    }
    // True when the line is gone: reading reports a hang-up or an error.
    bool Vanished() {
        pollfd fd{fd_, POLLIN, 0};
        if (poll(&fd, 1, 2000) <= 0) return false;
        uint8_t byte = 0;
        return (fd.revents & (POLLHUP | POLLERR)) != 0 || read(fd_, &byte, 1) <= 0;
    }

private:
    int fd_ = -1;
};

struct LogLine {
    double Ms = 0;
    std::string Way;
    int Byte = 0;
    bool Gap = false;
};

std::vector<LogLine> ReadLog(const std::filesystem::path& path) {
    static const std::regex format(R"((\d+\.\d{3}) (RX|TX) ([0-9A-F]{2})( GAP<10ms)?)");
    std::vector<LogLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind("# ", 0) == 0) continue;  // the time base or a replug, not a byte
        std::smatch match;
        EXPECT_TRUE(std::regex_match(text, match, format)) << "log line: " << text;
        if (match.empty()) continue;
        lines.push_back(
            {std::stod(match[1]), match[2], std::stoi(match[3], nullptr, 16), match[4].matched});
    }
    return lines;
}

Bytes BytesOf(const std::vector<LogLine>& log, const std::string& way) {
    Bytes bytes;
    for (const LogLine& line : log) {
        if (line.Way == way) bytes.push_back(static_cast<uint8_t>(line.Byte));
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class MovenaSimProcessTest : public ::testing::Test {
protected:
    // Starts the simulator and opens the device it names on its first line.
    void StartAndConnect(const std::vector<std::string>& arguments,
                         const std::string& openPath = {}) {
        ASSERT_TRUE(sim_.Start(MOVENA_SIM_BINARY, arguments));
        const auto path = sim_.ReadLine(20s);
        ASSERT_TRUE(path.has_value()) << "no device path on standard output";
        devicePath_ = *path;
        ASSERT_TRUE(desk_.Open(openPath.empty() ? devicePath_ : openPath)) << devicePath_;
    }

    void Control(const std::string& line) {
        std::ofstream(folder_ / "control", std::ios::app) << line << '\n';
    }

    TempFolder tempFolder_;
    const std::filesystem::path folder_{tempFolder_.Path()};
    ChildProcess sim_;
    DeskSide desk_;
    std::string devicePath_;
};

TEST_F(MovenaSimProcessTest, AnswersOverAPseudoTerminalAndLogsEveryByte) {
    const auto link = folder_ / "station";
    const auto log = folder_ / "traffic.log";
    StartAndConnect({"--link", link, "--log", log, "--gap-check", "--version-byte", "0x10"}, link);
    EXPECT_EQ(devicePath_.rfind("/dev/pts/", 0), 0u) << devicePath_;
    EXPECT_EQ(std::filesystem::read_symlink(link), devicePath_);

    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{'!'});
    desk_.SendPaced(VersionQuery);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{0x10});
    // The gap probe: two bytes well apart, then two in one write, whose second follows the
    // first far below 10 ms. The simulator timestamps a byte when it reads it, so a late
    // wake-up on a busy machine can make a byte paced at 10 to 15 ms look early; the probe's
    // spacing leaves room for that.
    desk_.SendPaced({0x00, 0x00}, 50ms);
    std::this_thread::sleep_for(50ms);
    desk_.SendAtOnce({0x00, 0x00});
    desk_.SendPaced(VersionQuery);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{0x10});

    const std::vector<LogLine> lines = ReadLog(log);
    const Bytes probe = {0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(BytesOf(lines, "RX"), Concat({LocoCommand, VersionQuery, probe, VersionQuery}));
    EXPECT_EQ(BytesOf(lines, "TX"), (Bytes{'!', 0x10, 0x10}));
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i].Ms, lines[i - 1].Ms) << "line " << i;
    }
    // Lines: 7 RX, TX, 5 RX, TX, then the probe.
    ASSERT_GE(lines.size(), 18u);
    std::vector<bool> probeGaps;
    for (size_t i = 14; i < 18; ++i) probeGaps.push_back(lines[i].Gap);
    EXPECT_EQ(probeGaps, (std::vector<bool>{false, false, false, true}));

    sim_.Signal(SIGTERM);
    EXPECT_EQ(sim_.WaitExit(20s), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(MovenaSimProcessTest, ControlFifoChangesFaultsWhileRunning) {
    const auto fifo = folder_ / "control";
    const auto log = folder_ / "traffic.log";
    StartAndConnect({"--control", fifo, "--log", log});
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // Each command is in the FIFO before the first byte of the packet it must apply to.
    Control("mute");
    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 300ms), Bytes{});

    Control("normal");
    Control("answer 0x3F");
    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{'?'});

    Control("normal");
    Control("delay 300");
    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{'!'});
    const std::vector<LogLine> lines = ReadLog(log);
    ASSERT_GE(lines.size(), 2u);
    const LogLine& answer = lines.back();
    const LogLine& lastByte = lines[lines.size() - 2];
    EXPECT_EQ(answer.Way, "TX");
    EXPECT_EQ(lastByte.Way, "RX");
    EXPECT_GE(answer.Ms - lastByte.Ms, 300.0);

    Control("stray 3");
    EXPECT_EQ(desk_.Receive(3, 5s), (Bytes{0xA5, 0xA5, 0xA5}));

    Control("vanish");
    EXPECT_EQ(sim_.WaitExit(20s), 0);
    EXPECT_TRUE(desk_.Vanished());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fifo)));
}

// An adapter pulled and plugged again: the line goes away with its link, and comes back under
// the same link on a new device, announced on standard output and in the log.
TEST_F(MovenaSimProcessTest, ReplugServesTheSameLinkAgain) {
    const auto link = folder_ / "station";
    const auto log = folder_ / "traffic.log";
    StartAndConnect(
        {"--link", link, "--log", log, "--control", folder_ / "control", "--replug", "300"}, link);
    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{'!'});

    Control("vanish");
    EXPECT_TRUE(desk_.Vanished());
    const auto again = sim_.ReadLine(20s);
    ASSERT_TRUE(again.has_value()) << "no new device path";
    EXPECT_EQ(std::filesystem::read_symlink(link), *again);

    DeskSide replugged;
    ASSERT_TRUE(replugged.Open(link));
    replugged.SendPaced(LocoCommand);
    EXPECT_EQ(replugged.Receive(1, 5s), Bytes{'!'});
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("# device " + *again + " "), std::string::npos) << text;
    EXPECT_EQ(BytesOf(ReadLog(log), "RX"), Concat({LocoCommand, LocoCommand}));

    Control("quit");
    EXPECT_EQ(sim_.WaitExit(20s), 0);
}

TEST_F(MovenaSimProcessTest, StartupFaultsAndAPlainControlFile) {
    const auto control = folder_ / "control";
    std::ofstream(control).close();
    StartAndConnect({"--control", control, "--no-answer", "--stray", "2"});
    EXPECT_EQ(desk_.Receive(2, 5s), (Bytes{0xA5, 0xA5}));
    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 300ms), Bytes{});

    Control("normal");
    desk_.SendPaced(LocoCommand);
    EXPECT_EQ(desk_.Receive(1, 5s), Bytes{'!'});

    Control("quit");
    EXPECT_EQ(sim_.WaitExit(20s), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(control));
}

TEST_F(MovenaSimProcessTest, ServesAGivenSerialDevice) {
    // A pseudo-terminal stands in for the serial device; the test plays the desk on its master.
    PseudoTerminal serial;
    ASSERT_TRUE(serial.IsOpen());
    ASSERT_TRUE(sim_.Start(MOVENA_SIM_BINARY, {"--device", serial.SlavePath()}));
    EXPECT_EQ(sim_.ReadLine(20s), serial.SlavePath());

    for (uint8_t byte : LocoCommand) {
        std::this_thread::sleep_for(15ms);
        ASSERT_TRUE(serial.WriteMaster({byte}));
    }
    EXPECT_EQ(serial.ReadMaster(1, 5000), Bytes{'!'});

    sim_.Signal(SIGINT);
    EXPECT_EQ(sim_.WaitExit(20s), 0);
}

TEST_F(MovenaSimProcessTest, NeverReplacesAUserFileWithItsLink) {
    const auto file = folder_ / "station";
    std::ofstream(file) << "keep";
    ASSERT_TRUE(sim_.Start(MOVENA_SIM_BINARY, {"--link", file}));
    EXPECT_EQ(sim_.WaitExit(20s), 1);
    std::string content;
    std::ifstream(file) >> content;
    EXPECT_EQ(content, "keep");

    ChildProcess badOption;
    ASSERT_TRUE(badOption.Start(MOVENA_SIM_BINARY, {"--delay", "soon"}));
    EXPECT_EQ(badOption.WaitExit(20s), 2);
}

}  // namespace
