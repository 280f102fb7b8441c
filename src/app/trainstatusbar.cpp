// SPDX-License-Identifier: GPL-3.0-or-later
#include "trainstatusbar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The pane font is given by its character cell (13 pixels, ascent plus descent); Qt sizes a
// font by its em, so take the largest pixel size whose cell still fits.
QFont MakePaneFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Normal);
    // Plain pixels in exactly the pane colours, as the bar has always shown them.
    font.setStyleStrategy(QFont::NoAntialias);
    for (int pixels = PaneFontHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= PaneFontHeight) break;
    }
    return font;
}

// Fill only: without an outline the filled area ends one pixel before right and bottom.
void FillWithoutOutline(QPainter& painter, const EdgeRect& r, QRgb fill) {
    painter.fillRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1),
                     QColor(fill));
}

// A one-pixel outline on the rectangle's edge and the fill inside it.
void FillWithOutline(QPainter& painter, const EdgeRect& r, QRgb outline, QRgb fill) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return;
    painter.fillRect(QRect(r.left, r.top, width, height), QColor(outline));
    if (width > 2 && height > 2)
        painter.fillRect(QRect(r.left + 1, r.top + 1, width - 2, height - 2), QColor(fill));
}

}  // namespace

const char* const CTrainStatusBar::IdleText = "Ready";

CTrainStatusBar::CTrainStatusBar(QWidget* parent)
    : QStatusBar(parent),
      message_(new QLabel(QString::fromUtf8(IdleText), this)),
      paneStrip_(new QWidget(this)),
      paneFont_(MakePaneFont()) {
    // The message pane takes what the panes leave; a long text is cut, not widening the bar.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(message_, 1);
    paneStrip_->setFixedSize(PaneStripSize());
    addPermanentWidget(paneStrip_);
}

void CTrainStatusBar::SetStatusText(const std::string& text) {
    message_->setText(QString::fromStdString(text));
}

void CTrainStatusBar::ShowSlotCommand(int slotNumber, int address, int dataByte) {
    if (slotNumber < 1 || slotNumber > SlotPaneCount) return;
    const int slot = slotNumber - 1;
    slotTexts_[slot] = FormatSlotPaneText(address, dataByte);
    update(SlotPaneRect(slot));
}

void CTrainStatusBar::UpdateActivity(int changes, int slot) {
    if ((changes & 1) != 0) activityOn_ = !activityOn_;
    if ((changes & 2) != 0) sendSlot_ = slot;
    update(ActivityPaneRect());
}

void CTrainStatusBar::ShowNotice(const std::string& text) {
    showMessage(QString::fromStdString(text), NoticeMs);
}

void CTrainStatusBar::ShowIdleText() {
    clearMessage();
    message_->setText(QString::fromUtf8(IdleText));
}

QString CTrainStatusBar::StatusText() const { return message_->text(); }

QString CTrainStatusBar::SlotPaneText(int slot) const {
    return slot >= 0 && slot < SlotPaneCount ? slotTexts_[slot] : QString();
}

QRect CTrainStatusBar::SlotPaneRect(int slot) const {
    return SlotPaneRectAt(paneStrip_->geometry().topLeft(), slot);
}

QRect CTrainStatusBar::ActivityPaneRect() const {
    return ActivityPaneRectAt(paneStrip_->geometry().topLeft());
}

void CTrainStatusBar::paintEvent(QPaintEvent* event) {
    QStatusBar::paintEvent(event);

    QPainter painter(this);
    painter.setFont(paneFont_);
    // Only the panes in the dirty region: the activity switch every 50 ms must stay cheap.
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        const QRect pane = SlotPaneRect(slot);
        if (event->region().intersects(pane)) PaintSlotPane(painter, pane, slotTexts_[slot]);
    }
    const QRect activity = ActivityPaneRect();
    if (event->region().intersects(activity)) PaintActivityPane(painter, activity);
}

void CTrainStatusBar::PaintSlotPane(QPainter& painter, const QRect& pane,
                                    const QString& text) const {
    const EdgeRect r = PaintRectOf(pane);
    FillWithoutOutline(painter, r, PaneBackground);

    const SlotPaneParts parts = SplitSlotPaneText(text);
    const QFontMetrics metrics(paneFont_);
    const QPoint head = HeadTopLeft(r);
    painter.setPen(QColor(SlotHeadColor));
    if (parts.head == QLatin1String("*")) {
        painter.drawText(head.x(), head.y() + metrics.ascent(), QString::fromLatin1(NoLocoMark));
        return;
    }
    painter.drawText(head.x(), head.y() + metrics.ascent(), parts.head);
    const QPoint bits = BitsTopRight(r);
    painter.setPen(QColor(SlotBitsColor));
    painter.drawText(bits.x() - metrics.horizontalAdvance(parts.bits), bits.y() + metrics.ascent(),
                     parts.bits);
}

void CTrainStatusBar::PaintActivityPane(QPainter& painter, const QRect& pane) const {
    const EdgeRect r = PaintRectOf(pane);
    FillWithoutOutline(painter, r, PaneBackground);
    // A send slot outside 0..7 would put the indicator over the neighbouring pane.
    painter.save();
    painter.setClipRect(pane);
    if (activityOn_) FillWithOutline(painter, ActivityBarRect(r), OutlineColor, ActivityBarColor);
    FillWithOutline(painter, SendIndicatorRect(r, sendSlot_), OutlineColor, SendIndicatorColor);
    painter.restore();
}
