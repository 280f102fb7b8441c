// SPDX-License-Identifier: GPL-3.0-or-later
#include "logobutton.h"

#include <QFontMetrics>
#include <QPainter>

#include "resourceregistry.h"

namespace {

constexpr int LogoWidth = 150;
constexpr int LogoHeight = 49;

}  // namespace

const char* const CLogoButton::ResourcePath = ":/bitmaps/128.bmp";
const char* const CLogoButton::Caption = "Velmora";

CLogoButton::CLogoButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Logo Picture"));
}

QPixmap CLogoButton::LoadLogo() {
    RegisterMovenaResources();
    QPixmap logo(QString::fromLatin1(ResourcePath));
    if (!logo.isNull()) return logo;
    logo = QPixmap(LogoWidth, LogoHeight);
    logo.fill(QColor(0, 0, 128));
    QPainter painter(&logo);
    painter.setPen(QColor(255, 255, 0));
    painter.drawRect(0, 0, LogoWidth - 1, LogoHeight - 1);
    return logo;
}

void CLogoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    // Loaded for each drawing and let go after it, like every picture of the program.
    const QPixmap logo = LoadLogo();
    painter.drawPixmap(LogoOrigin(w, logo.width()), logo);

    const QFontMetrics metrics(font());
    const QString caption = QString::fromLatin1(Caption);
    const QPoint anchor = CaptionAnchor(w);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(anchor.x() - metrics.horizontalAdvance(caption) / 2,
                     anchor.y() + metrics.ascent(), caption);
}

QPoint LogoOrigin(int buttonWidth, int logoWidth) { return {(buttonWidth - logoWidth) / 2, 0}; }

QPoint CaptionAnchor(int buttonWidth) { return {buttonWidth / 2, CLogoButton::CaptionTop}; }
