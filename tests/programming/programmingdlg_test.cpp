// SPDX-License-Identifier: GPL-3.0-or-later
#include "programmingdlg.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "commandstationlink.h"
#include "manualtickclock.h"
#include "programmingfakes.h"
#include "recordingmessagesink.h"
#include "simulatedstation.h"

namespace {
using Bytes = ProgrammingTrack::Bytes;
using P = CDecoderProgrammer;

// Holds the track's answer to the packet numbered `from` on (counted from 0) until Open.
class Gate {
public:
    void HoldFrom(std::size_t from) {
        std::lock_guard lock(mutex_);
        from_ = from;
    }
    void PassOrWait(std::size_t packet) {
        std::unique_lock lock(mutex_);
        if (packet >= from_) opened_.wait(lock, [this] { return open_; });
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    std::size_t from_ = std::numeric_limits<std::size_t>::max();
    bool open_ = false;
};

// The dialog on a real link over a track that answers like the simulator's decoder. The track
// runs on the read's thread; the test looks at it only while no read runs, or through
// `packetsSeen`.
class ProgrammingDialog : public testing::Test {
protected:
    ProgrammingDialog() {
        link.LinkOpen = 1;
        dialog.show();
    }
    ~ProgrammingDialog() override { gate->Open(); }

    QLineEdit* Field(int id) { return qobject_cast<QLineEdit*>(dialog.Control(id)); }
    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(dialog.Control(id)); }
    QComboBox* ModeList() {
        return qobject_cast<QComboBox*>(dialog.Control(CProgrammingDlg::ModeListId));
    }
    QProgressBar* Progress() {
        return qobject_cast<QProgressBar*>(dialog.Control(CProgrammingDlg::ProgressId));
    }
    void Choose(int index) { ModeList()->setCurrentIndex(index); }
    void Enter(int id, const char* text) { Field(id)->setText(text); }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }
    // The write runs on the line's owner; the dialog does not wait for it, the test does.
    bool SendAndWait() {
        QSignalSpy ended(&dialog, &CProgrammingDlg::WriteEnded);
        Click(CProgrammingDlg::SendId);
        return ended.count() > 0 || ended.wait(5000);
    }
    bool ReadAndWait() {
        QSignalSpy ended(&dialog, &CProgrammingDlg::ReadEnded);
        Click(CProgrammingDlg::ReadId);
        return ended.count() > 0 || ended.wait(5000);
    }
    void PressKey(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // One key event, as the window system sends them while a key is held down.
    void SendKey(QWidget* target, QEvent::Type type, int key, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    QString Text(int id) { return Field(id)->text(); }

    ManualTickClock clock;
    SimulatedStation station;
    std::unique_ptr<Gate> gate = std::make_unique<Gate>();
    std::atomic<std::size_t> packetsSeen{0};
    ProgrammingTrack track{clock, [this](const Bytes& packet) {
                               gate->PassOrWait(packetsSeen++);
                               Bytes reply;
                               for (uint8_t byte : packet) reply = station.Receive(byte, 0);
                               return reply;
                           }};
    CommandStationLink link{track, clock};
    RecordingMessageSink messages;
    ProgrammingChoice choice;
    CProgrammingDlg dialog{link, messages, choice};
};

// The value field opened with "0", so a first "Senden" wrote 0 into CV 1, the loco's address.
// It opens empty now.
TEST_F(ProgrammingDialog, OpensInDirectModeWithCvOneAndNoValue) {
    EXPECT_EQ(dialog.windowTitle(), "LOK Programmierung");
    QStringList modes;
    for (int i = 0; i < ModeList()->count(); ++i) modes << ModeList()->itemText(i);
    EXPECT_EQ(modes,
              (QStringList{"Direct Addressing Mode", "Address Only Mode", "Physical Register Mode",
                           "Paged Addressing Mode", "Simple Rocco/Lenz Mode"}));
    EXPECT_EQ(ModeList()->currentText(), "Direct Addressing Mode");
    EXPECT_EQ(dialog.ProgrammingMode(), P::DirectMode);
    EXPECT_EQ(Field(CProgrammingDlg::CvNumberId)->text(), "1");
    EXPECT_EQ(Field(CProgrammingDlg::CvValueId)->text(), "");
    EXPECT_TRUE(Field(CProgrammingDlg::OnePatternId)->text().isEmpty());
    EXPECT_TRUE(Field(CProgrammingDlg::ZeroPatternId)->text().isEmpty());
    EXPECT_FALSE(Field(CProgrammingDlg::OnePatternId)->isEnabled());
    EXPECT_EQ(Progress()->value(), Progress()->minimum());
    EXPECT_EQ(Button(CProgrammingDlg::ReadId)->text(), "Auslesen");
    EXPECT_EQ(Button(CProgrammingDlg::SendId)->text(), "Senden");
    EXPECT_EQ(Button(CProgrammingDlg::CloseId)->text(), QString::fromUtf8("Schließen"));
    EXPECT_TRUE(Button(CProgrammingDlg::CloseId)->isDefault());
    EXPECT_FALSE(Button(CProgrammingDlg::CancelId)->isVisible());
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Protokolltyp:", "Neuere Decoder: jede CV von 1 bis 256",
                                   "CV Register Nr:", "CV Inhalt:", ""}));
    EXPECT_TRUE(dialog.StatusText().isEmpty());

    Click(CProgrammingDlg::SendId);
    EXPECT_TRUE(track.packets.empty());
    EXPECT_EQ(dialog.StatusText(),
              QString::fromUtf8("Bitte für „CV Inhalt“ eine Zahl von 0 bis 255 eingeben."));
    EXPECT_EQ(station.Decoder().Cv(1), 3);
    EXPECT_TRUE(messages.shown.empty());
}

