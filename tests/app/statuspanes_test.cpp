// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuspanes.h"

#include <gtest/gtest.h>

TEST(FormatSlotPaneText, HeadIsTheAddressOrAStarAndBitsAreTheLowByte) {
    struct Case {
        int address;
        int data;
        const char* text;
    };
    const Case cases[] = {
        {7, 0x75, "0701110101"},       {99, 255, "9911111111"},   {1, 0, "0100000000"},
        {0, 0x80, "*10000000"},        {100, 0, "10000000000"},   {1234, 1, "123400000001"},
        {10239, 2, "1023900000010"},   {10240, 0, "*00000000"},   {-1, 1, "*00000001"},
        {-3, -1, "*11111111"},         {12, 0x1A5, "1210100101"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSlotPaneText(c.address, c.data), QString::fromLatin1(c.text))
            << c.address << ", " << c.data;
}

TEST(SplitSlotPaneText, TheLastEightCharactersAreTheBits) {
    EXPECT_EQ(SplitSlotPaneText("0701110101").head, "07");
    EXPECT_EQ(SplitSlotPaneText("0701110101").bits, "01110101");
    EXPECT_EQ(SplitSlotPaneText("*00000000").head, "*");
    EXPECT_EQ(SplitSlotPaneText("10101010").head, "");
    EXPECT_EQ(SplitSlotPaneText("101").bits, "101");
    EXPECT_EQ(SplitSlotPaneText("").bits, "");
}

TEST(SendIndicatorRect, TwoRowsOfFourLikeThePanels) {
    const EdgeRect activity{100, 20, 118, 38};
    const QPoint offsets[SlotPaneCount] = {{2, 6},  {5, 6},  {8, 6},  {11, 6},
                                           {2, 11}, {5, 11}, {8, 11}, {11, 11}};
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        const int x = activity.left + offsets[slot].x();
        const int y = activity.top + offsets[slot].y();
        EXPECT_EQ(SendIndicatorRect(activity, slot), (EdgeRect{x, y, x + 3, y + 3})) << slot;
    }
}

TEST(StatusPaneGeometry, PanesLieSideBySideInsideTheStrip) {
    const QPoint origin(40, 3);
    const QRect strip(origin, PaneStripSize());
    QRect previous;
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        const QRect pane = SlotPaneRectAt(origin, slot);
        EXPECT_TRUE(strip.contains(pane)) << slot;
        if (slot > 0) {
            EXPECT_GT(pane.left(), previous.right()) << slot;
        }
        previous = pane;
    }
    const QRect activity = ActivityPaneRectAt(origin);
    EXPECT_TRUE(strip.contains(activity));
    EXPECT_GT(activity.left(), previous.right());
}

// Everything the activity pane paints must stay inside it, or a repaint of that pane alone
// would leave marks behind on its neighbours.
TEST(StatusPaneGeometry, ActivityMarksStayInsideTheActivityPane) {
    const QRect pane = ActivityPaneRectAt(QPoint(0, 0));
    const EdgeRect r = PaintRectOf(pane);
    const auto inside = [&pane](const EdgeRect& mark) {
        return pane.contains(
            QRect(mark.left, mark.top, mark.right - mark.left, mark.bottom - mark.top));
    };
    EXPECT_TRUE(inside(ActivityBarRect(r)));
    for (int slot = 0; slot < SlotPaneCount; ++slot)
        EXPECT_TRUE(inside(SendIndicatorRect(r, slot))) << slot;
}
