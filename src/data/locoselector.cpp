// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoselector.h"

#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "dibpicture.h"
#include "locoitemdelegate.h"
#include "locoitemgeometry.h"
#include "picturelookup.h"

namespace {

// The panel's rectangle for the selector is 352 pixels high including the dropped-down list.
constexpr int DroppedDownHeight = 352;

QFont NameFont() {
    QFont font;
    // The face the names were laid out for, then its closest stand-in on this system.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPixelSize(8);
    font.setWeight(QFont::Normal);
    // Crisp black strokes at this size, as the small screen face drew them.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace

CLocoSelector::CLocoSelector(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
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
    if (imagesFolder_ == folder) return;
    imagesFolder_ = folder;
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
    if (scale_ == 1.0) {
        DrawItemInUnits(surface, item, position, selected);
        return;
    }
    // Laid out in the item's unscaled pixels and drawn larger as a whole.
    surface.save();
    surface.setClipRect(item, Qt::IntersectClip);
    surface.fillRect(item, Qt::white);
    surface.translate(item.topLeft());
    surface.scale(scale_, scale_);
    surface.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect units(0, 0, static_cast<int>(std::lround(item.width() / scale_)),
                      static_cast<int>(std::lround(item.height() / scale_)));
    DrawItemInUnits(surface, units, position, selected);
    surface.restore();
}

void CLocoSelector::DrawItemInUnits(QPainter& surface, const QRect& item, int position,
                                    bool selected) const {
    surface.save();
    surface.setClipRect(item, Qt::IntersectClip);
    surface.setRenderHint(QPainter::Antialiasing, false);
    surface.fillRect(item, Qt::white);

    if (ValidPosition(position)) {
        const LocoItem& loco = locos_[static_cast<std::size_t>(position)];
        // Read afresh on every draw: the list keeps names only, never pictures.
        CDibPicture picture;
        const QString path = FindPictureFile(QString::fromStdString(imagesFolder_),
                                             QString::fromStdString(loco.PictureName));
        if (!path.isEmpty()) picture.LoadFile(path);
        const QPoint pictureAt = LocoItemPictureOrigin(item);
        picture.Draw(surface, pictureAt.x(), pictureAt.y());

        surface.setFont(NameFont());
        surface.setPen(Qt::black);
        surface.setBackgroundMode(Qt::TransparentMode);
        surface.drawText(QRect(LocoItemNameOrigin(item), item.bottomRight()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(loco.Name));
    }

    if (selected) {
        surface.setPen(QPen(Qt::black, 1));
        surface.setBrush(Qt::NoBrush);
        surface.drawRect(LocoItemFrameOutline(item));
    }
    surface.restore();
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