// The CV number's label stayed when its field was hidden, asking for a number nobody could
// enter. Each mode also says in one line (German, whole at the dialog's width) what it is for.
TEST_F(ProgrammingDialog, AddressOnlyAndSimpleModeHideTheCvNumberWithItsLabel) {
    QWidget* number = Field(CProgrammingDlg::CvNumberId);
    QLabel* numberLabel = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == "CV Register Nr:") numberLabel = label;
    }
    ASSERT_NE(numberLabel, nullptr);
    auto* purpose = qobject_cast<QLabel*>(dialog.Control(CProgrammingDlg::ModePurposeId));
    ASSERT_NE(purpose, nullptr);
    const bool visibleFor[] = {true, false, true, true, false};
    const char* const purposes[] = {
        "Neuere Decoder: jede CV von 1 bis 256", "Nur die Lokadresse in CV 1",
        "Ältere Decoder: Register 1 bis 8", "Ältere Decoder: CV 1 bis 1020",
        "Adresse 1 bis 99 schreiben und lesen"};
    for (int index : {1, 2, 4, 3, 0}) {
        Choose(index);
        EXPECT_EQ(number->isVisible(), visibleFor[index]) << "item " << index;
        EXPECT_EQ(numberLabel->isVisible(), visibleFor[index]) << "item " << index;
        EXPECT_EQ(purpose->text(), QString::fromUtf8(purposes[index]));
        EXPECT_LE(purpose->fontMetrics().horizontalAdvance(purpose->text()),
                  purpose->contentsRect().width())
            << "item " << index;
    }
}

TEST_F(ProgrammingDialog, DirectReadShowsBothPatternsAndTheValue) {
    Enter(CProgrammingDlg::CvNumberId, "29");
    ASSERT_TRUE(ReadAndWait());
    EXPECT_EQ(Field(CProgrammingDlg::OnePatternId)->text(), "00000110");
    EXPECT_EQ(Field(CProgrammingDlg::ZeroPatternId)->text(), "11111001");
    EXPECT_EQ(Field(CProgrammingDlg::CvValueId)->text(), "6");
    EXPECT_EQ(track.packets.size(), 16u);
    EXPECT_EQ(Progress()->value(), 0);
    EXPECT_EQ(dialog.CvValue, 6u);
    EXPECT_EQ(dialog.StatusText(), "Wert gelesen.");
}

