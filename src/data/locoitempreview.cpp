// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoitempreview.h"

#include <QPainter>

#include "locoitemgeometry.h"

CLocoItemPreview::CLocoItemPreview(std::string imagesFolder, QWidget* parent)
    : QWidget(parent), painter_(std::move(imagesFolder)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CLocoItemPreview::SetLoco(std::optional<LocoItem> loco) {
    const auto same = [](const LocoItem& a, const LocoItem& b) {
        return a.Address == b.Address && a.Name == b.Name && a.PictureName == b.PictureName;
    };
    if (loco_.has_value() == loco.has_value() && (!loco || same(*loco_, *loco))) return;
    loco_ = std::move(loco);
    update();
}

QSize CLocoItemPreview::sizeHint() const {
    return QSize(ItemWidth * Scale, LocoItemHeight * Scale);
}

void CLocoItemPreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter surface(this);
    painter_.Paint(surface, rect(), loco_ ? &*loco_ : nullptr, false, Scale);
}
