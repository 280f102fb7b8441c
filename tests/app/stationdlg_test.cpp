// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationdlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dialog as the station switch opens it; the test plays the one who tries.
class StationDlgTest : public testing::Test {
protected:
    QComboBox* Family() { return dialog.findChild<QComboBox*>("control1201"); }
    QLineEdit* Port() { return dialog.findChild<QLineEdit*>("control1202"); }

    std::vector<StationChoice> tried;
    std::vector<CStationDlg::Answer> answers;
    CStationDlg dialog{{StationKind::Velmora, "/dev/ttyUSB0"},
                       {"/dev/serial/by-id/usb-Arduino_Mega-if00", "/dev/ttyUSB0"},
                       [this](const StationChoice& choice, CStationDlg::Answer answer) {
                           tried.push_back(choice);
                           answers.push_back(std::move(answer));
                       }};
};

}  // namespace

TEST_F(StationDlgTest, OffersTheFamiliesAndPortsAndReturnsWhatWasChosen) {
    ASSERT_NE(Family(), nullptr);
    ASSERT_NE(Port(), nullptr);
    EXPECT_EQ(Family()->count(), 2);
    EXPECT_EQ(Family()->itemText(0), "Velmora");
    EXPECT_EQ(Family()->itemText(1), "DCC-EX");
    EXPECT_EQ(dialog.Chosen(), (StationChoice{StationKind::Velmora, "/dev/ttyUSB0"}));
    EXPECT_EQ(dialog.findChild<QComboBox*>("control1202")->count(), 2);

    Family()->setCurrentIndex(1);
    // A simulator's pseudo-terminal is in no list: it is typed in.
    Port()->setText("/dev/pts/9 ");
    EXPECT_EQ(dialog.Chosen(), (StationChoice{StationKind::DccEx, "/dev/pts/9"}));
}

TEST_F(StationDlgTest, ATryShowsItsAnswerAndAnAnswerToAnOlderChoiceIsDropped) {
    Family()->setCurrentIndex(1);
    dialog.OnTry();
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_EQ(tried[0], (StationChoice{StationKind::DccEx, "/dev/ttyUSB0"}));
    EXPECT_EQ(dialog.AnswerText(), QString::fromUtf8(CStationDlg::TryingText));
    answers[0]({true, "DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD"});
    EXPECT_EQ(dialog.AnswerText(), "DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD");

    // A try whose choice changed before its answer came: the answer is not about this choice.
    dialog.OnTry();
    Port()->setText("/dev/ttyACM0");
    answers[1]({false, "Keine Antwort"});
    EXPECT_TRUE(dialog.AnswerText().isEmpty());
}
