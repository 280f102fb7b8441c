// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainframe.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "commandids.h"
#include "commandstationlink.h"
#include "linksupervisor.h"
#include "mainmenu.h"
#include "recordingmessagesink.h"
#include "stopallnotice.h"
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
        {"&Datei", {{"Ö&ffnen...\tStrg+O", 57601}, {nullptr, 0}, {"Be&enden", 57665}}},
        {"Steuerung",
         {{"Regler an Joystick-Ports", 32776},
          {"Handy-Regler (WiThrottle)", 32792},
          {"Alle Loks anhalten\tEsc", 32790},
          {"Gleisspannung ein", 32796},
          {"Gleisspannung aus", 32797}}},
        {"&Ansicht",
         {{"&Status Bar", 59393}, {"Datenverkehr...", 32791}, {"Browser-Regler...", 32795}}},
        {"Optionen",
         {{"Lok Einstellungen...", 32777},
          {"Zentrale...", 32798},
          {nullptr, 0},
          {"Gameport Eingänge anzeigen", 32775},
          {"Analogwertkarte anzeigen...", 32778},
          {nullptr, 0},
          {"Lok Programmierung...", 32779}}},
        {"&Hilfe", {{"&Tastenbelegung", 32794}, {"&Über Movena...", 57664}}},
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
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(want.text)) << p << "/" << i;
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
    EXPECT_EQ(frame.TrainStatusBar()->StatusText(), "Bereit");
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

// "Datei" lists the recent files between "Öffnen..." and "Beenden", each item sending the
// number of its place in the list; an empty place has no item.
TEST_F(MainFrameTest, TheFileMenuOffersTheRecentFiles) {
    QSignalSpy commands(&frame, &CMainFrame::Command);
    frame.ShowRecentFiles({"/home/a/bahnhof.txt", "", "/home/a/R&D.txt"});
    QMenu* file = frame.menuBar()->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    QStringList texts;
    for (const QAction* action : file->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Ö&ffnen...\tStrg+O"), "-",
                                  "&1 /home/a/bahnhof.txt", "&2 /home/a/R&&D.txt", "-",
                                  "Be&enden"}));
    file->actions()[3]->trigger();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].toInt(), CommandId::RecentFileFirst + 2);

    frame.ShowRecentFiles({});
    texts.clear();
    for (const QAction* action : file->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Ö&ffnen...\tStrg+O"), "-", "Be&enden"}));
}

// At the default 640 x 480 the message pane showed "Alle Loks a" of the stop notice, so its
// warning was never seen, and the red addresses ran into the blue bits.
TEST_F(MainFrameTest, EveryStatusTextShowsWholeAt640By480) {
    ShowActive();
    ASSERT_EQ(frame.size(), QSize(640, 480));
    CTrainStatusBar* bar = frame.TrainStatusBar();
    const QLabel* pane = bar->MessagePane();
    std::vector<std::string> texts = {
        CTrainStatusBar::IdleText,
        "OK",
        "Fehler",
        CommandStationLink::DeviceGoneText,
        LinkSupervisor::RestoredText,
        StopAllNotice(8, 8),
        StopAllNotice(0, 0),
        AnswerWatch::SilentText,
    };
    for (const MainMenuItem& item : MainMenuItems())
        if (item.prompt != nullptr) texts.emplace_back(item.prompt);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        bar->ShowNotice(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->ShownText(), QString::fromStdString(text));
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->text()),
                  pane->contentsRect().width());
        EXPECT_TRUE(frame.rect().contains(QRect(pane->mapTo(&frame, QPoint(0, 0)), pane->size())));
    }
    // The panes lie inside the window, and each head keeps clear of its bits.
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        EXPECT_TRUE(bar->rect().contains(bar->SlotPaneRect(slot))) << slot;
        frame.ShowSlotCommand(slot + 1, 88, 0xFF);
    }
    EXPECT_TRUE(bar->rect().contains(bar->ActivityPaneRect()));
    const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        const QRect area = bar->SlotPaneRect(slot);
        int lastRed = -1;
        int firstBlue = area.right() + 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
                if (pixel == (SlotHeadColor & 0xFFFFFF)) lastRed = std::max(lastRed, x);
                if (pixel == (SlotBitsColor & 0xFFFFFF)) firstBlue = std::min(firstBlue, x);
            }
        }
        EXPECT_GE(lastRed, 0) << slot;
        EXPECT_LT(lastRed + 1, firstBlue) << slot;
    }
}

// A station that stops answering was only the word "Fehler" among the packets' reports.
TEST_F(MainFrameTest, ASilentStationShowsAtAGlance) {
    ShowActive();
    CTrainStatusBar* bar = frame.TrainStatusBar();
    const auto paneColour = [bar] {
        auto* pane = const_cast<QLabel*>(bar->MessagePane());
        return pane->grab().toImage().pixelColor(1, 1);
    };
    const QColor normal = paneColour();
    frame.SetStatusText("Fehler");
    frame.SetStatusText("Fehler");
    EXPECT_FALSE(bar->StationSilent());
    EXPECT_EQ(bar->ShownText(), "Fehler");
    frame.SetStatusText("Fehler");
    EXPECT_TRUE(bar->StationSilent());
    EXPECT_EQ(bar->ShownText(), QString::fromUtf8("Zentrale antwortet nicht"));
    EXPECT_EQ(paneColour(), QColor(200, 0, 0));
    // A notice covers the words for its time, the red stays.
    frame.ShowNotice(StopAllNotice(3, 3));
    EXPECT_EQ(paneColour(), QColor(200, 0, 0));
    bar->clearMessage();
    EXPECT_EQ(bar->ShownText(), QString::fromUtf8("Zentrale antwortet nicht"));

    frame.SetStatusText("OK");
    EXPECT_FALSE(bar->StationSilent());
    EXPECT_EQ(bar->ShownText(), "OK");
    EXPECT_EQ(paneColour(), normal);
}

// The window's size sets the desk's scale: the status bar's panes grow with it.
TEST_F(MainFrameTest, ALargerWindowScalesTheStatusBar) {
    ShowActive();
    QSignalSpy scales(&frame, &CMainFrame::DeskScaleChanged);
    CTrainStatusBar* bar = frame.TrainStatusBar();
    const QRect small = bar->SlotPaneRect(3);
    const int smallFirst = bar->SlotPaneRect(0).left();
    const int smallHeight = bar->height();
    frame.resize(1280, 960);
    // The bar's new height reaches the window's layout through a few posted layout requests.
    QTRY_VERIFY(bar->height() > smallHeight * 3 / 2);
    ASSERT_EQ(scales.size(), 1);
    EXPECT_EQ(scales[0][0].toDouble(), 2.0);
    EXPECT_EQ(frame.DeskScaleFactor(), 2.0);
    const QRect large = bar->SlotPaneRect(3);
    EXPECT_EQ(large.size(), small.size() * 2);
    EXPECT_EQ(large.left() - bar->SlotPaneRect(0).left(), 2 * (small.left() - smallFirst));
    EXPECT_TRUE(bar->rect().contains(bar->ActivityPaneRect()));
    // A window of another shape takes the smaller factor; below the default it stays at 1.
    frame.resize(1280, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.DeskScaleFactor(), 1.25);
    frame.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.DeskScaleFactor(), 1.0);
    EXPECT_EQ(bar->SlotPaneRect(3).size(), small.size());
}