TEST_F(ProgrammingDialog, ButtonsAreDisabledAndInputIgnoredDuringARead) {
    gate->HoldFrom(4);
    Choose(3);
    station.Decoder().SetCv(1, 9);
    QSignalSpy ended(&dialog, &CProgrammingDlg::ReadEnded);
    Click(CProgrammingDlg::ReadId);
    ASSERT_TRUE(QTest::qWaitFor([this] { return packetsSeen >= 5; }, 5000));

    for (int id : {CProgrammingDlg::CloseId, CProgrammingDlg::SendId, CProgrammingDlg::ReadId}) {
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    }
    EXPECT_FALSE(Button(CProgrammingDlg::CloseId)->isVisible());
    EXPECT_TRUE(Button(CProgrammingDlg::CancelId)->isVisible());
    // Keys, clicks and the close box do nothing while the read runs.
    PressKey(ModeList(), Qt::Key_Down);
    PressKey(Field(CProgrammingDlg::CvValueId), Qt::Key_5);
    QTest::mouseClick(ModeList(), Qt::LeftButton);
    EXPECT_FALSE(ModeList()->view()->isVisible());
    dialog.close();
    EXPECT_EQ(ModeList()->currentIndex(), 3);
    EXPECT_TRUE(dialog.isVisible());

    gate->Open();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(Field(CProgrammingDlg::CvValueId)->text(), "9");
    for (int id : {CProgrammingDlg::CloseId, CProgrammingDlg::SendId, CProgrammingDlg::ReadId}) {
        EXPECT_TRUE(Button(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(Button(CProgrammingDlg::CloseId)->isVisible());
    EXPECT_FALSE(Button(CProgrammingDlg::CancelId)->isVisible());
    EXPECT_TRUE(Field(CProgrammingDlg::OnePatternId)->text().isEmpty());
    // Input is taken again.
    PressKey(ModeList(), Qt::Key_Up);
    EXPECT_EQ(ModeList()->currentIndex(), 2);
}

TEST_F(ProgrammingDialog, EscapeStopsAScanBeforeItsNextCandidateAndKeepsTheDialogOpen) {
    gate->HoldFrom(2);
    Choose(3);
    station.Decoder().SetCv(1, 200);
    QSignalSpy texts(Field(CProgrammingDlg::CvValueId), &QLineEdit::textChanged);
    QSignalSpy ended(&dialog, &CProgrammingDlg::ReadEnded);
    Click(CProgrammingDlg::ReadId);
    ASSERT_TRUE(QTest::qWaitFor([this] { return packetsSeen >= 3; }, 5000));

    PressKey(&dialog, Qt::Key_Escape);
    gate->Open();
    ASSERT_TRUE(ended.wait(5000));

    EXPECT_EQ(track.packets.size(), 3u);
    EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "");
    EXPECT_TRUE(dialog.isVisible());
    QStringList shown;
    for (const auto& args : texts) shown << args.at(0).toString();
    EXPECT_EQ(shown, (QStringList{"0 ?", "1 ?", "2 ?", ""}));
    EXPECT_EQ(dialog.StatusText(), "Abgebrochen: kein Wert gelesen.");
    // Mode and CV are as they were.
    EXPECT_EQ(ModeList()->currentIndex(), 3);
    EXPECT_EQ(Text(CProgrammingDlg::CvNumberId), "1");
}

// A stop all while a scan runs: the line's owner interrupts the exchange, the packet on the wire
// is finished, and the dialog shows no value and says why.
TEST_F(ProgrammingDialog, AScanCutShortByAStopAllShowsNoValueAndSaysSo) {
    gate->HoldFrom(2);
    Choose(3);
    station.Decoder().SetCv(1, 200);
    QSignalSpy ended(&dialog, &CProgrammingDlg::ReadEnded);
    Click(CProgrammingDlg::ReadId);
    ASSERT_TRUE(QTest::qWaitFor([this] { return packetsSeen >= 3; }, 5000));

    link.Interrupted = true;
    gate->Open();
    ASSERT_TRUE(ended.wait(5000));

    EXPECT_EQ(track.packets.size(), 3u);
    EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "");
    EXPECT_EQ(dialog.StatusText(), CProgrammingDlg::StoppedText);
    EXPECT_TRUE(Button(CProgrammingDlg::ReadId)->isEnabled());
    // The line is the dialog's again: the next read runs.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !link.Interrupted; }, 2000));
    dialog.ShowConnection(false);
    EXPECT_EQ(dialog.StatusText(), "Getrennt");
}

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(ProgrammingDialog, ScanWithoutStationShowsItsCandidateThenNoValue) {
    link.LinkOpen = 0;
    Choose(3);
    // Without a link the scan ends at once; only a window on screen paints.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    PaintCounter counter;
    Field(CProgrammingDlg::CvValueId)->installEventFilter(&counter);
    QSignalSpy texts(Field(CProgrammingDlg::CvValueId), &QLineEdit::textChanged);
    ASSERT_TRUE(ReadAndWait());

    QStringList shown;
    for (const auto& args : texts) shown << args.at(0).toString();
    EXPECT_EQ(shown, (QStringList{"0 ?", ""}));
    EXPECT_EQ(dialog.StatusText(),
              QString::fromUtf8("Keine Verbindung zur Zentrale: kein Wert gelesen."));
    // Each text was painted as soon as it was set.
    EXPECT_GE(counter.paints, 2);
    EXPECT_TRUE(Field(CProgrammingDlg::OnePatternId)->text().isEmpty());
    EXPECT_TRUE(track.packets.empty());
}

// CV 257 with value 42 once wrote 42 into CV 1, the loco's address.
TEST_F(ProgrammingDialog, SendRefusesACvOrValueTheModeCannotCarryAndNamesTheField) {
    struct Case {
        int mode;
        const char* cv;
        const char* value;
        int field;
        const char* message;
    };
    const char* const NumberTo256 = "Bitte für „CV Register Nr“ eine Zahl von 1 bis 256 eingeben.";
    const char* const ValueTo255 = "Bitte für „CV Inhalt“ eine Zahl von 0 bis 255 eingeben.";
    const char* const ValueTo99 = "Bitte für „CV Inhalt“ eine Zahl von 1 bis 99 eingeben.";
    for (const Case& c : {Case{0, "257", "42", CProgrammingDlg::CvNumberId, NumberTo256},
                          Case{0, "0", "42", CProgrammingDlg::CvNumberId, NumberTo256},
                          Case{0, "1", "300", CProgrammingDlg::CvValueId, ValueTo255},
                          Case{0, "1", "", CProgrammingDlg::CvValueId, ValueTo255},
                          Case{2, "9", "1", CProgrammingDlg::CvNumberId,
                               "Bitte für „CV Register Nr“ eine Zahl von 1 bis 8 eingeben."},
                          Case{3, "1021", "1", CProgrammingDlg::CvNumberId,
                               "Bitte für „CV Register Nr“ eine Zahl von 1 bis 1020 eingeben."},
                          // Simple mode writes only what its read can find again.
                          Case{4, "1", "256", CProgrammingDlg::CvValueId, ValueTo99},
                          Case{4, "1", "0", CProgrammingDlg::CvValueId, ValueTo99},
                          Case{4, "1", "100", CProgrammingDlg::CvValueId, ValueTo99}}) {
        Choose(c.mode);
        Enter(CProgrammingDlg::CvNumberId, c.cv);
        Enter(CProgrammingDlg::CvValueId, c.value);
        Click(CProgrammingDlg::SendId);
        EXPECT_TRUE(track.packets.empty()) << c.cv << " = " << c.value;
        EXPECT_EQ(dialog.StatusText(), QString::fromUtf8(c.message)) << c.cv << " = " << c.value;
        EXPECT_EQ(dialog.focusWidget(), Field(c.field)) << c.cv << " = " << c.value;
    }
    EXPECT_EQ(station.Decoder().Cv(1), 3);
    EXPECT_TRUE(messages.shown.empty());

    // A CV number the read cannot reach is refused the same way.
    Choose(0);
    Enter(CProgrammingDlg::CvNumberId, "257");
    Click(CProgrammingDlg::ReadId);
    EXPECT_FALSE(dialog.Reading());
    EXPECT_TRUE(track.packets.empty());
    EXPECT_EQ(dialog.StatusText(), QString::fromUtf8(NumberTo256));
}

TEST_F(ProgrammingDialog, SendSaysWhetherTheWriteWasConfirmedRefusedOrUnanswered) {
    Enter(CProgrammingDlg::CvNumberId, "3");
    Enter(CProgrammingDlg::CvValueId, "12");
    ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(station.Decoder().Cv(3), 12);
    EXPECT_EQ(dialog.StatusText(), QString::fromUtf8("Schreiben von der Zentrale bestätigt."));

    // CV 7, the version, is read only.
    Enter(CProgrammingDlg::CvNumberId, "7");
    ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(dialog.StatusText(),
              QString::fromUtf8("Schreiben abgelehnt: der Decoder hat den Wert nicht übernommen."));

    station.SetMuted(true);
    Enter(CProgrammingDlg::CvNumberId, "3");
    ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(dialog.StatusText(), QString::fromUtf8("Keine Antwort der Zentrale: ob geschrieben "
                                                     "wurde, ist unbekannt."));
    EXPECT_EQ(track.packets.size(), 3u);
    // The fields stay as they were.
    EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "12");
}

