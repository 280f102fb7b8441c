// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttledesk.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deskworld.h"

namespace {

constexpr int Activity = CThrottleDesk::ActivityTimerId;
constexpr int PollTimer = CThrottleDesk::PollTimerId;

// The LastSelection section that puts these addresses into slots 0..7.
std::string Selection(const std::array<int, 8>& addresses) {
    std::string text = "[LastSelection]\n";
    for (int i = 0; i < 8; ++i) {
        text += "Loc" + std::to_string(i + 1) + "=" + std::to_string(addresses[i]) + "\n";
    }
    return text;
}

class ThrottleDeskTest : public ::testing::Test, protected DeskWorld {
protected:
    // Builds document and desk on this profile and starts them as the view's set-up does.
    void Start(const std::string& profileText, bool withControllers = true) {
        desk.reset();
        timers = ManualOneShotTimers();
        LoadDocument(profileText);
        desk = std::make_unique<CThrottleDesk>(
            *doc, link, sendEnabled, clock, timers, messages, status, panels,
            withControllers ? &gameport : nullptr, withControllers ? &card : nullptr);
        desk->ReadSettings(*profile);
        for (int i = 0; i < 8; ++i) desk->RestartRefresh(i);
        desk->CheckDuplicateLocos();
        desk->StartCycle();
    }

    // Lets the one pending timer run out and delivers its tick.
    int Tick() {
        const int id = timers.OnlyArmed();
        EXPECT_NE(id, -1) << "no single pending timer";
        if (id == -1) return -1;
        clock.Advance(*timers.Interval(id));
        desk->OnTimer(id);
        return id;
    }
    std::vector<Packet> PacketsSince(std::size_t mark) const {
        const std::vector<Packet> all = serial.Packets();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }
    // Ticks on until a poll has run.
    void Poll() {
        int id = Activity;
        while (id == Activity) id = Tick();
    }

