// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoitempainter.h"

#include <QFont>
#include <QPainter>
#include <cmath>

#include "locoitemgeometry.h"
#include "locopicture.h"
#include "picturelookup.h"

namespace {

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

void LocoItemPainter::Paint(QPainter& surface, const QRect& item, const LocoItem* loco,
                            bool selected, double scale) const {
    if (scale == 1.0) {
        PaintInUnits(surface, item, loco, selected);
        return;
    }
    surface.save();
    surface.setClipRect(item, Qt::IntersectClip);
    surface.fillRect(item, Qt::white);
    surface.translate(item.topLeft());
    surface.scale(scale, scale);
    surface.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect units(0, 0, static_cast<int>(std::lround(item.width() / scale)),
                      static_cast<int>(std::lround(item.height() / scale)));
    PaintInUnits(surface, units, loco, selected);
    surface.restore();
}

void LocoItemPainter::PaintInUnits(QPainter& surface, const QRect& item, const LocoItem* loco,
                                   bool selected) const {
    surface.save();
    surface.setClipRect(item, Qt::IntersectClip);
    surface.setRenderHint(QPainter::Antialiasing, false);
    surface.fillRect(item, Qt::white);

    if (loco != nullptr) {
        // Read afresh on every draw: the lists keep names only, never pictures.
        CLocoPicture picture;
        const QString path = FindPictureFile(QString::fromStdString(imagesFolder_),
                                             QString::fromStdString(loco->PictureName));
        if (!path.isEmpty()) picture.LoadFile(path);
        const QPoint pictureAt = LocoItemPictureOrigin(item);
        picture.Draw(surface, pictureAt.x(), pictureAt.y());

        surface.setFont(NameFont());
        surface.setPen(Qt::black);
        surface.setBackgroundMode(Qt::TransparentMode);
        const QRect text(LocoItemNameOrigin(item), item.bottomRight());
        // One pixel kept free on the right, where a selected item's frame runs.
        surface.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         FittedLocoItemText(*loco, surface.fontMetrics(), text.width() - 1));
    }

    if (selected) {
        surface.setPen(QPen(Qt::black, 1));
        surface.setBrush(Qt::NoBrush);
        surface.drawRect(LocoItemFrameOutline(item));
    }
    surface.restore();
}
