// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

// Where the status bar's slot panes and activity pane lie and what they show. Plain functions,
// so that the painting rules can be checked without a window.

// A rectangle as the drawing rules below state it: right and bottom lie one past the last
// column and row of the outline.
struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    EdgeRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend bool operator==(const EdgeRect&, const EdgeRect&) = default;
};

inline constexpr int SlotPaneCount = 8;
// Wide enough for the two-digit head and the eight bits side by side, with room between them:
// the red address never runs into the blue bits.
inline constexpr int SlotPaneTextWidth = 68;
inline constexpr int ActivityPaneTextWidth = 12;
// Each pane has three pixels of border on either side of its text width and two pixels of gap
// to the next pane, so that the send indicator's last column still lies inside its pane.
inline constexpr int PaneBorder = 3;
inline constexpr int PaneGap = 2;
// Room for the bits, which start four pixels below the pane's top, in a 13-pixel font.
inline constexpr int PaneHeight = 18;
inline constexpr int PaneFontHeight = 13;
// Eight characters "0" or "1" follow the head.
inline constexpr int SlotBitsLength = 8;

inline constexpr QRgb PaneBackground = qRgb(255, 255, 255);
inline constexpr QRgb SlotHeadColor = qRgb(255, 0, 0);
inline constexpr QRgb SlotBitsColor = qRgb(0, 0, 255);
inline constexpr QRgb ActivityBarColor = qRgb(0, 0, 255);
inline constexpr QRgb SendIndicatorColor = qRgb(255, 0, 0);
inline constexpr QRgb OutlineColor = qRgb(0, 0, 0);

// What a slot pane shows when its address is not a loco address.
inline constexpr char NoLocoMark[] = "-----";

// The strip that holds the eight slot panes and the activity pane, left to right.
QSize PaneStripSize();
QRect SlotPaneRectAt(QPoint stripOrigin, int slot);
QRect ActivityPaneRectAt(QPoint stripOrigin);

// The rectangle a pane is painted in: moved one pixel right and one down.
EdgeRect PaintRectOf(const QRect& pane);
// The thin bar along the top of the activity pane, drawn with an outline.
EdgeRect ActivityBarRect(const EdgeRect& activity);
// The 3 x 3 send indicator: slots 0 to 3 in the upper row, 4 to 7 in the lower one.
EdgeRect SendIndicatorRect(const EdgeRect& activity, int sendSlot);
// Text anchors: the head's top-left corner and the bits' top-right corner.
QPoint HeadTopLeft(const EdgeRect& slot);
QPoint BitsTopRight(const EdgeRect& slot);

// "0701110101" for address 7 and data 0x75; the head is "*" outside 1..99. Only the low eight
// bits of data are shown.
QString FormatSlotPaneText(int address, int data);

struct SlotPaneParts {
    QString head;
    QString bits;
};
// The last eight characters are the bits, whatever comes before them is the head.
SlotPaneParts SplitSlotPaneText(const QString& text);
