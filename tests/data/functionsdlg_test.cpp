// SPDX-License-Identifier: GPL-3.0-or-later
// The functions dialog of a loco definition: on its own, and opened from "Lok Definitionen...".
#include "functionsdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "locodefinitionsdlg.h"
#include "movenadoc.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"

namespace {

QTableWidgetItem* Label(const CFunctionsDlg& dialog, int function) {
    return dialog.Table()->item(function - 1, CFunctionsDlg::LabelColumn);
}
QTableWidgetItem* Momentary(const CFunctionsDlg& dialog, int function) {
    return dialog.Table()->item(function - 1, CFunctionsDlg::MomentaryColumn);
}

// One row a function, F1 to F28, with the values handed in; what the operator types is kept as
// one line without blanks around it.
TEST(FunctionsDlg, ShowsEveryFunctionAndGivesTheTableBack) {
    LocoFunctions functions;
    functions.Labels[1] = "Pfeife";
    functions.Labels[28] = "Kupplung";
    functions.Momentary = 1u << 1 | 1u << 5;
    CFunctionsDlg dialog(functions, QStringLiteral("Lok 3"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Funktionen Lok 3"));
    ASSERT_EQ(dialog.Table()->rowCount(), 28);
    EXPECT_EQ(dialog.Table()->verticalHeaderItem(27)->text(), QStringLiteral("F28"));
    EXPECT_EQ(dialog.Table()->horizontalHeaderItem(1)->text(),
              QString::fromUtf8("nur solange gedrückt"));
    EXPECT_EQ(Label(dialog, 1)->text(), QStringLiteral("Pfeife"));
    EXPECT_EQ(Momentary(dialog, 5)->checkState(), Qt::Checked);
    EXPECT_EQ(Momentary(dialog, 2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.Functions(), functions);

    Label(dialog, 2)->setText(QString::fromUtf8("  Glöckchen\n läutet "));
    Label(dialog, 28)->setText(QStringLiteral("   "));
    Momentary(dialog, 1)->setCheckState(Qt::Unchecked);
    Momentary(dialog, 12)->setCheckState(Qt::Checked);
    const LocoFunctions edited = dialog.Functions();
    EXPECT_EQ(edited.Labels[2], "Glöckchen  läutet");
    EXPECT_EQ(edited.Labels[28], "");
    EXPECT_EQ(edited.Momentary, 1u << 5 | 1u << 12);
}

std::string Definition(int address, const std::string& name, const std::string& extra) {
    char section[24];
    std::snprintf(section, sizeof section, "[LocDef_%02d]\n", address);
    return section + ("Name=" + name + "\n" + extra);
}

class DefinitionFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(folder.File("Movena.ini"),
                   Definition(3, "BR 218", "F1=Pfeife\nF2Latch=0\n") + Definition(7, "V 100", ""));
        profile = std::make_unique<Profile>(folder.File("Movena.ini"));
        doc = std::make_unique<CMovenaDoc>(*profile);
        dialog = std::make_unique<CLocoDefinitionsDlg>(*doc, messages, folder.File("images/"));
        dialog->show();
    }
    // Opens "Funktionen..." and lets edit work on the open dialog before it is closed.
    void EditFunctions(const std::function<void(CFunctionsDlg&)>& edit) {
        bool reached = false;
        QTimer::singleShot(0, [&] {
            auto* functions = qobject_cast<CFunctionsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(functions, nullptr);
            reached = true;
            edit(*functions);
        });
        dialog->Button(CLocoDefinitionsDlg::FunctionsId)->click();
        EXPECT_TRUE(reached);
    }

    TempFolder folder;
    RecordingMessageSink messages;
    std::unique_ptr<Profile> profile;
    std::unique_ptr<CMovenaDoc> doc;
    std::unique_ptr<CLocoDefinitionsDlg> dialog;
};

// OK in the functions dialog is an edit of the shown loco: stored with "Ja", as the other fields.
TEST_F(DefinitionFunctionsTest, OkTakesTheTableAsAnEditOfTheShownLoco) {
    EditFunctions([](CFunctionsDlg& functions) {
        EXPECT_EQ(Label(functions, 1)->text(), QStringLiteral("Pfeife"));
        EXPECT_EQ(Momentary(functions, 2)->checkState(), Qt::Checked);
        Label(functions, 3)->setText(QStringLiteral("Horn"));
        Momentary(functions, 2)->setCheckState(Qt::Unchecked);
        Momentary(functions, 4)->setCheckState(Qt::Checked);
        functions.OkButton()->click();
    });
    EXPECT_EQ(doc->Definition(3).FunctionLabels[3], "");
    EXPECT_EQ(dialog->Editor().ChangedMark, 1);

    dialog->Button(CLocoDefinitionsDlg::NextId)->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(doc->Definition(3).FunctionLabels[1], "Pfeife");
    EXPECT_EQ(doc->Definition(3).FunctionLabels[3], "Horn");
    EXPECT_EQ(doc->Definition(3).MomentaryFunctions, 1u << 4);
    // The next loco shows its own functions, none.
    EditFunctions([](CFunctionsDlg& functions) {
        EXPECT_EQ(functions.Functions(), LocoFunctions());
        functions.reject();
    });
}

// "Abbrechen" and Escape in the functions dialog keep the old values and edit nothing; "Nein"
// in the definitions dialog drops what OK took.
TEST_F(DefinitionFunctionsTest, CancelEscapeAndNeinKeepTheOldValues) {
    const std::function<void(CFunctionsDlg&)> closes[] = {
        [](CFunctionsDlg& f) { f.CancelButton()->click(); },
        [](CFunctionsDlg& f) { QTest::keyClick(f.Table(), Qt::Key_Escape); },
    };
    for (const auto& close : closes) {
        EditFunctions([&close](CFunctionsDlg& functions) {
            Label(functions, 1)->setText(QStringLiteral("Horn"));
            Momentary(functions, 2)->setCheckState(Qt::Unchecked);
            close(functions);
        });
        EXPECT_EQ(dialog->Editor().ChangedMark, 0);
        EXPECT_EQ(dialog->Editor().Functions().Labels[1], "Pfeife");
    }

    EditFunctions([](CFunctionsDlg& functions) {
        Label(functions, 1)->setText(QStringLiteral("Horn"));
        functions.OkButton()->click();
    });
    messages.answers = {MessageAnswer::No};
    dialog->Button(CLocoDefinitionsDlg::OkId)->click();
    EXPECT_EQ(doc->Definition(3).FunctionLabels[1], "Pfeife");
    EXPECT_EQ(doc->Definition(3).MomentaryFunctions, 1u << 2);
    EXPECT_EQ(dialog->Editor().Functions().Labels[1], "Pfeife");
}

}  // namespace
