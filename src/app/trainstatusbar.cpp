// SPDX-License-Identifier: GPL-3.0-or-later
#include "trainstatusbar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "deskscale.h"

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

QFont Scaled(QFont font, double scale) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * scale)));
    } else {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    return font;
}

// A station that does not answer: white on red, readable across the room.
constexpr QRgb SilentBackground = qRgb(200, 0, 0);
constexpr QRgb SilentForeground = qRgb(255, 255, 255);

}  // namespace

const char* const CTrainStatusBar::IdleText = "Bereit";

CTrainStatusBar::CTrainStatusBar(QWidget* parent)
    : QStatusBar(parent),
      body_(new QWidget(this)),
      message_(new QLabel(QString::fromUtf8(IdleText), body_)),
      paneStrip_(new QWidget(body_)),
      station_(new WholeTextLabel(body_)),
      paneFont_(MakePaneFont()),
      messageFont_(message_->font()),
      statusText_(QString::fromUtf8(IdleText)) {
    // The message pane has the whole width to itself, above the panes, so that "Alle Loks
    // angehalten (8 Loks), 8 ohne Bestätigung" is read whole on the smallest desk.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    message_->setContentsMargins(2, 0, 2, 0);
    auto* rows = new QVBoxLayout(body_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    rows->addWidget(message_);
    // The station the desk drives sits right of the panes, where it stays whatever the
    // message line shows.
    auto* paneRow = new QHBoxLayout;
    paneRow->setContentsMargins(0, 0, 0, 0);
    paneRow->addWidget(paneStrip_, 0, Qt::AlignLeft);
    paneRow->addWidget(station_, 1);
    rows->addLayout(paneRow);
    station_->setObjectName(QStringLiteral("stationPane"));
    station_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    station_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    station_->setContentsMargins(2, 0, 2, 0);
    paneStrip_->setFixedSize(PaneStripSize());
    // A permanent widget: a notice or a menu prompt never hides the panes. The message pane
    // shows those texts itself.
    addPermanentWidget(body_, 1);
    // The panes take the whole width of the smallest desk; the window's own edge resizes it.
    setSizeGripEnabled(false);
    // The bar fills its own background with the window colour the frame would paint beneath
    // it, so it is opaque: the activity pane's change every 50 ms repaints the bar alone,
    // without the frame behind it.
    setAutoFillBackground(true);
    connect(this, &QStatusBar::messageChanged, this, [this] { ShowMessagePane(); });
}

void CTrainStatusBar::SetStatusText(const std::string& text) {
    answers_.Observe(text);
    statusText_ = QString::fromStdString(text);
    ShowMessagePane();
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

void CTrainStatusBar::ShowStation(const std::string& text) {
    station_->SetWholeText(QString::fromStdString(text));
}

QString CTrainStatusBar::StationText() const { return station_->WholeText(); }

void CTrainStatusBar::ShowNotice(const std::string& text) {
    showMessage(QString::fromStdString(text), NoticeMs);
}

void CTrainStatusBar::ShowIdleText() {
    clearMessage();
    statusText_ = QString::fromUtf8(IdleText);
    ShowMessagePane();
}

void CTrainStatusBar::SetScale(double scale) {
    const DeskScale desk(scale);
    if (desk.Factor() == scale_) return;
    scale_ = desk.Factor();
    const QSize strip = PaneStripSize();
    paneStrip_->setFixedSize(desk.Length(strip.width()), desk.Length(strip.height()));
    ShowMessagePane();
    update();
}

QString CTrainStatusBar::StatusText() const { return statusText_; }

QString CTrainStatusBar::ShownText() const { return message_->text(); }

void CTrainStatusBar::ShowMessagePane() {
    const QString over = currentMessage();
    QString text = over;
    if (text.isEmpty()) {
        text = answers_.Silent() ? QString::fromUtf8(AnswerWatch::SilentText) : statusText_;
    }
    message_->setText(text);
    // Red while the station is silent, also under a notice: the operator sees it at a glance.
    const bool silent = answers_.Silent();
    if (silent != message_->autoFillBackground()) {
        QPalette palette = message_->palette();
        if (silent) {
            palette.setColor(QPalette::Window, QColor(SilentBackground));
            palette.setColor(QPalette::WindowText, QColor(SilentForeground));
        } else {
            palette = QPalette();
        }
        message_->setPalette(palette);
        message_->setAutoFillBackground(silent);
    }
    QFont font = Scaled(messageFont_, scale_);
    font.setBold(silent);
    if (font != message_->font()) message_->setFont(font);
    const QFont stationFont = Scaled(messageFont_, scale_);
    if (stationFont != station_->font()) station_->setFont(stationFont);
}

QString CTrainStatusBar::SlotPaneText(int slot) const {
    return slot >= 0 && slot < SlotPaneCount ? slotTexts_[slot] : QString();
}

QRect CTrainStatusBar::OnBar(const QRect& inStrip) const {
    return DeskScale(scale_).Rect(inStrip).translated(paneStrip_->mapTo(this, QPoint(0, 0)));
}

QRect CTrainStatusBar::SlotPaneRect(int slot) const {
    return OnBar(SlotPaneRectAt(QPoint(0, 0), slot));
}

QRect CTrainStatusBar::ActivityPaneRect() const { return OnBar(ActivityPaneRectAt(QPoint(0, 0))); }

void CTrainStatusBar::paintEvent(QPaintEvent* event) {
    QStatusBar::paintEvent(event);

    QPainter painter(this);
    painter.translate(paneStrip_->mapTo(this, QPoint(0, 0)));
    painter.scale(scale_, scale_);
    painter.setFont(paneFont_);
    // Only the panes in the dirty region: the activity switch every 50 ms must stay cheap.
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        if (event->region().intersects(SlotPaneRect(slot)))
            PaintSlotPane(painter, SlotPaneRectAt(QPoint(0, 0), slot), slotTexts_[slot]);
    }
    if (event->region().intersects(ActivityPaneRect()))
        PaintActivityPane(painter, ActivityPaneRectAt(QPoint(0, 0)));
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
    const int width = metrics.horizontalAdvance(parts.bits);
    // Room right of the head, one pixel apart. Two digits always leave enough; a four-digit
    // address does not, and its bits are drawn narrower rather than over it.
    const int room = bits.x() - (head.x() + metrics.horizontalAdvance(parts.head)) - 1;
    if (width <= room || room <= 0) {
        painter.drawText(bits.x() - width, bits.y() + metrics.ascent(), parts.bits);
        return;
    }
    painter.save();
    painter.translate(bits.x() - room, 0);
    painter.scale(static_cast<double>(room) / width, 1.0);
    painter.drawText(0, bits.y() + metrics.ascent(), parts.bits);
    painter.restore();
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