// A failed read once left "0" or the bits read so far, and "Senden" wrote that back.
TEST_F(ProgrammingDialog, AFailedReadShowsNoValueSaysWhyAndLeavesNothingToSend) {
    struct Case {
        int mode;
        const char* message;
        QString patterns;
    };
    station.SetMuted(true);
    for (const Case& c : {Case{0, "Keine Antwort der Zentrale: kein Wert gelesen.", "????????"},
                          Case{3, "Keine Antwort der Zentrale: kein Wert gelesen.", ""}}) {
        Choose(c.mode);
        Enter(CProgrammingDlg::CvValueId, "5");
        ASSERT_TRUE(ReadAndWait());
        EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "") << c.mode;
        EXPECT_EQ(Text(CProgrammingDlg::OnePatternId), c.patterns) << c.mode;
        EXPECT_EQ(Text(CProgrammingDlg::ZeroPatternId), c.patterns) << c.mode;
        EXPECT_EQ(dialog.StatusText(), QString::fromUtf8(c.message)) << c.mode;
        EXPECT_EQ(dialog.CvValue, std::nullopt) << c.mode;
    }
    const std::size_t sent = track.packets.size();
    Click(CProgrammingDlg::SendId);
    EXPECT_EQ(track.packets.size(), sent);
    EXPECT_EQ(dialog.StatusText(),
              QString::fromUtf8("Bitte für „CV Inhalt“ eine Zahl von 0 bis 255 eingeben."));
    // Reading again and closing need no value.
    station.SetMuted(false);
    station.Decoder().SetCv(1, 2);
    ASSERT_TRUE(ReadAndWait());
    EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "2");
    Enter(CProgrammingDlg::CvValueId, "");
    QTest::qWait(QApplication::doubleClickInterval());
    Click(CProgrammingDlg::CloseId);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProgrammingDialog, OpensAgainAsItWasLeft) {
    Choose(3);
    Enter(CProgrammingDlg::CvNumberId, "29");
    ASSERT_TRUE(ReadAndWait());
    PressKey(&dialog, Qt::Key_Escape);
    ASSERT_FALSE(dialog.isVisible());

    CProgrammingDlg again(link, messages, choice);
    EXPECT_EQ(again.ProgrammingMode(), P::PagedMode);
    EXPECT_EQ(qobject_cast<QLineEdit*>(again.Control(CProgrammingDlg::CvNumberId))->text(), "29");
    EXPECT_EQ(qobject_cast<QLineEdit*>(again.Control(CProgrammingDlg::CvValueId))->text(), "6");
    // It is still the value read from CV 29: another CV does not get it.
    qobject_cast<QLineEdit*>(again.Control(CProgrammingDlg::CvNumberId))->setText("1");
    EXPECT_EQ(qobject_cast<QLineEdit*>(again.Control(CProgrammingDlg::CvValueId))->text(), "");
    again.reject();

    // After a failed read it opens with no value.
    choice.CvValue.reset();
    CProgrammingDlg third(link, messages, choice);
    EXPECT_EQ(qobject_cast<QLineEdit*>(third.Control(CProgrammingDlg::CvValueId))->text(), "");
}