    FakeDeskPanels panels;
    FakeGameport gameport;
    FakeIoCard card;
    std::unique_ptr<CThrottleDesk> desk;
};

// Switched to a family that cannot drive a panel's loco, the panel is emptied and the station
// told so (its slot as 255), the selectors list anew and a message names the address; the
// definition comes back with the family that drives it.
TEST_F(ThrottleDeskTest, AFamilyThatCannotDriveAPanelsLocoEmptiesThePanelAndSaysSo) {
    Start("[LocDef_03]\nName=A\n[LocDef_1234]\nName=V 200\n" +
          Selection({3, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    // Offered again at once: nothing to tell.
    EXPECT_TRUE(desk->UseAddressRange(AddressRange::DccEx()).Empty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(doc->DefinedAddresses, (std::vector<int32_t>{3, 1234}));
    desk->PickLoco(1, 1234);
    ASSERT_EQ(doc->Slots[1].Address, 1234);
    panels.clearedSelections.clear();
    const int refills = panels.refills;
    const std::size_t mark = serial.Packets().size();

    const AddressDrop drop = desk->UseAddressRange(AddressRange::Velmora());
    EXPECT_EQ(drop.Definitions, std::vector<int>{1234});
    EXPECT_EQ(drop.Panels, (std::vector<AddressDrop::Panel>{{1, 1234}}));
    EXPECT_FALSE(doc->Slots[1].Occupied());
    EXPECT_EQ(doc->Slots[0].Address, 3);
    EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(1, Empty, 0x70)});
    EXPECT_EQ(panels.clearedSelections, std::vector<int>{1});
    EXPECT_EQ(panels.refills, refills + 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Regler 2 (Lok 1234) ist jetzt leer"), std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(doc->DefinedAddresses, std::vector<int32_t>{3});
}

TEST_F(ThrottleDeskTest, WithoutOccupiedSlotsTheTimersAlternateAndOnlyBlink) {
    Start(Selection({Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    ASSERT_EQ(timers.OnlyArmed(), Activity);
    EXPECT_EQ(timers.Interval(Activity), 1000u);

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Tick(), Activity);
        ASSERT_EQ(timers.OnlyArmed(), PollTimer);
        EXPECT_EQ(timers.Interval(PollTimer), 50u);
        EXPECT_EQ(Tick(), PollTimer);
        ASSERT_EQ(timers.OnlyArmed(), Activity);
        EXPECT_EQ(timers.Interval(Activity), 50u);
    }
    EXPECT_TRUE(serial.written.empty());
    EXPECT_EQ(status.activity, (std::vector<std::pair<int, int>>(6, {1, 0})));
}

// A first start took addresses 1 to 8 and sent them stops: on a layout, that stops trains other
// controllers drive. Without a selection every panel is empty and nothing goes out.
TEST_F(ThrottleDeskTest, AFirstStartSendsNothing) {
    Start("");
    for (int poll = 0; poll < 10; ++poll) Poll();
    EXPECT_TRUE(serial.written.empty());
    EXPECT_TRUE(status.texts.empty());
    EXPECT_EQ(messages.beeps, 0);
}

TEST_F(ThrottleDeskTest, OccupiedSlotsAreSentOnePerPollInOrder) {
    Start(Selection({1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<Packet> expected;
    for (int k = 0; k < 8; ++k) {
        Poll();
        expected.push_back(LocoPacket(k, k + 1, 0x70));
        ASSERT_EQ(serial.Packets(), expected) << "after poll " << k + 1;
        EXPECT_EQ(timers.OnlyArmed(), PollTimer);
        EXPECT_EQ(status.slotCommands.back(), (FakeDeskStatus::SlotCommand{k + 1, k + 1, 0x70}));
        EXPECT_EQ(status.activity.back(), std::make_pair(2, k));
    }
    EXPECT_EQ(serial.WrittenBytes().size(), 8u * 7u);
    EXPECT_EQ(status.texts, std::vector<std::string>(8, "OK"));
    EXPECT_EQ(messages.beeps, 0);
    EXPECT_TRUE(panels.redraws.empty());  // refreshes do not redraw

    // Everything has just been sent: the next poll finds nothing due.
    Poll();
    EXPECT_EQ(serial.Packets().size(), 8u);
    EXPECT_EQ(timers.OnlyArmed(), Activity);
}

// LocAutoRefresh=-5 or 0 refreshed back to back without a pause. Such a value (or a word, which
// reads as 0) takes the default of two seconds.
TEST_F(ThrottleDeskTest, ARefreshIntervalOfZeroOrLessKeepsTheDefaultPeriod) {
    for (const char* stored : {"-5", "0", "abc", "-2147483648"}) {
        SCOPED_TRACE(stored);
        const std::size_t mark = serial.Packets().size();
        Start(std::string("[System]\nLocAutoRefresh=") + stored + "\n" +
              Selection({3, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
        EXPECT_EQ(desk->LocAutoRefresh(), 2000);
        Poll();
        const uint32_t first = clock.Ticks();
        while (clock.Ticks() - first < 3000) Poll();
        // The start-up send and one refresh two seconds after it.
        EXPECT_EQ(PacketsSince(mark).size(), 2u);
    }
}

// A slot is due once more than LocAutoRefresh has passed since its last send, also when the
// tick counter wraps in between.
TEST_F(ThrottleDeskTest, RefreshFallsDueAfterTheIntervalAcrossTheTickWrap) {
    struct Case {
        uint32_t lastSend;
        uint32_t dueAfter;
    };
    const Case cases[] = {
        {5000, 2001},
        {0xFFFFF820, 2272},  // deadline just below the wrap, the next poll lands after it
        {0xFFFFFC00, 2001},  // deadline beyond the wrap
    };
    Start(Selection({1, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.lastSend);
        clock.Set(c.lastSend - 70);  // seven paced bytes
        desk->SendLocoCommand(0, false);
        ASSERT_EQ(desk->LastSend(0), c.lastSend);
        const std::size_t sent = serial.Packets().size();

        for (uint32_t notYet : {1000u, 2000u}) {
            clock.Set(c.lastSend + notYet);
            desk->OnTimer(PollTimer);
            EXPECT_EQ(serial.Packets().size(), sent) << "after " << notYet << " ms";
            EXPECT_FALSE(timers.IsArmed(PollTimer));
        }
        clock.Set(c.lastSend + c.dueAfter);
        desk->OnTimer(PollTimer);
        EXPECT_EQ(serial.Packets().size(), sent + 1);
        EXPECT_TRUE(timers.IsArmed(PollTimer));
    }
}

// More slots due than polls can serve: the lowest due slot first left the slots above it
// without any refresh. The one that has waited longest goes now, the lowest of equals.
TEST_F(ThrottleDeskTest, ShortRefreshIntervalStarvedTheHigherSlots) {
    for (int interval : {1, 49}) {
        SCOPED_TRACE(interval);
        const std::size_t mark = serial.Packets().size();
        Start("[System]\nLocAutoRefresh=" + std::to_string(interval) + "\n" +
              Selection({Empty, 4, 6, Empty, 9, Empty, Empty, Empty}));
        for (int poll = 0; poll < 7; ++poll) Poll();
        EXPECT_EQ(PacketsSince(mark),
                  (std::vector<Packet>{LocoPacket(1, 4, 0x70), LocoPacket(2, 6, 0x70),
                                       LocoPacket(4, 9, 0x70), LocoPacket(1, 4, 0x70),
                                       LocoPacket(2, 6, 0x70), LocoPacket(4, 9, 0x70),
                                       LocoPacket(1, 4, 0x70)}));
    }
}

// Six slots at 300 ms: a round of six sends takes longer than the interval, so every slot is
// due all the time; none may wait for more than one round of the others.
TEST_F(ThrottleDeskTest, ShortRefreshIntervalServesEverySlotOnceARound) {
    Start("[System]\nLocAutoRefresh=300\n" + Selection({1, 2, 3, 4, 5, 6, Empty, Empty}));
    for (int poll = 0; poll < 60; ++poll) Poll();
    const std::vector<Packet> sent = serial.Packets();
    ASSERT_EQ(sent.size(), 60u);
    for (std::size_t n = 0; n < sent.size(); ++n) {
        EXPECT_EQ(sent[n][3], n % 6) << "packet " << n;
    }
}

// A change sent by the operator restarts the slot's wait, so the others go first.
TEST_F(ThrottleDeskTest, ASlotJustSentByAChangeWaitsBehindTheOthers) {
    Start("[System]\nLocAutoRefresh=1\n" + Selection({1, 2, 3, Empty, Empty, Empty, Empty, Empty}));
    Poll();  // slot 0
    desk->SetReverse(1);
    Poll();
    Poll();
    const std::vector<Packet> sent = serial.Packets();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], LocoPacket(1, 2, 0x50));
    EXPECT_EQ(sent[2][3], 2);
    EXPECT_EQ(sent[3][3], 0);
}

TEST_F(ThrottleDeskTest, NothingIsSentWhileSendingIsDisabledAndDueSlotsFollowAfter) {
    Start("[System]\nIoCardControlled=1\n" +
          Selection({1, 2, 3, Empty, Empty, Empty, Empty, Empty}));
    sendEnabled = 0;
    const std::array<uint32_t, 3> lastSend = {desk->LastSend(0), desk->LastSend(1),
                                              desk->LastSend(2)};
    card.step[1] = 5;  // merged while the dialog is open, not sent
    for (int poll = 0; poll < 4; ++poll) {
        Poll();
        EXPECT_EQ(timers.OnlyArmed(), PollTimer);  // the due slot is tried again next poll
    }
    EXPECT_TRUE(serial.written.empty());
    EXPECT_TRUE(status.texts.empty());
    EXPECT_TRUE(status.slotCommands.empty());
    // One tick of timer 100, then polls back to back: the due slot keeps timer 101 going.
    EXPECT_EQ(status.activity, (std::vector<std::pair<int, int>>(5, {1, 0})));
    EXPECT_TRUE(panels.redraws.empty());
    EXPECT_EQ(messages.beeps, 0);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 5);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{1, 9}}));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(desk->LastSend(k), lastSend[k]);

    sendEnabled = 1;
    for (int poll = 0; poll < 3; ++poll) Poll();
    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(0, 1, 0x70), LocoPacket(1, 2, 0x75),
                                                     LocoPacket(2, 3, 0x70)}));
    Poll();
    EXPECT_EQ(serial.Packets().size(), 3u);
}

struct AcknowledgeCase {
    const char* name;
    std::optional<uint8_t> answer;
    int linkOpen;
    bool disableWait;
    std::vector<std::string> texts;
    int beeps;
    std::size_t packets;
    bool deviceGone = false;  // the device of the open link went away
};

void PrintTo(const AcknowledgeCase& c, std::ostream* out) { *out << c.name; }

class ThrottleDeskAcknowledgeTest : public ThrottleDeskTest,
                                    public ::testing::WithParamInterface<AcknowledgeCase> {};

TEST_P(ThrottleDeskAcknowledgeTest, SendReportsTheAnswer) {
    const AcknowledgeCase& c = GetParam();
    Start((c.disableWait ? "[System]\nDisableWaitForDpAnswer=1\n" : "") +
          Selection({1, 2, 3, 4, 5, 6, 7, 8}));
    serial.autoAnswer = c.answer;
    serial.gone = c.deviceGone;
    link.LinkOpen = c.linkOpen;
    const uint32_t before = clock.Ticks();

    desk->SetReverse(2);

    EXPECT_EQ(status.texts, c.texts);
    EXPECT_EQ(messages.beeps, c.beeps);
    EXPECT_EQ(serial.Packets().size(), c.packets);
    if (c.packets == 1) {
        EXPECT_EQ(serial.Packets()[0], LocoPacket(2, 3, 0x50));
    }
    EXPECT_EQ(status.slotCommands, (std::vector<FakeDeskStatus::SlotCommand>{{3, 3, 0x50}}));
    EXPECT_EQ(status.activity, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(panels.redraws, std::vector<int>{2});
    // The refresh time is taken when the bytes are out, before the wait for the answer.
    EXPECT_EQ(desk->LastSend(2), before + (c.linkOpen && !c.deviceGone ? 70u : 0u));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ThrottleDeskAcknowledgeTest,
    ::testing::Values(AcknowledgeCase{"Acknowledged", '!', 1, false, {"OK"}, 0, 1},
                      AcknowledgeCase{"QuestionMark", '?', 1, false, {"Fehler"}, 1, 1},
                      AcknowledgeCase{"NoAnswer", std::nullopt, 1, false, {"Fehler"}, 1, 1},
                      AcknowledgeCase{"LinkClosed", '!', 0, false, {"Fehler"}, 1, 0},
                      AcknowledgeCase{"DeviceGone", '!', 1, false, {"Getrennt"}, 1, 0, true},
                      AcknowledgeCase{"NoWaitQuestionMark", '?', 1, true, {}, 0, 1},
                      AcknowledgeCase{"NoWaitNoAnswer", std::nullopt, 1, true, {}, 0, 1},
                      AcknowledgeCase{"NoWaitLinkClosed", '!', 0, true, {}, 0, 0}),
    [](const ::testing::TestParamInfo<AcknowledgeCase>& param) { return param.param.name; });

TEST_F(ThrottleDeskTest, DuplicatesFromTheProfileAreEmptiedAtStart) {
    Start(Selection({3, 9, Empty, 3, Empty, 9, 3, Empty}));

    EXPECT_EQ(serial.Packets(),
              (std::vector<Packet>{LocoPacket(3, Empty, 0x70), LocoPacket(6, Empty, 0x70),
                                   LocoPacket(5, Empty, 0x70)}));
    EXPECT_EQ(panels.clearedSelections, (std::vector<int>{3, 6, 5}));
    EXPECT_EQ(panels.redraws, (std::vector<int>{3, 6, 5}));
    EXPECT_EQ(messages.beeps, 3);
    const std::array<int, 8> kept = {3, 9, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot, EmptySlot};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(doc->Slots[k].Address, kept[k]) << "slot " << k;
}

TEST_F(ThrottleDeskTest, DuplicateAtStartBeforeTheLinkIsOpenBeepsTwice) {
    link.LinkOpen = 0;
    Start(Selection({Empty, 4, Empty, Empty, 4, Empty, Empty, Empty}));
    EXPECT_TRUE(serial.written.empty());
    EXPECT_EQ(status.texts, std::vector<std::string>{"Fehler"});
    EXPECT_EQ(messages.beeps, 2);
    EXPECT_FALSE(doc->Slots[4].Occupied());
    EXPECT_EQ(doc->Slots[1].Address, 4);
}

// Picking the loco the panel drives already (the way to leave the list as it was) ran the whole
// selection: a stop and a restart of a running train.
TEST_F(ThrottleDeskTest, RePickingTheDrivenLocoStoppedIt) {
    Start(Selection({3, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    doc->Slots[0].SpeedStep = 9;
    doc->Slots[0].Direction = 0;
    const std::size_t mark = serial.Packets().size();
    desk->SelectLoco(0, 3);
    EXPECT_TRUE(PacketsSince(mark).empty());
    EXPECT_EQ(doc->Slots[0].SpeedStep, 9);
    EXPECT_EQ(doc->Slots[0].Direction, 0);
    EXPECT_TRUE(panels.sliderMoves.empty());
    EXPECT_EQ(messages.beeps, 0);
}

// Picking a loco that another panel drives sent it a stop from the picking panel, and the
// panel numbers decided who kept it. Now, in both directions, the driving panel keeps the loco
// with its state and the picking panel ends up empty; its own old loco gets its stop. The beep
// alone did not say why: the message pane names the panel that drives the loco.
TEST_F(ThrottleDeskTest, PickingTheLocoOfAnotherPanelStoppedIt) {
    struct Case {
        int picking;
        int driving;
        const char* notice;
    };
    for (const Case c : {Case{5, 1, "Lok 12 fährt schon auf Regler 2."},
                         Case{0, 6, "Lok 17 fährt schon auf Regler 7."}}) {
        SCOPED_TRACE(c.picking);
        Start(Selection({11, 12, 13, 14, 15, 16, 17, 18}));
        ThrottleSlot& driver = doc->Slots[c.driving];
        driver.SpeedStep = 7;
        driver.Direction = 0;
        const int drivenAddress = driver.Address;
        const int pickingAddress = doc->Slots[c.picking].Address;
        messages.beeps = 0;
        panels = FakeDeskPanels();
        status.notices.clear();
        const std::size_t mark = serial.Packets().size();

        desk->SelectLoco(c.picking, driver.Address);

        EXPECT_EQ(PacketsSince(mark),
                  (std::vector<Packet>{LocoPacket(c.picking, pickingAddress, 0x70),
                                       LocoPacket(c.picking, Empty, 0x70)}));
        EXPECT_EQ(messages.beeps, 1);
        EXPECT_EQ(status.notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(panels.clearedSelections, std::vector<int>{c.picking});
        EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{c.picking, 14}}));
        EXPECT_FALSE(doc->Slots[c.picking].Occupied());
        EXPECT_EQ(driver.Address, drivenAddress);
        EXPECT_EQ(driver.SpeedStep, 7);
        EXPECT_EQ(driver.Direction, 0);
    }
}

TEST_F(ThrottleDeskTest, PickingAFreeLocoStopsTheOldOneAndStartsTheNewAtStepZero) {
    Start(Selection({3, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    doc->Slots[0].SpeedStep = 9;
    doc->Slots[0].Direction = 0;
    doc->Slots[0].Headlight = 0;
    const std::size_t mark = serial.Packets().size();
    desk->SelectLoco(0, 8);
    EXPECT_EQ(PacketsSince(mark),
              (std::vector<Packet>{LocoPacket(0, 3, 0x60), LocoPacket(0, 8, 0x60)}));
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 14}}));
    EXPECT_EQ(panels.redraws, std::vector<int>{0});
    EXPECT_EQ(messages.beeps, 0);
}

TEST_F(ThrottleDeskTest, SelectionOfADrivenLocoEmptiesTheHigherSlot) {
    Start(Selection({1, 2, 3, 4, 5, 6, 7, 8}));
    struct Case {
        int selectedPanel;
        int address;
        int keeper;
        int emptied;
    };
    // Panel 6 picks the loco of panel 2, then panel 1 picks the loco of panel 7.
    for (const Case c : {Case{5, 2, 1, 5}, Case{0, 7, 0, 6}}) {
        SCOPED_TRACE(c.selectedPanel);
        messages.beeps = 0;
        const std::size_t mark = serial.Packets().size();
        panels.clearedSelections.clear();
        doc->Slots[c.selectedPanel].Address = c.address;
        desk->CheckDuplicateLocos();
        EXPECT_EQ(messages.beeps, 1);
        EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(c.emptied, Empty, 0x70)});
        EXPECT_EQ(panels.clearedSelections, std::vector<int>{c.emptied});
        EXPECT_EQ(doc->Slots[c.keeper].Address, c.address);
        EXPECT_FALSE(doc->Slots[c.emptied].Occupied());
    }
}

TEST_F(ThrottleDeskTest, CardReadingsReachTheirSlotsOnlyWhenTheyDiffer) {
    Start("[System]\nIoCardControlled=1\n" +
          Selection({Empty, Empty, 12, Empty, Empty, Empty, Empty, Empty}));
    EXPECT_EQ(card.settingsLoads, 1);
    // A reading equal to the slot sends nothing, even for a slot never sent.
    for (int k = 0; k < 8; ++k) {
        if (k != 2) doc->Slots[k].Address = 20 + k;
    }
    clock.Advance(1050);  // the first poll after start: every occupied slot is due
    for (int k = 0; k < 8; ++k) desk->ApplyControllerReading(k, 1, 1, 0);
    EXPECT_TRUE(serial.written.empty());
    EXPECT_TRUE(panels.sliderMoves.empty());

    card.pollResult = 0;
    card.step[2] = 7;
    card.direction[2] = 0;
    card.light[2] = 0;
    card.step[6] = 20;  // out of range: stored and shown as full speed
    desk->OnTimer(PollTimer);
    EXPECT_EQ(doc->Slots[2].SpeedStep, 0);  // a failed poll applies nothing
    EXPECT_TRUE(panels.sliderMoves.empty());
    EXPECT_EQ(serial.Packets(), std::vector<Packet>{LocoPacket(0, 20, 0x70)});  // the refresh

    card.pollResult = 1;
    std::size_t mark = serial.Packets().size();
    desk->OnTimer(PollTimer);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{2, 7}, {6, 0}}));
    EXPECT_EQ(doc->Slots[6].SpeedStep, 14);
    // Both changes, then the one refresh of the lowest due slot.
    EXPECT_EQ(PacketsSince(mark),
              (std::vector<Packet>{LocoPacket(2, 12, 0x47), LocoPacket(6, 26, 0x7E),
                                   LocoPacket(1, 21, 0x70)}));
    EXPECT_EQ(panels.redraws, (std::vector<int>{2, 6}));

    mark = serial.Packets().size();
    desk->OnTimer(PollTimer);  // readings unchanged: only the next refresh goes out
    EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(3, 23, 0x70)});

    mark = serial.Packets().size();
    desk->OnTimer(PollTimer);  // a reading beyond full speed was sent once, not again
    EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(4, 24, 0x70)});
}

