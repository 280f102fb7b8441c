// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainframe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "commandids.h"
#include "recordingmessagesink.h"
#include "trainstatusbar.h"

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    void ShowActive() {
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    RecordingMessageSink messages;
    CMainFrame frame{messages};
};

struct ExpectedItem {
    const char* text;  // null: separator
    int id;
};

}  // namespace

TEST_F(MainFrameTest, MenuHasThePopupsItemsAndCommandNumbers) {
    const std::vector<std::pair<QString, std::vector<ExpectedItem>>> expected = {
        {"&Datei", {{"Be&enden", 57665}}},
        {"Steuerung",
         {{"Regler an Joystick-Ports", 32776},
          {"Handy-Regler (WiThrottle)", 32792},
          {"Alle Loks anhalten\tEsc", 32790}}},
        {"&Ansicht", {{"&Status Bar", 59393}, {"Datenverkehr...", 32791}}},
        {"Optionen",
         {{"Lok Einstellungen...", 32777},
          {nullptr, 0},
          {"Gameport Eingänge anzeigen", 32775},
          {"Analogwertkarte anzeigen...", 32778},
          {nullptr, 0},
          {"Lok Programmierung...", 32779}}},
        {"&Hilfe", {{"&Über Movena...", 57664}}},
    };
    const QList<QAction*> popups = frame.menuBar()->actions();
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(popups[p]->text(), expected[p].first);
        const QList<QAction*> items = popups[p]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[p].second.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ExpectedItem& want = expected[p].second[static_cast<std::size_t>(i)];
            if (want.text == nullptr) {
                EXPECT_TRUE(items[i]->isSeparator()) << p << "/" << i;
                continue;
            }
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(want.text));
            EXPECT_EQ(items[i]->data().toInt(), want.id);
            EXPECT_TRUE(items[i]->isEnabled());
            EXPECT_EQ(frame.CommandAction(want.id), items[i]);
        }
    }
}

TEST_F(MainFrameTest, HighlightedItemsShowTheirPrompts) {
    EXPECT_EQ(frame.CommandAction(57664)->statusTip(), "Anzeige von Programminfo");
    EXPECT_EQ(frame.CommandAction(32778)->statusTip(), "Analogwertkarte anzeigen...");
    EXPECT_EQ(frame.CommandAction(32777)->statusTip(),
              QString::fromUtf8("Neuerstellen / Ändern der Lokdefinitionen"));
    EXPECT_EQ(frame.CommandAction(32779)->statusTip(),
              QString::fromUtf8("Einfache Lok-Empfänger Programmierung..."));
    EXPECT_TRUE(frame.CommandAction(32775)->statusTip().isEmpty());
}