// A direct read of CV 29 left its bits, its value and "Wert gelesen." standing when the operator
// went on to CV 1 or another mode; "Senden" then wrote CV 29's value into CV 1. What a read
// found now goes when the CV or the mode changes; a value the operator typed stays.
TEST_F(ProgrammingDialog, TheResultsOfAnotherCvStayedAndWereWrittenThere) {
    const auto readCv29 = [this] {
        Choose(0);
        Enter(CProgrammingDlg::CvNumberId, "29");
        ASSERT_TRUE(ReadAndWait());
        ASSERT_EQ(Text(CProgrammingDlg::CvValueId), "6");
        ASSERT_EQ(Text(CProgrammingDlg::OnePatternId), "00000110");
    };
    const auto expectCleared = [this](const char* what) {
        EXPECT_EQ(Text(CProgrammingDlg::OnePatternId), "") << what;
        EXPECT_EQ(Text(CProgrammingDlg::ZeroPatternId), "") << what;
        EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "") << what;
        EXPECT_EQ(dialog.StatusText(), "") << what;
    };
    readCv29();
    Enter(CProgrammingDlg::CvNumberId, "1");
    expectCleared("another CV");
    const std::size_t sent = track.packets.size();
    Click(CProgrammingDlg::SendId);
    EXPECT_EQ(track.packets.size(), sent);
    EXPECT_EQ(station.Decoder().Cv(1), 3);

    readCv29();
    Choose(3);
    expectCleared("another mode");

    // Typed over the value read: the operator's own, kept for the next CV.
    readCv29();
    QTest::keyClick(Field(CProgrammingDlg::CvValueId), Qt::Key_Backspace);
    QTest::keyClick(Field(CProgrammingDlg::CvValueId), Qt::Key_5);
    Enter(CProgrammingDlg::CvNumberId, "3");
    EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "5");
    EXPECT_EQ(Text(CProgrammingDlg::OnePatternId), "");
    ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(station.Decoder().Cv(3), 5);

    // With the station gone, the line keeps saying so.
    dialog.ShowConnection(false);
    Choose(3);
    EXPECT_EQ(dialog.StatusText(), "Getrennt");
}