TEST_F(ThrottleDeskTest, WithBothControllersOnlyTheGameportIsPolled) {
    Start("[System]\nJoystickControlled=1\nJoystickCentered=1\nIoCardControlled=1\n" +
          Selection({Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    card.step.fill(9);
    for (int poll = 0; poll < 3; ++poll) Poll();
    EXPECT_EQ(card.polls, 0);
    // One poll at the start looks for missing joysticks.
    EXPECT_EQ(gameport.polls, (std::vector<int>{1, 1, 1, 1}));
    for (const ThrottleSlot& slot : doc->Slots) EXPECT_EQ(slot.SpeedStep, 0);
}

TEST_F(ThrottleDeskTest, JoystickTakesThePanelBackAfterTheOperatorReverses) {
    Start("[System]\nJoystickControlled=1\n" +
          Selection({1, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    Poll();  // the first refresh
    desk->SetReverse(0);
    Poll();
    EXPECT_EQ(doc->Slots[0].Direction, 1);
    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(0, 1, 0x70), LocoPacket(0, 1, 0x50),
                                                     LocoPacket(0, 1, 0x70)}));
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 14}}));

    // The gameport has no light input: the operator's light stays.
    desk->ToggleLight(0);
    Poll();
    EXPECT_EQ(doc->Slots[0].Headlight, 0);
    EXPECT_EQ(serial.Packets().back(), LocoPacket(0, 1, 0x60));
    EXPECT_EQ(serial.Packets().size(), 4u);

    // Switched off from the menu, the axes no longer drive the panel.
    desk->SetJoystickControlled(false, *profile);
    gameport.step[0] = 10;
    Poll();
    EXPECT_EQ(doc->Slots[0].SpeedStep, 0);
    EXPECT_EQ(gameport.polls.size(), 4u);
    desk->SetJoystickControlled(true, *profile);
    Poll();
    EXPECT_EQ(doc->Slots[0].SpeedStep, 10);
}

