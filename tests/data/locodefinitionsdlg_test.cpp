// SPDX-License-Identifier: GPL-3.0-or-later
#include "locodefinitionsdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "movenadoc.h"
#include "newaddressdlg.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"

namespace {

using Id = CLocoDefinitionsDlg;

// A definition section with km/h = 10 x step.
std::string Definition(int address, const std::string& name) {
    char section[24];
    std::snprintf(section, sizeof section, "[LocDef_%02d]\n", address);
    std::string text = section + ("Name=" + name + "\nBitmap=pic" + std::to_string(address) + "\n");
    for (int n = 0; n < 15; ++n) {
        text += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(10 * n) + "\n";
    }
    return text;
}

const std::string ThreeLocos =
    Definition(3, "BR 218") + Definition(7, "V 100") + Definition(12, "E 44");

class LocoDefinitionsDlgTest : public ::testing::Test {
protected:
    void Open(const std::string& profileText = ThreeLocos) {
        WriteBytes(folder.File("Movena.ini"), profileText);
        profile = std::make_unique<Profile>(folder.File("Movena.ini"));
        doc = std::make_unique<CMovenaDoc>(*profile);
        dialog = std::make_unique<CLocoDefinitionsDlg>(*doc, messages, ImagesFolder());
        dialog->show();
    }

    std::string ImagesFolder() const { return folder.File("images/"); }
    std::string Text(int id) const { return dialog->Field(id)->text().toStdString(); }
    // Replaces the field's text as the operator's typing does, umlauts included.
    void Type(int id, const QString& text) {
        QLineEdit* field = dialog->Field(id);
        field->selectAll();
        field->del();
        field->insert(text);
    }
    void Click(int id) { dialog->Button(id)->click(); }
    std::vector<int> Listed() const {
        return {doc->DefinedAddresses.begin(), doc->DefinedAddresses.end()};
    }
    // Answers the new-address dialog once it is open: types text and presses OK, or cancels.
    void AnswerNewAddress(const QString& text, bool ok = true) {
        QTimer::singleShot(0, [text, ok] {
            auto* ask = qobject_cast<CNewAddressDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(ask, nullptr);
            ask->AddressField()->setText(text);
            if (ok) {
                ask->accept();
            } else {
                ask->reject();
            }
        });
    }

    TempFolder folder;
    RecordingMessageSink messages;
    std::unique_ptr<Profile> profile;
    std::unique_ptr<CMovenaDoc> doc;
    std::unique_ptr<CLocoDefinitionsDlg> dialog;
};

}  // namespace

TEST_F(LocoDefinitionsDlgTest, OpensOnTheFirstAndBeepsAndStaysAtBothEnds) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Lok Definitionen...");
    EXPECT_EQ(Text(Id::AddressId), "3");
    EXPECT_EQ(Text(Id::NameId), "BR 218");
    EXPECT_EQ(Text(Id::BitmapId), "pic3");
    EXPECT_EQ(Text(Id::SpeedIds[14]), "140");
    EXPECT_TRUE(dialog->Field(Id::AddressId)->isReadOnly());

    Click(Id::NextId);
    EXPECT_EQ(Text(Id::AddressId), "7");
    Click(Id::NextId);
    EXPECT_EQ(Text(Id::AddressId), "12");
    Click(Id::NextId);
    EXPECT_EQ(Text(Id::AddressId), "12");
    EXPECT_EQ(messages.beeps, 1);

    Click(Id::PreviousId);
    Click(Id::PreviousId);
    EXPECT_EQ(Text(Id::AddressId), "3");
    Click(Id::PreviousId);
    EXPECT_EQ(Text(Id::AddressId), "3");
    EXPECT_EQ(dialog->Editor().Position(), 0);
    EXPECT_EQ(messages.beeps, 2);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LocoDefinitionsDlgTest, AnEditedNameAsksBeforeMovingOnAndOkStoresIt) {
    Open();
    Type(Id::NameId, "BR 218 neu");
    Click(Id::NextId);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Änderungen speichern ?");
    EXPECT_EQ(messages.shown[0].title, "Movena ");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(doc->Definition(3).Name, "BR 218 neu");
    EXPECT_EQ(Text(Id::AddressId), "7");
    // Stepping back shows the stored text and asks nothing.
    Click(Id::PreviousId);
    EXPECT_EQ(Text(Id::NameId), "BR 218 neu");
    EXPECT_EQ(messages.shown.size(), 1u);
}

