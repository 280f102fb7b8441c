// SPDX-License-Identifier: GPL-3.0-or-later
#include "rs232doc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "arbitraryrate.h"
#include "pseudoterminal.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Bytes written on the master reach the slave's queue a moment later.
bool WaitUntilQueued(const CRs232Doc& channel, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (channel.Waiting() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return channel.Waiting() == count;
}

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class Rs232DocTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.IsOpen()) << "no pseudo-terminal";
        channel.SetDevice(pty.SlavePath());
    }

    void OpenAsTheProgramDoes() {
        channel.Configure(1, 9600, 8, 'N', 1, 0);
        ASSERT_EQ(channel.Open(), 1);
    }

    PseudoTerminal pty;
    CRs232Doc channel;
};

TEST(Rs232DocPortName, ComNumberOrNamedDevice) {
    CRs232Doc channel;
    channel.Configure(3, 9600, 8, 'N', 1, 0);
    EXPECT_EQ(channel.PortName(), "/dev/ttyS2");
    channel.SetDevice("/dev/ttyUSB0");
    EXPECT_EQ(channel.PortName(), "/dev/ttyUSB0");
}

TEST_F(Rs232DocTest, ReadTakesOnlyWhatIsQueuedAndNeverWaits) {
    OpenAsTheProgramDoes();
    uint8_t buffer[5] = {};
    EXPECT_EQ(channel.Read(buffer, 5), 0);

    ASSERT_TRUE(pty.WriteMaster({'!', 0x00, 0x7F}));
    ASSERT_TRUE(WaitUntilQueued(channel, 3));
    EXPECT_EQ(channel.Read(buffer, 0), 0);
    EXPECT_EQ(channel.Waiting(), 3);

    EXPECT_EQ(channel.Read(buffer, 5), 3);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{'!', 0x00, 0x7F}));
    EXPECT_EQ(channel.Read(buffer, 5), 0);
}

TEST_F(Rs232DocTest, ReadLeavesWhatDoesNotFitQueued) {
    OpenAsTheProgramDoes();
    ASSERT_TRUE(pty.WriteMaster({1, 2, 3}));
    ASSERT_TRUE(WaitUntilQueued(channel, 3));

    uint8_t buffer[2] = {};
    EXPECT_EQ(channel.Read(buffer, 2), 2);
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{1, 2}));
    EXPECT_EQ(channel.Waiting(), 1);
}

TEST_F(Rs232DocTest, WrittenBytesArriveAtTheFarEnd) {
    OpenAsTheProgramDoes();
    const Bytes query = {0xFF, 0xFF, 0x02, 0x99, 0x99};
    EXPECT_EQ(channel.Write(query.data(), static_cast<int>(query.size())), 1);
    EXPECT_EQ(pty.ReadMaster(query.size(), 2000), query);
}

TEST_F(Rs232DocTest, OpenBeforeConfigureFailsAndLeavesTheDeviceAlone) {
    const termios before = pty.SlaveSettings();
    EXPECT_EQ(channel.Open(), 0);
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_TRUE(SameSettings(pty.SlaveSettings(), before));
    EXPECT_FALSE(channel.RequestedModemLines().dtr);
    EXPECT_FALSE(channel.RequestedModemLines().rts);
}

TEST_F(Rs232DocTest, CloseOnANeverOpenedChannelDoesNothing) {
    channel.Configure(1, 9600, 8, 'N', 1, 0);
    const termios before = pty.SlaveSettings();
    EXPECT_EQ(channel.Close(), 1);
    EXPECT_TRUE(SameSettings(pty.SlaveSettings(), before));
    EXPECT_FALSE(channel.RequestedModemLines().dtr);
}

TEST_F(Rs232DocTest, DtrAndRtsOnWhileOpenDtrOffAtClose) {
    OpenAsTheProgramDoes();
    EXPECT_TRUE(channel.RequestedModemLines().dtr);
    EXPECT_TRUE(channel.RequestedModemLines().rts);

    EXPECT_EQ(channel.Close(), 1);
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_FALSE(channel.RequestedModemLines().dtr);
}

struct DeviceCase {
    const char* name;
    int baud;
    char parity;
    int stopBits;
    int handshake;
    speed_t speed;
};

// Short case names in the test list instead of a byte dump.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class Rs232DocSettings : public Rs232DocTest, public testing::WithParamInterface<DeviceCase> {};

