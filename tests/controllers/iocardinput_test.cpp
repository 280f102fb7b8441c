// SPDX-License-Identifier: GPL-3.0-or-later
#include "iocardinput.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cardports.h"
#include "manualtickclock.h"
#include "profile.h"
#include "simulatediocard.h"
#include "tempfolder.h"

namespace {

// Records every register access; answers from a table of conversion results by channel.
struct RecordingPorts : CardPorts {
    uint8_t In(uint16_t port) override {
        log.push_back({'I', port, 0});
        if (port == 0x301) return 0;  // never busy
        if (port == 0x300) return conversion[selected];
        if (port == 0x308) return 0x55;
        if (port == 0x309) return 0x01;
        return 0xFF;
    }
    void Out(uint16_t port, uint8_t value) override {
        log.push_back({'O', port, value});
        if (port == 0x303) selected = value >> 3;
    }
    struct Access {
        char kind;
        uint16_t port;
        uint8_t value;
        bool operator==(const Access&) const = default;
    };
    std::vector<Access> log;
    std::map<int, uint8_t> conversion;
    int selected = 0;
};

class IoCardTest : public ::testing::Test {
protected:
    IoCardTest() {
        card.UseProfile(&profile);
        card.UsePorts(&simulated);
        card.LoadSettings();
    }

    void LoadProfile(const std::string& text) {
        WriteBytes(folder.File("Movena.ini"), text);
        card.LoadSettings();
    }

    // The step channel 0 reads at a raw value.
    int StepAt(uint8_t raw) {
        simulated.SetRawValue(0, raw);
        EXPECT_EQ(card.Poll(), 1);
        return card.StepReading(0);
    }

    TempFolder folder;
    Profile profile{folder.File("Movena.ini")};
    ManualTickClock clock;
    CIoCardInput card{clock};
    SimulatedIoCard simulated{card};
};

}  // namespace

TEST_F(IoCardTest, EachStepBeginsAtItsRawValueUnderTheDefaultCalibration) {
    const int stepBegins[] = {0x00, 0x13, 0x25, 0x37, 0x49, 0x5C, 0x6E,
                              0x80, 0x92, 0xA4, 0xB7, 0xC9, 0xDB, 0xED};
    for (int step = 0; step < 14; ++step) {
        EXPECT_EQ(StepAt(static_cast<uint8_t>(stepBegins[step])), step) << "step " << step;
        if (step > 0) {
            EXPECT_EQ(StepAt(static_cast<uint8_t>(stepBegins[step] - 1)), step - 1)
                << "below step " << step;
        }
    }
    // The single-precision step width keeps full speed out of reach at the card's top.
    EXPECT_EQ(StepAt(0xFF), 13);
}

TEST_F(IoCardTest, FullSpeedNeedsARawValueAboveChannelHigh) {
    LoadProfile("[IoCard]\nChannel_HI_01=F0\n");
    EXPECT_EQ(StepAt(0xF0), 13);
    for (int raw = 0xF1; raw <= 0xFF; ++raw) EXPECT_EQ(StepAt(static_cast<uint8_t>(raw)), 14);
}

TEST_F(IoCardTest, CalibrationsWithoutForwardTravelReadStop) {
    struct Case {
        const char* profile;
        std::vector<int> raws;
    };
    const Case cases[] = {
        {"[IoCard]\nChannel_LO_01=40\n", {0x00, 0x3F, 0x40}},                    // at or below low
        {"[IoCard]\nChannel_LO_01=C0\nChannel_HI_01=40\n", {0x00, 0x80, 0xFF}},  // inverted
        {"[IoCard]\nChannel_LO_01=80\nChannel_HI_01=80\n", {0x00, 0x80, 0x81, 0xFF}},  // span 0
    };
    for (const Case& c : cases) {
        LoadProfile(c.profile);
        for (int raw : c.raws) EXPECT_EQ(StepAt(static_cast<uint8_t>(raw)), 0) << c.profile << raw;
    }
}

TEST_F(IoCardTest, RegisterSequenceOfOneChannelAndTheInvertedResult) {
    RecordingPorts ports;
    ports.conversion = {{2, 0x00}, {3, 0xFF}};
    card.UsePorts(&ports);

    ASSERT_EQ(card.ReadAnalogChannel(2), 1);
    const std::vector<RecordingPorts::Access> expected = {
        {'O', 0x303, 0x10}, {'O', 0x300, 0xFF}, {'I', 0x301, 0}, {'I', 0x300, 0}};
    EXPECT_EQ(ports.log, expected);
    EXPECT_EQ(card.RawValue(2), 0xFF);
    ASSERT_EQ(card.ReadAnalogChannel(3), 1);
    EXPECT_EQ(card.RawValue(3), 0x00);

    EXPECT_EQ(card.ReadDigitalWord(), 0x0155);
}

