// SPDX-License-Identifier: GPL-3.0-or-later
// The programming dialog on a DCC-EX station, offscreen, against the real simulator on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "childprocess.h"
#include "commandstationlink.h"
#include "dccexfamily.h"
#include "dccexprogrammingpage.h"
#include "dccexsimlog.h"
#include "linksender.h"
#include "programmingdlg.h"
#include "recordingmessagesink.h"
#include "rs232doc.h"
#include "steadytickclock.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;
using Page = DccExProgrammingPage;

class DccExProgrammingDialog : public testing::Test {
protected:
    // The simulator's decoder holds long address 1234 (CV17/18, CV29 bit 5) and reads in 20 ms.
    void Start(std::vector<std::string> more = {},
               std::vector<DccExProgrammingSetup::Loco> locos = {{3, "BR 218"}}) {
        std::vector<std::string> arguments = {"--family",    "dcc-ex", "--control",     control,
                                              "--log",       log,      "--reset-delay", "50",
                                              "--prog-time", "2",      "--cv",          "17=196",
                                              "--cv",        "18=210", "--cv",          "29=38"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        ASSERT_TRUE(sim.Start(MOVENA_SIM_BINARY, arguments));
        const auto path = sim.ReadLine(20s);
        ASSERT_TRUE(path.has_value());
        channel.SetDevice(*path);
        channel.Configure(1, 115200, 8, 'N', 1, 0);
        link.LinkOpen = channel.Open();
        ASSERT_EQ(link.LinkOpen, 1);
        sender.SetFamily(family);
        sender.Start();
        for (int i = 0; i < 500 && !family.Ready(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(family.Ready());
        dialog = std::make_unique<CProgrammingDlg>(link, messages, choice, nullptr, &sender,
                                                   DccExProgrammingSetup{&family, locos});
        dialog->show();
    }
    void TearDown() override {
        dialog.reset();
        sender.Stop();
        if (sim.Running()) {
            std::ofstream(control, std::ios::app) << "quit\n";
            sim.WaitExit(20s);
        }
    }

    template <typename Control>
    Control* Find(int id) {
        return dialog->findChild<Control*>(QString("control%1").arg(id));
    }
    void Enter(int id, const char* text) { Find<QLineEdit>(id)->setText(text); }
    QString Shown(int id) { return Find<QLineEdit>(id)->text(); }
    // Clicks the button and waits until the operation has ended.
    void Run(int id, std::chrono::milliseconds timeout = 10s) {
        QTest::mouseClick(Find<QPushButton>(id), Qt::LeftButton);
        WaitIdle(timeout);
    }
    void WaitIdle(std::chrono::milliseconds timeout = 10s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        do {
            QApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        } while (dialog->DccExPage()->Running() && std::chrono::steady_clock::now() < until);
        QApplication::processEvents();
    }
    QString Status() { return dialog->StatusText(); }
    std::vector<std::string> Received() {
        std::vector<std::string> lines;
        for (const auto& record : ReceivedCommands(ReadDccExSimLog(log))) {
            lines.push_back(record.Text);
        }
        return lines;
    }

    TempFolder folder;
    const std::string control = folder.File("control");
    const std::string log = folder.File("sim.log");
    ChildProcess sim;
    SteadyTickClock clock;
    CRs232Doc channel;
    CommandStationLink link{channel, clock};
    DccExFamily family;
    LinkSender sender{link, clock};
    RecordingMessageSink messages;
    ProgrammingChoice choice;
    std::unique_ptr<CProgrammingDlg> dialog;
};

TEST_F(DccExProgrammingDialog, ShowsTheStationsOperationsInPlaceOfTheModes) {
    Start();
    ASSERT_NE(dialog->DccExPage(), nullptr);
    EXPECT_FALSE(dialog->Control(CProgrammingDlg::ModeListId)->isVisible());
    EXPECT_FALSE(dialog->Control(CProgrammingDlg::ReadId)->isVisible());
    EXPECT_FALSE(dialog->Control(CProgrammingDlg::OnePatternId)->isVisible());
    EXPECT_TRUE(dialog->Control(CProgrammingDlg::CloseId)->isVisible());
    EXPECT_EQ(Find<QLabel>(Page::MethodLineId)->text(), QString::fromUtf8(Page::MethodText));
    const std::vector<std::pair<int, const char*>> buttons = {
        {Page::ReadCvId, "CV lesen"},           {Page::WriteCvId, "CV schreiben"},
        {Page::ReadBitId, "Bit lesen"},         {Page::WriteBitId, "Bit schreiben"},
        {Page::ReadAddressId, "Adresse lesen"}, {Page::WriteAddressId, "Adresse schreiben"},
    };
    for (const auto& [id, text] : buttons) {
        ASSERT_NE(Find<QPushButton>(id), nullptr) << text;
        EXPECT_EQ(Find<QPushButton>(id)->text(), QString::fromUtf8(text));
        EXPECT_TRUE(Find<QPushButton>(id)->isVisible()) << text;
    }
    EXPECT_FALSE(Find<QLabel>(Page::MainWarningId)->isVisible());
}

// CV 29 and the long address read, CV 3 written and read back, a bit read; the decoder
// muted: no value, and the line says why.
TEST_F(DccExProgrammingDialog, ReadsWritesAndAMutedDecoderShowsNoValue) {
    Start();
    Enter(Page::CvNumberId, "29");
    Run(Page::ReadCvId);
    EXPECT_EQ(Shown(Page::ValueId), "38");
    EXPECT_EQ(Status(), "CV 29 gelesen: 38.");
    Run(Page::ReadAddressId);
    EXPECT_EQ(Shown(Page::AddressId), "1234");
    EXPECT_EQ(Status(), "Adresse gelesen: 1234 (lang).");
    Enter(Page::BitId, "5");
    Run(Page::ReadBitId);
    EXPECT_EQ(Shown(Page::ValueId), "1");

    Enter(Page::CvNumberId, "3");
    Enter(Page::ValueId, "20");
    Run(Page::WriteCvId);
    EXPECT_EQ(Status(), QString::fromUtf8("CV 3 = 20 geschrieben, von der Zentrale geprüft."));
    Enter(Page::ValueId, "");
    Run(Page::ReadCvId);
    EXPECT_EQ(Shown(Page::ValueId), "20");

    std::ofstream(control, std::ios::app) << "mute-decoder\n";
    std::this_thread::sleep_for(100ms);
    Run(Page::ReadCvId);
    EXPECT_EQ(Shown(Page::ValueId), "");
    EXPECT_EQ(Status(), "Der Decoder antwortet nicht (-1): kein Wert gelesen.");
    Run(Page::ReadAddressId);
    EXPECT_EQ(Shown(Page::AddressId), "");
}

// Numbers the station does not take are named in the line; nothing goes out.
TEST_F(DccExProgrammingDialog, RefusesNumbersOutsideTheRangesBeforeSending) {
    Start();
    const struct {
        int field;
        const char* text;
        int button;
        const char* says;
    } cases[] = {
        {Page::CvNumberId, "1025", Page::ReadCvId,
         "Bitte für „CV Nr“ eine Zahl von 1 bis 1024 eingeben."},
        {Page::CvNumberId, "abc", Page::ReadCvId,
         "Bitte für „CV Nr“ eine Zahl von 1 bis 1024 eingeben."},
        {Page::ValueId, "256", Page::WriteCvId,
         "Bitte für „Wert“ eine Zahl von 0 bis 255 eingeben."},
        {Page::BitId, "8", Page::ReadBitId, "Bitte für „Bit“ eine Zahl von 0 bis 7 eingeben."},
        {Page::ValueId, "2", Page::WriteBitId, "Bitte für „Wert“ eine Zahl von 0 bis 1 eingeben."},
        {Page::AddressId, "10240", Page::WriteAddressId,
         "Bitte für „Adresse“ eine Zahl von 1 bis 10239 eingeben."},
        {Page::AddressId, "0", Page::WriteAddressId,
         "Bitte für „Adresse“ eine Zahl von 1 bis 10239 eingeben."},
    };
    for (const auto& c : cases) {
        Enter(Page::CvNumberId, "3");
        Enter(Page::BitId, "0");
        Enter(Page::ValueId, "1");
        Enter(c.field, c.text);
        Run(c.button);
        EXPECT_EQ(Status(), QString::fromUtf8(c.says)) << c.text;
    }
    std::this_thread::sleep_for(100ms);
    for (const std::string& line : Received()) EXPECT_EQ(line, "<s>");
}

// Escape ends the wait at once and the dialog stays open; the station finishes on its own, and
// the next read gets its own answer.
TEST_F(DccExProgrammingDialog, EscapeEndsAReadTheStationFinishesOnItsOwn) {
    Start({"--prog-time", "50"});  // a read takes 500 ms
    Enter(Page::CvNumberId, "29");
    Enter(Page::ValueId, "7");
    QTest::mouseClick(Find<QPushButton>(Page::ReadCvId), Qt::LeftButton);
    ASSERT_TRUE(dialog->DccExPage()->Running());
    EXPECT_TRUE(Find<QPushButton>(CProgrammingDlg::CancelId)->isVisible());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    WaitIdle(1s);
    EXPECT_FALSE(dialog->DccExPage()->Running());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Shown(Page::ValueId), "");
    EXPECT_TRUE(Status().startsWith("Abgebrochen: kein Wert gelesen.")) << Status().toStdString();

    std::this_thread::sleep_for(600ms);
    std::ofstream(control, std::ios::app) << "cv 29=6\n";
    std::this_thread::sleep_for(100ms);
    Run(Page::ReadCvId);
    EXPECT_EQ(Shown(Page::ValueId), "6");

    // "Abbrechen" does the same.
    QTest::mouseClick(Find<QPushButton>(Page::ReadCvId), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(CProgrammingDlg::CancelId), Qt::LeftButton);
    WaitIdle(1s);
    EXPECT_TRUE(Status().startsWith("Abgebrochen")) << Status().toStdString();
    EXPECT_TRUE(dialog->isVisible());
}

// On the main only writes go out, to the loco a panel drives, with the warning that nothing
// can be read back.
TEST_F(DccExProgrammingDialog, OnTheMainWritesToAPanelsLocoAndWarns) {
    Start({}, {{3, "BR 218"}, {1234, ""}});
    auto* locos = Find<QComboBox>(Page::LocoListId);
    ASSERT_EQ(locos->count(), 2);
    EXPECT_EQ(locos->itemText(0), "BR 218 (3)");
    EXPECT_EQ(locos->itemText(1), "Lok 1234");
    QTest::mouseClick(Find<QRadioButton>(Page::MainTrackId), Qt::LeftButton);
    EXPECT_TRUE(Find<QLabel>(Page::MainWarningId)->isVisible());
    EXPECT_FALSE(Find<QPushButton>(Page::ReadCvId)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(Page::ReadAddressId)->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(Page::WriteAddressId)->isEnabled());
    locos->setCurrentIndex(1);
    Enter(Page::CvNumberId, "3");
    Enter(Page::ValueId, "20");
    Run(Page::WriteCvId);
    EXPECT_TRUE(Status().startsWith("An Lok 1234 auf dem Hauptgleis gesendet"))
        << Status().toStdString();
    Enter(Page::BitId, "5");
    Enter(Page::ValueId, "1");
    Run(Page::WriteBitId);
    std::this_thread::sleep_for(100ms);
    const auto lines = Received();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "<w 1234 3 20>"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "<b 1234 3 5 1>"), lines.end());
}

TEST_F(DccExProgrammingDialog, WithoutALocoOnAPanelTheMainCannotBeChosen) {
    Start({}, {});
    EXPECT_FALSE(Find<QRadioButton>(Page::MainTrackId)->isEnabled());
}

}  // namespace
