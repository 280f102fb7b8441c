// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "deskworld.h"
#include "locoselector.h"
#include "throttledesk.h"
#include "throttleslider.h"
#include "trainview.h"

namespace {

// Speed byte bits.
constexpr int Base = 0x40;
constexpr int Fwd = 0x20;
constexpr int Lit = 0x10;

std::string Definition(int address, const std::string& name) {
    char section[24];
    std::snprintf(section, sizeof section, "[LocDef_%02d]\n", address);
    return section + ("Name=" + name + "\n");
}

// Locos 3, 7, 12, 15; panel 1 drives 3, panel 2 drives 7, panel 3 drives 15, the rest nothing.
const std::string Roster = Definition(3, "BR 218") + Definition(7, "V 100") +
                           Definition(12, "E 44") + Definition(15, "Köf") +
                           "[LastSelection]\nLoc1=3\nLoc2=7\nLoc3=15\nLoc4=255\nLoc5=255\n"
                           "Loc6=255\nLoc7=255\nLoc8=255\n";

class SelectorRefillTest : public ::testing::Test, protected DeskWorld {
protected:
    void SetUp() override {
        LoadDocument(Roster);
        view = std::make_unique<CTrainView>(DeskServices{*doc, *profile, link, sendEnabled, clock,
                                                         messages, status, nullptr, nullptr,
                                                         &timers, folder.Path() + "/"});
        view->OnInitialUpdate();
        view->show();
        mark = serial.Packets().size();
    }

    std::vector<Packet> Sent() const {
        const auto all = serial.Packets();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }
    std::vector<std::string> Names(int panel) const {
        std::vector<std::string> names;
        for (int p = 0; p < view->Selector(panel)->LocoCount(); ++p) {
            names.push_back(view->Selector(panel)->LocoName(p));
        }
        return names;
    }
    std::string Shown(int panel) const {
        CLocoSelector* selector = view->Selector(panel);
        return selector->LocoName(selector->currentIndex());
    }
    // The operator picks the loco of that name from the panel's list.
    void Pick(int panel, const std::string& name) {
        CLocoSelector* selector = view->Selector(panel);
        for (int p = 0; p < selector->LocoCount(); ++p) {
            if (selector->LocoName(p) != name) continue;
            selector->setCurrentIndex(p);
            view->OnLocoSelected(panel);
            return;
        }
        FAIL() << name << " is not offered in panel " << panel + 1;
    }
    // What the definitions dialog does to the roster: delete 7, add 20 "Testlok" and 5
    // "Rangierlok" at the end of the list, and 9 without a name.
    void EditRoster() {
        doc->RemoveDefinedAt(1);
        doc->AppendDefined(20);
        doc->EditDefinition(20)->Name = "Testlok";
        doc->AppendDefined(5);
        doc->EditDefinition(5)->Name = "Rangierlok";
        doc->AppendDefined(9);
    }
    const std::vector<std::string> EditedNames{"BR 218", "Rangierlok", "E 44", "Köf", "Testlok"};

    std::unique_ptr<CTrainView> view;
    std::size_t mark = 0;
};

}  // namespace

TEST_F(SelectorRefillTest, RefillOffersTheCurrentRosterAndKeepsEveryPanelAsItWas) {
    doc->Slots[1].SpeedStep = 6;
    doc->Slots[1].Direction = 0;
    doc->Slots[1].Headlight = 0;
    view->Slider(1)->setValue(14 - 6);
    mark = serial.Packets().size();

    EditRoster();
    view->RefillLocoSelectors();

    for (int panel = 0; panel < 8; ++panel) {
        EXPECT_EQ(Names(panel), EditedNames);
    }
    EXPECT_EQ(Shown(0), "BR 218");
    EXPECT_EQ(Shown(2), "Köf");
    // Panel 2's loco is no longer defined: it drives it on, and its selector shows no item.
    EXPECT_EQ(view->Selector(1)->currentIndex(), -1);
    EXPECT_EQ(doc->Slots[1].Address, 7);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 6);
    EXPECT_EQ(doc->Slots[1].Direction, 0);
    EXPECT_EQ(doc->Slots[1].Headlight, 0);
    EXPECT_EQ(view->Slider(1)->value(), 8);
    EXPECT_TRUE(Sent().empty());

    // Its refresh still carries its address and state.
    clock.Advance(5000);
    view->OnTimer(CThrottleDesk::ActivityTimerId);
    for (int poll = 0; poll < 3; ++poll) {
        clock.Advance(50);
        view->OnTimer(CThrottleDesk::PollTimerId);
    }
    EXPECT_EQ(Sent(),
              (std::vector<Packet>{LocoPacket(0, 3, Base | Fwd | Lit), LocoPacket(1, 7, Base | 6),
                                   LocoPacket(2, 15, Base | Fwd | Lit)}));
}

// The selectors list by address, the roster's list is in the order of editing: a pick must take
// the picked item's loco, not whatever stands at that position of the roster's list.
TEST_F(SelectorRefillTest, APickAfterTheRosterChangedDrivesExactlyThePickedLoco) {
    EditRoster();
    view->RefillLocoSelectors();
    Pick(3, "E 44");
    Pick(4, "Testlok");
    EXPECT_EQ(doc->Slots[3].Address, 12);
    EXPECT_EQ(doc->Slots[4].Address, 20);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], LocoPacket(3, 12, Base | Fwd | Lit));
    EXPECT_EQ(sent[3], LocoPacket(4, 20, Base | Fwd | Lit));
}

TEST_F(SelectorRefillTest, ANewInitialUpdateOffersTheEditedRosterToo) {
    EditRoster();
    view->OnInitialUpdate();
    EXPECT_EQ(Names(5), EditedNames);
    EXPECT_EQ(view->Selector(1)->currentIndex(), -1);
    EXPECT_EQ(Shown(2), "Köf");
}