// A pseudo-terminal always reports eight data bits and no parity enable; every other setting
// reads back as it was applied.
TEST_P(Rs232DocSettings, OpenAppliesTheLineSettingsToTheDevice) {
    const DeviceCase& c = GetParam();
    channel.Configure(1, c.baud, 8, c.parity, c.stopBits, c.handshake);
    ASSERT_EQ(channel.Open(), 1);
    const LineSettings& s = channel.Settings();
    const termios tio = pty.SlaveSettings();

    EXPECT_EQ(cfgetospeed(&tio), c.speed);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, s.stopBits == LineSettings::StopBits::Two);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, s.parityCheck);
    EXPECT_EQ((tio.c_cflag & PARODD) != 0,
              s.parity == LineSettings::Parity::Odd || s.parity == LineSettings::Parity::Mark);
    EXPECT_EQ((tio.c_cflag & CMSPAR) != 0,
              s.parity == LineSettings::Parity::Mark || s.parity == LineSettings::Parity::Space);
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, (c.handshake & 2) != 0);
    EXPECT_EQ((tio.c_iflag & IXON) != 0, (c.handshake & 4) != 0);
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, (c.handshake & 4) != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Rs232DocSettings,
                         testing::Values(DeviceCase{"Program", 9600, 'N', 1, 0, B9600},
                                         DeviceCase{"Even", 19200, 'E', 1, 0, B19200},
                                         DeviceCase{"LowerCaseE", 9600, 'e', 1, 0, B9600},
                                         DeviceCase{"Odd", 9600, 'O', 2, 0, B9600},
                                         DeviceCase{"Mark", 4800, 'M', 1, 0, B4800},
                                         DeviceCase{"Space", 115200, 'S', 2, 0, B115200},
                                         DeviceCase{"ThreeStopBitsIsOne", 9600, 'N', 3, 0, B9600},
                                         DeviceCase{"DtrDsr", 9600, 'N', 1, 1, B9600},
                                         DeviceCase{"RtsCts", 9600, 'N', 1, 2, B9600},
                                         DeviceCase{"XonXoff", 9600, 'N', 1, 4, B9600},
                                         DeviceCase{"AllHandshakes", 38400, 'N', 2, 7, B38400}),
                         [](const auto& param) { return param.param.name; });

TEST_F(Rs232DocTest, OpenDiscardsWhatWasQueuedBefore) {
    // Another user of the line left bytes in the slave's queue.
    const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(other, &raw), 0);
    ::cfmakeraw(&raw);  // a line editor would hold the bytes back until a line ends
    ASSERT_EQ(::tcsetattr(other, TCSANOW, &raw), 0);
    ASSERT_TRUE(pty.WriteMaster({'a', 'b', 'c'}));
    int queued = 0;
    for (int i = 0; i < 5000 && queued < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::ioctl(other, FIONREAD, &queued);
    }
    ASSERT_EQ(queued, 3);

    OpenAsTheProgramDoes();
    EXPECT_EQ(channel.Waiting(), 0);
    ::close(other);
}