// After Cancel on "Änderungen speichern ?" the next step went on without asking and the edits were
// gone. Cancel keeps the dialog on the loco with its edits, and they still count as edited.
TEST_F(LocoDefinitionsDlgTest, ACancelledQuestionKeepsTheEditsAndAsksAgain) {
    Open();
    Type(Id::NameId, "Umbenannt");
    messages.answers = {MessageAnswer::Cancel};
    Click(Id::NextId);
    EXPECT_EQ(Text(Id::AddressId), "3");
    EXPECT_EQ(Text(Id::NameId), "Umbenannt");
    EXPECT_EQ(doc->Definition(3).Name, "BR 218");

    Click(Id::NextId);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(Text(Id::AddressId), "7");
    EXPECT_EQ(doc->Definition(3).Name, "Umbenannt");
}

TEST_F(LocoDefinitionsDlgTest, OkAsksAndClosesOrStaysOpenOnCancel) {
    Open();
    Type(Id::SpeedIds[5], "55");
    messages.answers = {MessageAnswer::Cancel};
    Click(Id::OkId);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(doc->Definition(3).Kmh[5], 50);
    // Still edited: OK asks again and stores.
    Click(Id::OkId);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(doc->Definition(3).Kmh[5], 55);
}

// Every way away from an edited loco asks "Änderungen speichern ?": "Ja" stores and goes on,
// "Nein" drops the edits and goes on, "Abbrechen" stays with them, still marked as edited.
TEST_F(LocoDefinitionsDlgTest, EveryWayAwayFromAnEditAsksJaNeinAbbrechen) {
    enum class Way { CloseBox, Escape, Next, Previous, Ok };
    const struct {
        Way way;
        const char* label;
    } ways[] = {{Way::CloseBox, "close box"},
                {Way::Escape, "Escape"},
                {Way::Next, ">"},
                {Way::Previous, "<"},
                {Way::Ok, "OK"}};
    for (const auto& [way, label] : ways) {
        for (const MessageAnswer answer :
             {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel}) {
            SCOPED_TRACE(std::string(label) + " answered " +
                         std::to_string(static_cast<int>(answer)));
            Open();
            // On 7, so that both arrows have somewhere to go.
            Click(Id::NextId);
            messages.shown.clear();
            Type(Id::NameId, "Behalten");
            Type(Id::SpeedIds[0], "9");
            messages.answers = {answer};
            switch (way) {
                case Way::CloseBox:
                    dialog->close();
                    break;
                case Way::Escape:
                    QTest::keyClick(dialog->Field(Id::NameId), Qt::Key_Escape);
                    break;
                case Way::Next:
                    Click(Id::NextId);
                    break;
                case Way::Previous:
                    Click(Id::PreviousId);
                    break;
                case Way::Ok:
                    Click(Id::OkId);
                    break;
            }
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, "Änderungen speichern ?");
            EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNoCancel);
            EXPECT_EQ(doc->Definition(7).Name, answer == MessageAnswer::Yes ? "Behalten" : "V 100");
            EXPECT_EQ(doc->Definition(7).Kmh[0], answer == MessageAnswer::Yes ? 9 : 0);

            const bool leaves = way == Way::CloseBox || way == Way::Escape || way == Way::Ok;
            if (answer == MessageAnswer::Cancel) {
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(Text(Id::AddressId), "7");
                EXPECT_EQ(Text(Id::NameId), "Behalten");
                EXPECT_EQ(dialog->Editor().ChangedMark, 1);
            } else if (leaves) {
                EXPECT_FALSE(dialog->isVisible());
            } else {
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(Text(Id::AddressId), way == Way::Next ? "12" : "3");
                // Back on 7: it shows what the document holds, and nothing asks.
                Click(way == Way::Next ? Id::PreviousId : Id::NextId);
                EXPECT_EQ(Text(Id::NameId), doc->Definition(7).Name);
                EXPECT_EQ(messages.shown.size(), 1u);
            }
        }
    }
    // Nothing edited: Escape closes without a question.
    Open();
    messages.shown.clear();
    QTest::keyClick(dialog->Field(Id::NameId), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

// "Nein" before "Neue Lok" drops the edits at once: a cancelled address leaves the stored loco
// on show, not the dropped texts.
TEST_F(LocoDefinitionsDlgTest, NeinBeforeACancelledNeueLokShowsTheStoredLoco) {
    Open();
    Type(Id::NameId, "Verworfen");
    messages.answers = {MessageAnswer::No};
    AnswerNewAddress("20", false);
    Click(Id::NewLocoId);
    EXPECT_EQ(Text(Id::AddressId), "3");
    EXPECT_EQ(Text(Id::NameId), "BR 218");
    EXPECT_EQ(doc->Definition(3).Name, "BR 218");
    EXPECT_EQ(dialog->Editor().ChangedMark, 0);
}

TEST_F(LocoDefinitionsDlgTest, ReturnInAFieldIsOk) {
    Open();
    Type(Id::BitmapId, "br218");
    QTest::keyClick(dialog->Field(Id::BitmapId), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(doc->Definition(3).Bitmap, "br218");
}

TEST_F(LocoDefinitionsDlgTest, SpeedFieldsTakeWholeNumbersFromZeroTo999) {
    Open();
    Type(Id::SpeedIds[1], " 45 ");
    Type(Id::SpeedIds[14], "160");
    Click(Id::NextId);
    EXPECT_EQ(doc->Definition(3).Kmh[1], 45);
    EXPECT_EQ(doc->Definition(3).Kmh[14], 160);
    // Control 1029 is step 14.
    Click(Id::PreviousId);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("control1029")->text(), "160");
}

// The momentum fields follow the dialog's rules: shown per loco in seconds, an edit asks before
// moving on, a time the desk does not take is named and the dialog stays with every edit.
TEST_F(LocoDefinitionsDlgTest, MomentumFieldsShowAskAndRefuseLikeTheOthers) {
    Open(Definition(3, "BR 218") + "Acceleration=28\nBraking=140\n" + Definition(7, "V 100"));
    EXPECT_EQ(Text(Id::AccelerationId), "2,8");
    EXPECT_EQ(Text(Id::BrakingId), "14");
    EXPECT_EQ(dialog->Editor().ChangedMark, 0);

    Type(Id::AccelerationId, "4.5");
    Type(Id::BrakingId, "schnell");
    EXPECT_EQ(dialog->Editor().ChangedMark, 1);
    Click(Id::NextId);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              "Geben Sie bei Bremsen (s) eine Zeit von 0 bis 60 Sekunden mit höchstens einer "
              "Nachkommastelle ein (z. B. 2,8) !");
    EXPECT_EQ(Text(Id::AddressId), "3");
    EXPECT_EQ(doc->Definition(3).Acceleration, 28);
    EXPECT_EQ(doc->Definition(3).Braking, 140);

    Type(Id::BrakingId, " ");
    Click(Id::NextId);
    EXPECT_EQ(doc->Definition(3).Acceleration, 45);
    EXPECT_EQ(doc->Definition(3).Braking, 0);
    EXPECT_EQ(Text(Id::AccelerationId), "0");
    Click(Id::PreviousId);
    EXPECT_EQ(Text(Id::AccelerationId), "4,5");
    EXPECT_EQ(Text(Id::BrakingId), "0");
}