// A read could be stopped only with Escape, which nothing on the screen offered, and a direct
// read not at all. "Abbrechen" stands in place of "Schließen" while any read runs and ends it
// before its next packet, as Escape does; the dialog stays open.
TEST_F(ProgrammingDialog, OnlyAnUnseenEscapeStoppedARead) {
    struct Case {
        int mode;
        QString patterns;
    };
    for (const Case& c : {Case{3, ""}, Case{0, "????????"}}) {
        gate = std::make_unique<Gate>();
        const std::size_t before = packetsSeen;
        gate->HoldFrom(before + 2);
        Choose(c.mode);
        Enter(CProgrammingDlg::CvNumberId, "1");
        station.Decoder().SetCv(1, 200);
        QSignalSpy ended(&dialog, &CProgrammingDlg::ReadEnded);
        QElapsedTimer sinceEnd;
        const auto mark = QObject::connect(&dialog, &CProgrammingDlg::ReadEnded,
                                           [&sinceEnd] { sinceEnd.start(); });
        Click(CProgrammingDlg::ReadId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return packetsSeen >= before + 3; }, 5000));

        QPushButton* cancel = Button(CProgrammingDlg::CancelId);
        ASSERT_TRUE(cancel->isVisible());
        EXPECT_EQ(cancel->text(), "Abbrechen");
        EXPECT_EQ(cancel->geometry(), Button(CProgrammingDlg::CloseId)->geometry());
        QTest::mouseClick(cancel, Qt::LeftButton);
        gate->Open();
        ASSERT_TRUE(ended.wait(5000)) << c.mode;

        EXPECT_EQ(packetsSeen, before + 3) << c.mode;
        EXPECT_EQ(dialog.StatusText(), "Abgebrochen: kein Wert gelesen.") << c.mode;
        EXPECT_EQ(Text(CProgrammingDlg::CvValueId), "") << c.mode;
        EXPECT_EQ(Text(CProgrammingDlg::OnePatternId), c.patterns) << c.mode;
        EXPECT_FALSE(cancel->isVisible());
        // A double click meant for "Abbrechen" does not close the dialog with its second click
        // (looked at only where the machine was quick enough to click within the interval).
        ASSERT_TRUE(Button(CProgrammingDlg::CloseId)->isVisible());
        Click(CProgrammingDlg::CloseId);
        if (sinceEnd.elapsed() < QApplication::doubleClickInterval()) {
            EXPECT_TRUE(dialog.isVisible());
        }
        QObject::disconnect(mark);
        dialog.show();
    }
    QTest::qWait(QApplication::doubleClickInterval());
    Click(CProgrammingDlg::CloseId);
    EXPECT_FALSE(dialog.isVisible());
}

