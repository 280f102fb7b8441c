// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deskworld.h"
#include "stopallnotice.h"
#include "throttledesk.h"

namespace {

// A desk with slots 1, 3 and 5 occupied and driving, everything else empty, after its first
// refresh round.
class StopAllTest : public ::testing::Test, protected DeskWorld {
protected:
    void Start(const std::string& system = "") {
        LoadDocument(system +
                     "[LastSelection]\nLoc1=1\nLoc2=255\nLoc3=3\nLoc4=255\nLoc5=7\nLoc6=255\n"
                     "Loc7=255\nLoc8=255\n");
        desk = std::make_unique<CThrottleDesk>(*doc, link, sendEnabled, clock, timers, messages,
                                               status, panels, nullptr, &card);
        desk->ReadSettings(*profile);
        for (int i = 0; i < 8; ++i) desk->RestartRefresh(i);
        desk->StartCycle();
        Drive(0, 5, 1, 1);
        Drive(2, 9, 0, 0);
        Drive(4, 14, 1, 0);
    }
    void Drive(int slot, int step, int direction, int light) {
        ThrottleSlot& s = doc->Slots[slot];
        s.SpeedStep = static_cast<uint8_t>(step);
        s.Direction = static_cast<uint8_t>(direction);
        s.Headlight = static_cast<uint8_t>(light);
    }
    // Delivers timer ticks until one poll has run.
    void Poll() {
        for (;;) {
            const int id = timers.OnlyArmed();
            ASSERT_NE(id, -1);
            clock.Advance(*timers.Interval(id));
            desk->OnTimer(id);
            if (id == CThrottleDesk::PollTimerId) return;
        }
    }
    std::vector<Packet> PacketsSince(std::size_t mark) const {
        const std::vector<Packet> all = serial.Packets();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }

    FakeDeskPanels panels;
    FakeIoCard card;
    std::unique_ptr<CThrottleDesk> desk;
};

const std::vector<Packet> StopPackets = {LocoPacket(0, 1, 0x70), LocoPacket(2, 3, 0x40),
                                         LocoPacket(4, 7, 0x60)};

TEST_F(StopAllTest, StopsEveryOccupiedSlotInSlotOrderAndTheRefreshCycleGoesOn) {
    Start();
    Poll();  // mid-round: slot 1 has just been refreshed, slots 3 and 5 are still due
    const std::size_t mark = serial.Packets().size();
    panels = FakeDeskPanels();
    status = FakeDeskStatus();

    EXPECT_TRUE(desk->StopAll());

    // One packet each at step 0, direction and light as they were, before anything else.
    EXPECT_EQ(PacketsSince(mark), StopPackets);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 14}, {2, 14}, {4, 14}}));
    EXPECT_EQ(panels.redraws, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(status.texts, std::vector<std::string>(3, "OK"));
    EXPECT_EQ(status.notices, std::vector<std::string>{"Alle Loks angehalten (3 Loks)"});
    for (int k = 0; k < 8; ++k) {
        if (k != 0 && k != 2 && k != 4) {
            EXPECT_EQ(doc->Slots[k].Address, EmptySlot);
        }
    }

    // The stop counts as each slot's send: the round does not repeat it, and two seconds later
    // the refreshes carry the stop again, one per poll in slot order.
    Poll();
    EXPECT_EQ(serial.Packets().size(), mark + 3);
    clock.Advance(2000);
    for (int poll = 0; poll < 4; ++poll) Poll();
    EXPECT_EQ(PacketsSince(mark + 3), StopPackets);
}

// A modal dialog holds the desk's sending off; the operator's stop all still stops every loco,
// while the desk's own changes stay held.
TEST_F(StopAllTest, WhileADialogHoldsTheDeskTheStopsStillGoOut) {
    Start();
    sendEnabled = 0;
    desk->SetForward(0);
    EXPECT_TRUE(serial.written.empty());

    EXPECT_TRUE(desk->StopAll());

    EXPECT_EQ(serial.Packets(), StopPackets);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 14}, {2, 14}, {4, 14}}));
    EXPECT_EQ(status.notices, std::vector<std::string>{"Alle Loks angehalten (3 Loks)"});
    EXPECT_EQ(doc->Slots[0].SpeedStep, 0);
    EXPECT_EQ(doc->Slots[4].SpeedStep, 0);
}

TEST_F(StopAllTest, UnansweredStopsAreCountedInTheNotice) {
    Start();
    serial.autoAnswer = std::nullopt;

    desk->StopAll();

    EXPECT_EQ(serial.Packets(), StopPackets);
    EXPECT_EQ(messages.beeps, 3);
    EXPECT_EQ(status.notices,
              std::vector<std::string>{"Alle Loks angehalten (3 Loks), 3 ohne Bestätigung"});
}

TEST_F(StopAllTest, NoticeSaysHowManyStoppedAndHowManyWentUnanswered) {
    struct Case {
        int stopped, unanswered;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Alle Loks anhalten: kein Regler belegt"},
        {1, 0, "Alle Loks angehalten (1 Lok)"},
        {8, 0, "Alle Loks angehalten (8 Loks)"},
        {8, 2, "Alle Loks angehalten (8 Loks), 2 ohne Bestätigung"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StopAllNotice(c.stopped, c.unanswered), c.text);
    }
}

// After stop all, a lever still up sent its old step again at the next poll while the desk said
// "Alle Loks angehalten". A stopped panel now stays at 0 until its lever has been back at 0, and
// follows it again from then on; the notice tells how many levers must go back first.
TEST_F(StopAllTest, AStoppedPanelStaysAtZeroUntilItsControllerHasBeenBackAtZero) {
    Start("[System]\nIoCardControlled=1\n");
    card.step[0] = 5;
    card.direction[2] = 0;
    card.light[2] = 0;
    card.step[2] = 0;
    card.light[4] = 0;
    card.step[4] = 14;
    clock.Advance(500);
    desk->StopAll();
    EXPECT_EQ(status.notices, std::vector<std::string>{
                                  "Alle Loks angehalten (3 Loks), 2 Regler erst auf 0 stellen"});
    const std::size_t mark = serial.Packets().size();
    card.step[4] = 0;  // the operator pulled lever 5 back; lever 1 stayed up

    for (int poll = 0; poll < 3; ++poll) Poll();
    EXPECT_TRUE(PacketsSince(mark).empty());
    EXPECT_EQ(doc->Slots[0].SpeedStep, 0);
    EXPECT_EQ(doc->Slots[4].SpeedStep, 0);

    // Lever 5 drives again at once; lever 1 only once it has been at 0.
    card.step[4] = 2;
    card.direction[0] = 0;
    Poll();
    EXPECT_EQ(PacketsSince(mark), (std::vector<Packet>{LocoPacket(0, 1, 0x50),
                                                       LocoPacket(4, 7, 0x62)}));
    card.step[0] = 0;
    Poll();
    card.step[0] = 3;
    Poll();
    EXPECT_EQ(PacketsSince(mark).back(), LocoPacket(0, 1, 0x53));
    EXPECT_EQ(doc->Slots[0].SpeedStep, 3);
}

TEST_F(StopAllTest, NoticeSaysHowManyPanelsWaitForTheirLever) {
    EXPECT_EQ(StopAllNotice(2, 0, 1),
              "Alle Loks angehalten (2 Loks), 1 Regler erst auf 0 stellen");
    EXPECT_EQ(StopAllNotice(4, 1, 3),
              "Alle Loks angehalten (4 Loks), 1 ohne Bestätigung, 3 Regler erst auf 0 stellen");
}

}  // namespace