TEST_F(IoCardTest, DigitalWordGivesDirectionAndActiveLowLight) {
    struct Case {
        uint16_t word;
        std::vector<int> directions;
        std::vector<int> lights;
    };
    const Case cases[] = {
        {0x0001, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {0xFFFF, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x8006, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        simulated.SetDigitalWord(c.word);
        ASSERT_EQ(card.Poll(), 1);
        EXPECT_EQ(card.DigitalWord(), c.word);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(card.DirectionReading(k), c.directions[k]) << c.word << " channel " << k;
            EXPECT_EQ(card.LightReading(k), c.lights[k]) << c.word << " channel " << k;
        }
    }
}

TEST_F(IoCardTest, AConversionThatNeverEndsStopsThePollAfterTheDeadline) {
    for (int k = 0; k < 8; ++k) simulated.SetRawValue(k, 0x80);
    ASSERT_EQ(card.Poll(), 1);
    for (int k = 0; k < 8; ++k) simulated.SetRawValue(k, 0xFF);
    simulated.SetDigitalWord(0x0000);
    simulated.SetStuck(5, true);

    EXPECT_EQ(card.Poll(), 0);
    EXPECT_EQ(card.DigitalWord(), 0x0000);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(card.RawValue(k), 0xFF) << k;
        EXPECT_EQ(card.StepReading(k), 13) << k;
        EXPECT_EQ(card.DirectionReading(k), 0) << k;
    }
    for (int k = 5; k < 8; ++k) {
        EXPECT_EQ(card.RawValue(k), 0x80) << k;
        EXPECT_EQ(card.StepReading(k), 7) << k;
        EXPECT_EQ(card.DirectionReading(k), 1) << k;
    }

    // The waits go through the clock: settling one tick, then the 10 ms deadline.
    const uint32_t before = clock.Ticks();
    EXPECT_EQ(card.ReadAnalogChannel(5), 0);
    const uint32_t waited = clock.Ticks() - before;
    EXPECT_GE(waited, 1 + CIoCardInput::ConversionDeadlineMs);
    EXPECT_LE(waited, 2 + CIoCardInput::ConversionDeadlineMs);
}

TEST_F(IoCardTest, WithoutPortsEveryConversionFails) {
    card.UsePorts(nullptr);
    EXPECT_EQ(card.Poll(), 0);
}

TEST_F(IoCardTest, BaseAddressesAreHexadecimalWithOrWithoutPrefix) {
    struct Case {
        const char* value;
        int base;
    };
    const Case cases[] = {
        {"280", 0x280}, {"0x280", 0x280}, {" 2a8", 0x2A8}, {"zzz", 0x300}, {"", 0x300}};
    for (const Case& c : cases) {
        LoadProfile(std::string("[IoCard]\nBaseAddressAnalog=") + c.value + "\n");
        EXPECT_EQ(card.AnalogBase(), c.base) << c.value;
        EXPECT_EQ(card.DigitalBase(), 0x308) << c.value;
    }
    LoadProfile("[IoCard]\nChannel_LO_08=1f\nChannel_HI_08=0XE0\n");
    EXPECT_EQ(card.ChannelLow(7), 0x1F);
    EXPECT_EQ(card.ChannelHigh(7), 0xE0);
    EXPECT_EQ(card.ChannelHigh(0), 0xFF);
}

TEST_F(IoCardTest, TheSimulatedCardAnswersAtTheBasesOfTheSettings) {
    LoadProfile("[IoCard]\nBaseAddressAnalog=0x280\nBaseAddressDigital=2A0\n");
    simulated.SetRawValue(4, 0x92);
    simulated.SetDigitalWord(0x0155);
    ASSERT_EQ(card.Poll(), 1);
    EXPECT_EQ(card.RawValue(4), 0x92);
    EXPECT_EQ(card.StepReading(4), 8);
    EXPECT_EQ(card.DigitalWord(), 0x0155);
}

TEST_F(IoCardTest, TheSimulatedCardTakesItsInputsFromItsFile) {
    const std::string file = folder.File("iocard.txt");
    SimulatedIoCard fromFile(card, file);
    card.UsePorts(&fromFile);

    WriteBytes(file,
               "# throttles\nchannel1=3F\nChannel8 = ff\ndigital=0155\nnonsense\nchannel9=10\n");
    ASSERT_EQ(card.Poll(), 1);
    EXPECT_EQ(card.RawValue(0), 0x3F);
    EXPECT_EQ(card.RawValue(7), 0xFF);
    EXPECT_EQ(card.RawValue(1), 0x00);
    EXPECT_EQ(card.DigitalWord(), 0x0155);

    // Lines appended later win; a stuck channel makes the poll fail.
    WriteBytes(file, ReadBytes(file) + "channel1=80\nstuck=3\n");
    EXPECT_EQ(card.Poll(), 0);
    EXPECT_EQ(card.RawValue(0), 0x80);
    WriteBytes(file, ReadBytes(file) + "stuck=\nchannel1=zz\n");
    EXPECT_EQ(card.Poll(), 1);
    EXPECT_EQ(card.RawValue(0), 0x80);
    WriteBytes(file, ReadBytes(file) + "stuck=all\n");
    EXPECT_EQ(card.Poll(), 0);
    EXPECT_EQ(card.RawValue(0), 0x80);
}