// The Escape that stops a scan is often still held when the scan has ended; its key repeat must
// not close the dialog, even where the window system sends the repeats as plain releases and
// presses. Once Escape has been quiet for a while, it closes the dialog again.
TEST_F(ProgrammingDialog, EscapeHeldPastTheEndOfAScanDoesNotCloseTheDialog) {
    for (bool markedAsRepeat : {true, false}) {
        gate = std::make_unique<Gate>();
        gate->HoldFrom(packetsSeen + 1);
        Choose(3);
        station.Decoder().SetCv(1, 200);
        QSignalSpy ended(&dialog, &CProgrammingDlg::ReadEnded);
        const std::size_t before = packetsSeen;
        Click(CProgrammingDlg::ReadId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return packetsSeen >= before + 2; }, 5000));

        SendKey(&dialog, QEvent::KeyPress, Qt::Key_Escape, false);
        gate->Open();
        ASSERT_TRUE(ended.wait(5000));
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(40);
            SendKey(&dialog, QEvent::KeyRelease, Qt::Key_Escape, markedAsRepeat);
            SendKey(&dialog, QEvent::KeyPress, Qt::Key_Escape, markedAsRepeat);
        }
        SendKey(&dialog, QEvent::KeyRelease, Qt::Key_Escape, false);
        EXPECT_TRUE(dialog.isVisible()) << markedAsRepeat;
        EXPECT_EQ(dialog.StatusText(), "Abgebrochen: kein Wert gelesen.");
        QTest::qWait(static_cast<int>(EscapeOnlyInput::QuietMs) + 100);
    }
    PressKey(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgrammingDialog, AFieldThatIsNotAnUnsignedNumberBringsThePromptAndSendsNothing) {
    struct Case {
        int field;
        const char* text;
        int button;
    };
    for (const Case& c : {Case{CProgrammingDlg::CvValueId, "abc", CProgrammingDlg::SendId},
                          Case{CProgrammingDlg::CvNumberId, "-1", CProgrammingDlg::ReadId},
                          Case{CProgrammingDlg::CvValueId, "4294967296", CProgrammingDlg::SendId},
                          Case{CProgrammingDlg::CvNumberId, "", CProgrammingDlg::SendId},
                          Case{CProgrammingDlg::CvValueId, "1 2", CProgrammingDlg::CloseId}}) {
        messages.shown.clear();
        Enter(CProgrammingDlg::CvNumberId, "1");
        Enter(CProgrammingDlg::CvValueId, "0");
        Enter(c.field, c.text);
        Click(c.button);
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, "Bitte eine positive ganze Zahl eingeben.");
        EXPECT_TRUE(track.packets.empty()) << c.text;
        EXPECT_TRUE(dialog.isVisible()) << c.text;
        EXPECT_EQ(dialog.focusWidget(), Field(c.field)) << c.text;
    }
    // Blanks around a number are fine; the member keeps its last good value otherwise.
    Enter(CProgrammingDlg::CvNumberId, " 12 ");
    Enter(CProgrammingDlg::CvValueId, "x");
    Click(CProgrammingDlg::SendId);
    EXPECT_EQ(dialog.CvNumber, 12u);
    EXPECT_EQ(dialog.CvValue, std::nullopt);
}

TEST_F(ProgrammingDialog, CloseTakesTheFieldsEscapeDoesNot) {
    Enter(CProgrammingDlg::CvValueId, "7");
    PressKey(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.CvValue, std::nullopt);

    dialog.show();
    Enter(CProgrammingDlg::CvValueId, "7");
    PressKey(Field(CProgrammingDlg::CvValueId), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.CvValue, 7u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProgrammingDialog, ClosingDuringAScanStopsItBeforeTheNextPacket) {
    gate->HoldFrom(1);
    Choose(3);
    station.Decoder().SetCv(1, 200);
    Click(CProgrammingDlg::ReadId);
    ASSERT_TRUE(QTest::qWaitFor([this] { return packetsSeen >= 2; }, 5000));
    // Closing waits for the packet on the wire, which is answered a little later.
    std::thread answerLater([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate->Open();
    });
    dialog.reject();
    answerLater.join();
    EXPECT_FALSE(dialog.Reading());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(track.packets.size(), 2u);
}

}  // namespace