// "-5" showed as -5, "99999" as "9999" and "abc" silently became the step number. Such a field
// is named, and the dialog stays on the loco with every edit until it is mended.
TEST_F(LocoDefinitionsDlgTest, AKmhThatIsNoWholeNumberFromZeroTo999IsRefusedAndSaid) {
    for (const char* text : {"-5", "99999", "abc", "", "12.5"}) {
        SCOPED_TRACE(text);
        Open();
        messages.shown.clear();
        Type(Id::NameId, "Neu");
        Type(Id::SpeedIds[3], QString::fromUtf8(text));
        Click(Id::NextId);
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1].text, "Geben Sie bei St. 3 eine ganze Zahl von 0 bis 999 (km/h) ein !");
        EXPECT_EQ(Text(Id::AddressId), "3");
        EXPECT_EQ(Text(Id::NameId), "Neu");
        EXPECT_EQ(doc->Definition(3).Name, "BR 218");
        EXPECT_EQ(doc->Definition(3).Kmh[3], 30);
        Type(Id::SpeedIds[3], "33");
        Click(Id::OkId);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(doc->Definition(3).Kmh[3], 33);
        EXPECT_EQ(doc->Definition(3).Name, "Neu");
    }
}

TEST_F(LocoDefinitionsDlgTest, NeueLokAppendsANeverDefinedAddressWithEmptyTextsAndStepSpeeds) {
    Open();
    AnswerNewAddress("20");
    Click(Id::NewLocoId);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 7, 12, 20}));
    EXPECT_EQ(dialog->Editor().Position(), 3);
    EXPECT_EQ(Text(Id::AddressId), "20");
    EXPECT_EQ(Text(Id::NameId), "");
    EXPECT_EQ(Text(Id::BitmapId), "");
    for (int step = 0; step < 15; ++step) {
        EXPECT_EQ(Text(Id::SpeedIds[step]), std::to_string(step)) << step;
    }
    EXPECT_TRUE(messages.shown.empty());

    Type(Id::NameId, "Testlok");
    Click(Id::OkId);
    EXPECT_EQ(doc->Definition(20).Name, "Testlok");
}

