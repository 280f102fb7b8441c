// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoselector.h"

#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "locoitemdelegate.h"
#include "locoitemgeometry.h"
#include "locolistview.h"

namespace {

// The panel's rectangle for the selector is 352 pixels high including the dropped-down list.
constexpr int DroppedDownHeight = 352;

}  // namespace

CLocoSelector::CLocoSelector(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setView(new CLocoListView(*this, this));
    // Not the combo box's wheel focus: a wheel turned over the list must not take the focus
    // and with it the loco.
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new CLocoItemDelegate(*this, this));
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
    setMaxVisibleItems(std::max(1, (DroppedDownHeight - ClosedHeight()) / LocoItemHeight));
    connect(this, &QComboBox::activated, this, [this](int position) {
        const bool fromOpenList = listJustClosed_;
        listJustClosed_ = false;
        emit LocoSelected(position, fromOpenList);
    });
}

void CLocoSelector::hidePopup() {
    listJustClosed_ = true;
    QComboBox::hidePopup();
}

void CLocoSelector::keyPressEvent(QKeyEvent* event) {
    // A key in the closed control: whatever it picks was not picked from the list.
    listJustClosed_ = false;
    // An address is typed digit by digit, and in the closed control each find would be a pick:
    // "12" would take loco 1 first. Digits go to a loco only in the open list.
    const QString text = event->text();
    if (!text.isEmpty() && text.front().isDigit()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CLocoSelector::SetScale(double scale) {
    if (!(scale > 0) || scale == scale_) return;
    scale_ = scale;
    const int dropped = static_cast<int>(std::lround(DroppedDownHeight * scale_));
    setMaxVisibleItems(std::max(1, (dropped - ClosedHeight()) / MeasureItem()));
    // The list measures its items again.
    if (auto* list = qobject_cast<QListView*>(view())) list->doItemsLayout();
    updateGeometry();
    update();
}

void CLocoSelector::SetImagesFolder(const std::string& folder) {
    if (painter_.ImagesFolder() == folder) return;
    painter_.SetImagesFolder(folder);
    update();
}

void CLocoSelector::ClearLocos() {
    clear();
    locos_.clear();
}

void CLocoSelector::AddLoco(int address, const std::string& name, const std::string& pictureName) {
    const int position = LocoCount();
    const int selectedBefore = currentIndex();
    locos_.push_back(LocoItem{address, name, pictureName});
    addItem(QString::asprintf("Item %02d", position));
    // The combo box would select the first item added; adding never changes the selection.
    if (selectedBefore < 0) setCurrentIndex(-1);
}

int CLocoSelector::LocoAddress(int position) const {
    return ValidPosition(position) ? locos_[static_cast<std::size_t>(position)].Address : -1;
}

std::string CLocoSelector::LocoName(int position) const {
    return ValidPosition(position) ? locos_[static_cast<std::size_t>(position)].Name
                                   : std::string();
}

std::string CLocoSelector::PictureName(int position) const {
    return ValidPosition(position) ? locos_[static_cast<std::size_t>(position)].PictureName
                                   : std::string();
}

int CLocoSelector::MeasureItem() const {
    return static_cast<int>(std::lround(LocoItemHeight * scale_));
}

void CLocoSelector::DrawItem(QPainter& surface, const QRect& item, int position,
                             bool selected) const {
    const LocoItem* loco =
        ValidPosition(position) ? &locos_[static_cast<std::size_t>(position)] : nullptr;
    painter_.Paint(surface, item, loco, selected, scale_);
}

QRect CLocoSelector::SelectionFieldRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                   this);
}

QSize CLocoSelector::sizeHint() const {
    return QSize(QComboBox::sizeHint().width(), ClosedHeight());
}

QSize CLocoSelector::minimumSizeHint() const {
    return QSize(QComboBox::minimumSizeHint().width(), ClosedHeight());
}

void CLocoSelector::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and the arrow come from the style; the item text is never shown.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With the focus, the field shows its item as selected, framed in black.
    DrawItem(painter, SelectionFieldRect(), currentIndex(), hasFocus());
}

void CLocoSelector::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    listJustClosed_ = false;
    QComboBox::wheelEvent(event);
}

bool CLocoSelector::ValidPosition(int position) const {
    return position >= 0 && position < LocoCount();
}

int CLocoSelector::ClosedHeight() const {
    // Whatever frame the style puts round the field, the field itself holds one whole item.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    constexpr int ProbeHeight = 200;
    option.rect = QRect(0, 0, 145, ProbeHeight);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return MeasureItem() + ProbeHeight - field.height();
}
