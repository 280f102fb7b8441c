// SPDX-License-Identifier: GPL-3.0-or-later
#include "linesettings.h"

#include <gtest/gtest.h>

#include "rs232doc.h"

namespace {
using Parity = LineSettings::Parity;
using StopBits = LineSettings::StopBits;

TEST(LineSettingsConfigure, TheProgramsOwnConfiguration) {
    CRs232Doc channel;
    channel.Configure(1, 9600, 8, 'N', 1, 0);
    const LineSettings& s = channel.Settings();

    EXPECT_TRUE(channel.Configured());
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_TRUE(s.binary);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, Parity::None);
    EXPECT_FALSE(s.parityCheck);
    EXPECT_EQ(s.stopBits, StopBits::One);
    EXPECT_FALSE(s.outxCtsFlow);
    EXPECT_FALSE(s.outxDsrFlow);
    EXPECT_EQ(s.dtrControl, LineSettings::DtrControl::Enable);
    EXPECT_EQ(s.rtsControl, LineSettings::RtsControl::Enable);
    EXPECT_FALSE(s.outX);
    EXPECT_FALSE(s.inX);
    EXPECT_FALSE(s.dsrSensitivity);
    EXPECT_FALSE(s.txContinueOnXoff);
    EXPECT_FALSE(s.errorCharReplacement);
    EXPECT_FALSE(s.discardNull);
    EXPECT_FALSE(s.abortOnError);
    EXPECT_EQ(s.xonLimit, 100);
    EXPECT_EQ(s.xoffLimit, 100);
    EXPECT_EQ(s.xonChar, 0x11);
    EXPECT_EQ(s.xoffChar, 0x13);
    EXPECT_EQ(s.errorChar, 0);
    EXPECT_EQ(s.eofChar, 0);
    EXPECT_EQ(s.eventChar, 0);
    EXPECT_EQ(channel.PortName(), "/dev/ttyS0");
}

struct ParityCase {
    char letter;
    Parity parity;
    bool check;
    tcflag_t cflag;  // the parity bits termios gets
};

// Short case names in the test list instead of a byte dump.
void PrintTo(const ParityCase& c, std::ostream* os) { *os << "parity " << c.letter; }

class ParityLetter : public testing::TestWithParam<ParityCase> {};

TEST_P(ParityLetter, SetsParityCheckingAndTermiosBits) {
    const ParityCase& c = GetParam();
    const LineSettings s = LineSettings::FromArguments(9600, 8, c.letter, 1, 0);
    EXPECT_EQ(s.parity, c.parity);
    EXPECT_EQ(s.parityCheck, c.check);

    termios tio{};
    ASSERT_TRUE(s.ApplyTo(tio));
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.cflag);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.check);
}

INSTANTIATE_TEST_SUITE_P(Letters, ParityLetter,
                         testing::Values(ParityCase{'N', Parity::None, false, 0},
                                         ParityCase{'E', Parity::Even, true, PARENB},
                                         ParityCase{'e', Parity::None, false, 0},
                                         ParityCase{'O', Parity::Odd, true, PARENB | PARODD},
                                         ParityCase{'M', Parity::Mark, true,
                                                    PARENB | PARODD | CMSPAR},
                                         ParityCase{'S', Parity::Space, true, PARENB | CMSPAR},
                                         ParityCase{'X', Parity::None, false, 0}),
                         [](const auto& param) {
                             return std::string(1, param.param.letter) +
                                    (param.param.letter >= 'a' ? "_lower" : "");
                         });

TEST(LineSettingsConfigure, OnlyTwoGivesTwoStopBits) {
    for (const auto& [argument, expected] : {std::pair{1, StopBits::One},
                                             {2, StopBits::Two},
                                             {3, StopBits::One},
                                             {0, StopBits::One}}) {
        const LineSettings s = LineSettings::FromArguments(9600, 8, 'N', argument, 0);
        EXPECT_EQ(s.stopBits, expected) << argument;
        termios tio{};
        ASSERT_TRUE(s.ApplyTo(tio));
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, expected == StopBits::Two) << argument;
    }
}

struct HandshakeCase {
    int flags;
    bool dsrFlow;
    bool ctsFlow;
    bool xonXoff;
};

void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << "handshake " << c.flags; }

class Handshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, BitsSelectFlowControl) {
    const HandshakeCase& c = GetParam();
    const LineSettings s = LineSettings::FromArguments(9600, 8, 'N', 1, c.flags);
    EXPECT_EQ(s.outxDsrFlow, c.dsrFlow);
    EXPECT_EQ(s.dtrControl,
              c.dsrFlow ? LineSettings::DtrControl::Handshake : LineSettings::DtrControl::Enable);
    EXPECT_EQ(s.outxCtsFlow, c.ctsFlow);
    EXPECT_EQ(s.rtsControl,
              c.ctsFlow ? LineSettings::RtsControl::Handshake : LineSettings::RtsControl::Enable);
    EXPECT_EQ(s.outX, c.xonXoff);
    EXPECT_EQ(s.inX, c.xonXoff);

    termios tio{};
    ASSERT_TRUE(s.ApplyTo(tio));
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.ctsFlow);
    EXPECT_EQ((tio.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.xonXoff);
}

INSTANTIATE_TEST_SUITE_P(Flags, Handshake,
                         testing::Values(HandshakeCase{0, false, false, false},
                                         HandshakeCase{1, true, false, false},
                                         HandshakeCase{2, false, true, false},
                                         HandshakeCase{4, false, false, true},
                                         HandshakeCase{7, true, true, true}));

TEST(LineSettingsTermios, RawBinaryLineWithReceiverOnAndModemStatusIgnored) {
    termios tio{};
    tio.c_lflag = ICANON | ECHO | ISIG;
    tio.c_iflag = ICRNL | IXON | ISTRIP;
    tio.c_oflag = OPOST | ONLCR;
    ASSERT_TRUE(LineSettings::FromArguments(19200, 8, 'N', 1, 0).ApplyTo(tio));

    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | ISTRIP | INPCK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
}

TEST(LineSettingsTermios, RatesAndSizesTermiosCannotSetAreRefusedAndChangeNothing) {
    for (const auto& [baud, dataBits] :
         {std::pair{12345, 8}, {0, 8}, {-9600, 8}, {9600, 9}, {9600, 4}}) {
        termios tio{};
        tio.c_lflag = ICANON;
        EXPECT_FALSE(LineSettings::FromArguments(baud, dataBits, 'N', 1, 0).ApplyTo(tio))
            << baud << " " << dataBits;
        EXPECT_EQ(tio.c_lflag, static_cast<tcflag_t>(ICANON));
    }
    termios tio{};
    ASSERT_TRUE(LineSettings::FromArguments(9600, 7, 'N', 1, 0).ApplyTo(tio));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
}
}  // namespace
