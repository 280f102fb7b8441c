// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuspanes.h"

#include "addressrange.h"

namespace {

constexpr int SlotPaneWidth = SlotPaneTextWidth + 2 * PaneBorder;
constexpr int ActivityPaneWidth = ActivityPaneTextWidth + 2 * PaneBorder;

}  // namespace

QSize PaneStripSize() {
    return {SlotPaneCount * (SlotPaneWidth + PaneGap) + ActivityPaneWidth, PaneHeight};
}

QRect SlotPaneRectAt(QPoint stripOrigin, int slot) {
    return {stripOrigin.x() + slot * (SlotPaneWidth + PaneGap), stripOrigin.y(), SlotPaneWidth,
            PaneHeight};
}

QRect ActivityPaneRectAt(QPoint stripOrigin) {
    return {stripOrigin.x() + SlotPaneCount * (SlotPaneWidth + PaneGap), stripOrigin.y(),
            ActivityPaneWidth, PaneHeight};
}

EdgeRect PaintRectOf(const QRect& pane) {
    const EdgeRect outer{pane.left(), pane.top(), pane.left() + pane.width(),
                         pane.top() + pane.height()};
    return outer.Moved(1, 1);
}

EdgeRect ActivityBarRect(const EdgeRect& activity) {
    return {activity.left + 2, activity.top + 1, activity.right - 4, activity.top + 4};
}

EdgeRect SendIndicatorRect(const EdgeRect& activity, int sendSlot) {
    const bool upperRow = sendSlot < 4;
    const int x = activity.left + 3 * sendSlot + (upperRow ? 2 : -10);
    const int y = activity.top + (upperRow ? 6 : 11);
    return {x, y, x + 3, y + 3};
}

QPoint HeadTopLeft(const EdgeRect& slot) { return {slot.left + 1, slot.top}; }

QPoint BitsTopRight(const EdgeRect& slot) { return {slot.right - 2, slot.top + 4}; }

QString FormatSlotPaneText(int address, int data) {
    // Two digits at least, as the first family's panes always showed them; four on DCC-EX.
    QString text = address > 0 && address <= AddressRange::HighestAddress
                       ? QStringLiteral("%1").arg(address, 2, 10, QLatin1Char('0'))
                       : QStringLiteral("*");
    for (int mask = 128; mask != 0; mask >>= 1) text += (data & mask) != 0 ? u'1' : u'0';
    return text;
}

SlotPaneParts SplitSlotPaneText(const QString& text) {
    if (text.size() <= SlotBitsLength) return {QString(), text};
    return {text.left(text.size() - SlotBitsLength), text.right(SlotBitsLength)};
}