// After a menu closed, the message pane went on showing the desk's last "OK" (or a prompt)
// instead of its idle text.
TEST_F(MainFrameTest, TheIdleTextDidNotComeBackAfterAMenuClosed) {
    ShowActive();
    frame.SetStatusText("OK");
    QMenu* menu = nullptr;
    for (QMenu* candidate : frame.menuBar()->findChildren<QMenu*>()) {
        if (candidate->actions().contains(frame.CommandAction(57664))) menu = candidate;
    }
    ASSERT_NE(menu, nullptr);
    // Opened from the menu bar, as the operator does: the prompts reach the window's bar.
    frame.menuBar()->setActiveAction(menu->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(frame.CommandAction(57664));
    EXPECT_EQ(frame.TrainStatusBar()->currentMessage(), QString("Anzeige von Programminfo"));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_FALSE(menu->isVisible());
    EXPECT_TRUE(frame.TrainStatusBar()->currentMessage().isEmpty());
    EXPECT_EQ(frame.TrainStatusBar()->StatusText(), "Ready");
}

TEST_F(MainFrameTest, MenuItemsGoOutAsNumberedCommands) {
    QSignalSpy commands(&frame, &CMainFrame::Command);
    for (int id : {57664, 32775, 32776, 32777, 32778, 32779}) frame.CommandAction(id)->trigger();
    ASSERT_EQ(commands.size(), 6);
    const int expected[] = {57664, 32775, 32776, 32777, 32778, 32779};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(commands[i][0].toInt(), expected[i]);
}

TEST_F(MainFrameTest, AcceleratorsSendTheirCommands) {
    ShowActive();
    QSignalSpy commands(&frame, &CMainFrame::Command);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int id;
    };
    const Case cases[] = {
        {Qt::Key_N, Qt::ControlModifier, 57600}, {Qt::Key_O, Qt::ControlModifier, 57601},
        {Qt::Key_Z, Qt::ControlModifier, 57643}, {Qt::Key_Backspace, Qt::AltModifier, 57643},
        {Qt::Key_X, Qt::ControlModifier, 57635}, {Qt::Key_Delete, Qt::ShiftModifier, 57635},
        {Qt::Key_C, Qt::ControlModifier, 57634}, {Qt::Key_Insert, Qt::ControlModifier, 57634},
        {Qt::Key_V, Qt::ControlModifier, 57637}, {Qt::Key_Insert, Qt::ShiftModifier, 57637},
        {Qt::Key_F6, Qt::NoModifier, 57680},     {Qt::Key_F6, Qt::ShiftModifier, 57681},
    };
    for (const Case& c : cases) {
        commands.clear();
        QTest::keyClick(&frame, c.key, c.modifiers);
        ASSERT_EQ(commands.size(), 1) << c.id;
        EXPECT_EQ(commands[0][0].toInt(), c.id);
    }
}

TEST_F(MainFrameTest, SaveWritesNothingAndSaysSo) {
    ShowActive();
    QSignalSpy commands(&frame, &CMainFrame::Command);
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, CMainFrame::NotSavedText);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    // The document gets no save command, so no file can be written.
    EXPECT_EQ(commands.size(), 0);
}

TEST_F(MainFrameTest, JoystickCheckMarkFollowsTheOwnerNotTheClick) {
    QAction* joystick = frame.CommandAction(CommandId::JoystickControl);
    frame.SetCommandChecked(CommandId::JoystickControl, true);
    EXPECT_TRUE(joystick->isChecked());

    // Nobody answers the command: the mark stays as the owner last set it.
    joystick->trigger();
    EXPECT_TRUE(joystick->isChecked());

    QObject::connect(&frame, &CMainFrame::Command, &frame, [this](int id) {
        if (id == CommandId::JoystickControl) frame.SetCommandChecked(id, false);
    });
    joystick->trigger();
    EXPECT_FALSE(joystick->isChecked());
}

TEST_F(MainFrameTest, StatusBarItemHidesAndShowsTheBar) {
    frame.show();
    QAction* item = frame.CommandAction(CommandId::ViewStatusBar);
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(frame.TrainStatusBar()->isVisible());
    frame.ShowSlotCommand(2, 7, 0x75);
    EXPECT_EQ(frame.TrainStatusBar()->SlotPaneText(1), "0701110101");
    item->trigger();
    EXPECT_TRUE(frame.TrainStatusBar()->isVisible());
}

TEST_F(MainFrameTest, PassesTheDesksReportsToItsStatusBar) {
    frame.SetStatusText("OK");
    frame.ShowSlotCommand(8, 99, 1);
    frame.UpdateActivity(3, 4);
    const CTrainStatusBar* bar = frame.TrainStatusBar();
    EXPECT_EQ(bar->StatusText(), "OK");
    EXPECT_EQ(bar->SlotPaneText(7), "9900000001");
    EXPECT_TRUE(bar->ActivityOn());
    EXPECT_EQ(bar->SendSlot(), 4);
    EXPECT_EQ(frame.statusBar(), bar);
}

TEST_F(MainFrameTest, OpensAtTheTopLeftWith640By480) {
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.pos(), QPoint(0, 0));
    EXPECT_EQ(frame.size(), QSize(640, 480));
}

TEST_F(MainFrameTest, ExitClosesTheWindow) {
    frame.show();
    frame.CommandAction(CommandId::AppExit)->trigger();
    EXPECT_FALSE(frame.isVisible());
}