// A flood larger than the read queue, which the kernel hands over piece by piece as the queue
// is read: all of it goes, and the next byte that arrives is the next one read.
TEST_F(Rs232DocTest, DiscardWaitingTakesAWholeFlood) {
    OpenAsTheProgramDoes();
    // As much as the pseudo-terminal takes before the far end must wait.
    const Bytes flood(1024, 0xA5);
    std::size_t written = 0;
    for (ssize_t put = 0; put >= 0 && written < (1u << 20); written += static_cast<size_t>(put)) {
        put = ::write(pty.MasterFd(), flood.data(), flood.size());
    }
    ASSERT_GT(written, 4096u);
    for (int i = 0; i < 5000 && channel.Waiting() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(channel.Waiting(), 0);

    channel.DiscardWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(channel.Waiting(), 0);
    ASSERT_TRUE(pty.WriteMaster({'!'}));
    EXPECT_TRUE(WaitUntilQueued(channel, 1));
}

TEST_F(Rs232DocTest, OpenFailsOnDevicesItCannotUseAndSaysWhy) {
    char notATerminal[] = "/tmp/movena-rs232-XXXXXX";
    const int file = ::mkstemp(notATerminal);
    ASSERT_GE(file, 0);
    ::close(file);

    struct Case {
        std::string device;
        int port;
        int baud;
        int dataBits;
        PortProblem problem;
    };
    const Case cases[] = {
        {"/dev/movena-no-such-port", 1, 9600, 8, PortProblem::NoSuchDevice},
        {"", 0, 9600, 8, PortProblem::NoSuchDevice},  // there is no COM0
        {notATerminal, 1, 9600, 8, PortProblem::NotSerial},
        {"/tmp", 1, 9600, 8, PortProblem::NotSerial},
        {"/dev/null", 1, 9600, 8, PortProblem::NotSerial},
        {pty.SlavePath(), 1, 12345, 8, PortProblem::BaudRate},  // no serial port's rate
        {pty.SlavePath(), 1, 9600, 9, PortProblem::Other},
    };
    for (const Case& c : cases) {
        CRs232Doc other;
        other.SetDevice(c.device);
        other.Configure(c.port, c.baud, c.dataBits, 'N', 1, 0);
        EXPECT_EQ(other.Open(), 0) << c.device << " " << c.baud << " " << c.dataBits;
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(other.LastFailure().Problem, c.problem) << c.device << " " << c.baud;
    }
    ::unlink(notATerminal);

    // None of the refusals left the pseudo-terminal claimed.
    OpenAsTheProgramDoes();
    EXPECT_EQ(channel.LastFailure().Problem, PortProblem::None);
}

// One desk per port, even for root, whom the terminal's own claim does not stop: the second
// learns who holds the port. The lock goes with the first one's close.
TEST_F(Rs232DocTest, ASecondChannelOnTheSamePortIsRefusedAndToldTheHolder) {
    OpenAsTheProgramDoes();
    CRs232Doc second;
    second.SetDevice(pty.SlavePath());
    second.Configure(1, 9600, 8, 'N', 1, 0);
    EXPECT_EQ(second.Open(), 0);
    EXPECT_EQ(second.LastFailure().Problem, PortProblem::InUse);
    EXPECT_EQ(second.LastFailure().Holder, ::getpid());

    channel.Close();
    EXPECT_EQ(second.Open(), 1);
}

class Rs232DocArbitraryRate : public Rs232DocTest, public testing::WithParamInterface<int> {};

// Standard rates that termios has no name for go through the arbitrary-rate interface.
TEST_P(Rs232DocArbitraryRate, OpensAtTheRate) {
    channel.Configure(1, GetParam(), 8, 'N', 1, 0);
    ASSERT_EQ(channel.Open(), 1);
    EXPECT_EQ(ArbitraryRate(pty.MasterFd()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(StandardRates, Rs232DocArbitraryRate,
                         testing::Values(14400, 28800, 56000, 128000, 256000));

TEST_F(Rs232DocTest, AHangUpIsSeenWithoutReadingAndTheChannelLetsTheDeviceGo) {
    OpenAsTheProgramDoes();
    EXPECT_TRUE(channel.CheckLine());
    EXPECT_FALSE(channel.DeviceGone());

    pty.CloseMaster();
    EXPECT_FALSE(channel.CheckLine());
    EXPECT_TRUE(channel.DeviceGone());
    EXPECT_FALSE(channel.IsOpen());
    uint8_t buffer[4] = {};
    EXPECT_EQ(channel.Read(buffer, 4), 0);
    EXPECT_EQ(channel.Write(buffer, 4), 0);

    // A closing program is no lost device.
    EXPECT_EQ(channel.Close(), 1);
    EXPECT_FALSE(channel.DeviceGone());
}

// The desk reads and writes all the time; the first of them to meet the hang-up tells.
TEST_F(Rs232DocTest, AReadOrAWriteOnAVanishedDeviceMarksItGone) {
    for (const bool byRead : {true, false}) {
        PseudoTerminal station;
        CRs232Doc line;
        line.SetDevice(station.SlavePath());
        line.Configure(1, 9600, 8, 'N', 1, 0);
        ASSERT_EQ(line.Open(), 1);
        station.CloseMaster();

        uint8_t buffer[4] = {};
        if (byRead) {
            EXPECT_EQ(line.Read(buffer, 4), 0);
        } else {
            EXPECT_EQ(line.Write(buffer, 4), 0);
        }
        EXPECT_TRUE(line.DeviceGone()) << (byRead ? "read" : "write");
        EXPECT_FALSE(line.IsOpen());
    }
}

TEST_F(Rs232DocTest, WriteToAFarEndThatNeverReadsGivesUpAfterItsBound) {
    OpenAsTheProgramDoes();
    // Far more than the pseudo-terminal buffers, so the write must wait for room.
    const Bytes flood(1 << 20, 0x55);
    EXPECT_EQ(channel.Write(flood.data(), static_cast<int>(flood.size())), 0);
    EXPECT_EQ(channel.Close(), 1);
}
}  // namespace