// "Neue Lok" dropped the shown loco's unstored edits without asking. It asks first: OK stores them,
// Cancel stays on the loco with its edits and asks for no address.
TEST_F(LocoDefinitionsDlgTest, NeueLokDroppedTheShownLocosEdits) {
    Open();
    Type(Id::NameId, "Erst fragen");
    messages.answers = {MessageAnswer::Cancel};
    Click(Id::NewLocoId);  // no address dialog opens: nothing would answer it
    EXPECT_EQ(Listed(), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(Text(Id::NameId), "Erst fragen");
    AnswerNewAddress("20");
    Click(Id::NewLocoId);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(doc->Definition(3).Name, "Erst fragen");
    EXPECT_EQ(Listed(), (std::vector<int>{3, 7, 12, 20}));
    EXPECT_EQ(Text(Id::AddressId), "20");
}

TEST_F(LocoDefinitionsDlgTest, ACancelledNeueLokChangesNothing) {
    Open();
    AnswerNewAddress("20", false);
    Click(Id::NewLocoId);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(Text(Id::AddressId), "3");
}

TEST_F(LocoDefinitionsDlgTest, DeletingShowsTheLastAndARecreatedAddressBringsItsValuesBack) {
    Open();
    Click(Id::NextId);
    messages.answers = {MessageAnswer::Cancel};
    Click(Id::DeleteId);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(Text(Id::AddressId), "7");

    Click(Id::DeleteId);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "Lok-Definition löschen ?");
    EXPECT_EQ(messages.shown[1].icon, MessageIcon::Question);
    EXPECT_EQ(messages.shown[1].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 12}));
    EXPECT_EQ(Text(Id::AddressId), "12");

    AnswerNewAddress("7");
    Click(Id::NewLocoId);
    EXPECT_EQ(Listed(), (std::vector<int>{3, 12, 7}));
    EXPECT_EQ(Text(Id::NameId), "V 100");
    EXPECT_EQ(Text(Id::SpeedIds[1]), "10");
}

// With no definition there is nothing to show or store: the fields are empty and locked, the
// arrows and "Lok löschen" only beep, and OK closes.
TEST_F(LocoDefinitionsDlgTest, AnEmptyRosterShowsNothingAndStoresNothing) {
    Open("");
    for (int id : {Id::AddressId, Id::NameId, Id::BitmapId, Id::SpeedIds[0], Id::SpeedIds[14]}) {
        EXPECT_EQ(Text(id), "") << id;
    }
    EXPECT_FALSE(dialog->Field(Id::NameId)->isEnabled());
    EXPECT_FALSE(dialog->Field(Id::SpeedIds[7])->isEnabled());
    Click(Id::NextId);
    Click(Id::PreviousId);
    Click(Id::DeleteId);
    EXPECT_EQ(messages.beeps, 3);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(doc->DefinedCount(), 0);
    Click(Id::OkId);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(doc->Definition(0).Name, "");

    // "Neue Lok" still works and unlocks the fields.
    Open("");
    AnswerNewAddress("5");
    Click(Id::NewLocoId);
    EXPECT_EQ(Text(Id::AddressId), "5");
    EXPECT_TRUE(dialog->Field(Id::NameId)->isEnabled());
}

TEST_F(LocoDefinitionsDlgTest, DeletingTheLastDefinitionLeavesTheEmptyRoster) {
    Open(Definition(9, "Einzige"));
    Type(Id::NameId, "Geändert");
    Click(Id::DeleteId);
    EXPECT_EQ(doc->DefinedCount(), 0);
    EXPECT_EQ(Text(Id::AddressId), "");
    EXPECT_FALSE(dialog->Field(Id::NameId)->isEnabled());
    // The pending edit went with the definition; the tables keep its values.
    Click(Id::OkId);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(doc->Definition(9).Name, "Einzige");
}