// Switched on from the menu, the gameport ignored JoystickCentered and the calibration: a
// self-centring stick at rest drove panels 1 to 4 at step 6 in reverse. Switching on reads both,
// as a start with JoystickControlled=1 does; "new" keeps the operator's choice.
TEST_F(ThrottleDeskTest, JoystickSwitchedOnFromTheMenuIgnoredCentringAndCalibration) {
    Start("[System]\nJoystickCentered=1\n" +
          Selection({1, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    EXPECT_FALSE(desk->JoystickCentered());
    EXPECT_EQ(gameport.calibrationLoads, 0);
    desk->SetJoystickControlled(true, *profile);
    EXPECT_TRUE(desk->JoystickCentered());
    EXPECT_EQ(gameport.calibrationLoads, 1);
    EXPECT_EQ(gameport.polls, std::vector<int>{1});

    // Set up again as "new" does: the profile says off, the operator said on.
    desk->ReadSettings(*profile);
    EXPECT_TRUE(desk->JoystickControlled());
    EXPECT_EQ(gameport.calibrationLoads, 2);
    desk->SetJoystickControlled(false, *profile);
    desk->ReadSettings(*profile);
    EXPECT_FALSE(desk->JoystickControlled());
}

// A gameport read on a thread of its own answers the start's poll at a later poll: the missing
// joystick is named then, once; switched off before the answer is in, nothing is said.
TEST_F(ThrottleDeskTest, AJoystickReadInTheBackgroundIsNamedMissingOnceItsReadingIsIn) {
    gameport.oneBehind = true;
    gameport.readable = {true, true, false, false};
    Start("[System]\nJoystickControlled=1\n" +
          Selection({Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty}));
    EXPECT_TRUE(messages.shown.empty());
    Poll();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Joystick B ist nicht angeschlossen. Die Regler 3 und 4 bleiben am Pult bedienbar.");
    Poll();
    EXPECT_EQ(messages.shown.size(), 1u);

    desk->SetJoystickControlled(false, *profile);
    desk->SetJoystickControlled(true, *profile);
    desk->SetJoystickControlled(false, *profile);
    Poll();
    Poll();
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(ThrottleDeskTest, WithoutControllerObjectsTheCycleStillRuns) {
    Start("[System]\nJoystickControlled=1\nIoCardControlled=1\n" +
              Selection({5, Empty, Empty, Empty, Empty, Empty, Empty, Empty}),
          false);
    Poll();
    EXPECT_EQ(serial.Packets(), std::vector<Packet>{LocoPacket(0, 5, 0x70)});
}

TEST_F(ThrottleDeskTest, SettingsAreReadFromTheSystemSection) {
    struct Case {
        const char* system;
        bool ioCard, disableWait, joystick, centred;
        int32_t refresh;
        int settingsLoads, calibrationLoads;
    };
    const Case cases[] = {
        {"", false, false, false, false, 2000, 0, 0},
        {"JoystickCentered=1\n", false, false, false, false, 2000, 0, 0},
        {"JoystickControlled=2\nJoystickCentered=1\n", false, false, true, true, 2000, 0, 1},
        {"JoystickControlled=1\nJoystickCentered=2\n", false, false, true, false, 2000, 0, 1},
        {"IoCardControlled=-1\nDisableWaitForDpAnswer=3\nLocAutoRefresh=-7\n", true, true, false,
         false, 2000, 1, 0},
        {"LocAutoRefresh=750\n", false, false, false, false, 750, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        gameport.calibrationLoads = 0;
        card.settingsLoads = 0;
        Start(std::string("[System]\n") + c.system);
        EXPECT_EQ(desk->IoCardControlled(), c.ioCard);
        EXPECT_EQ(desk->DisableWaitForDpAnswer(), c.disableWait);
        EXPECT_EQ(desk->JoystickControlled(), c.joystick);
        EXPECT_EQ(desk->JoystickCentered(), c.centred);
        EXPECT_EQ(desk->LocAutoRefresh(), c.refresh);
        EXPECT_EQ(card.settingsLoads, c.settingsLoads);
        EXPECT_EQ(gameport.calibrationLoads, c.calibrationLoads);
    }
}

TEST(ThrottleDeskLimitStep, KeepsStepsWithinTheSpeedRange) {
    const std::pair<int, int> cases[] = {{-5, 0},  {0, 0},   {7, 7},   {14, 14},
                                         {15, 14}, {16, 14}, {300, 14}};
    for (const auto& [step, limited] : cases) {
        EXPECT_EQ(CThrottleDesk::LimitStep(step), limited) << step;
    }
}

}  // namespace
