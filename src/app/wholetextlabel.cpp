// SPDX-License-Identifier: GPL-3.0-or-later
#include "wholetextlabel.h"

#include <QEvent>
#include <QFontMetrics>

void WholeTextLabel::SetWholeText(const QString& text) {
    whole_ = text;
    setToolTip(text);
    Fit();
}

void WholeTextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void WholeTextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) Fit();
}

void WholeTextLabel::Fit() {
    const QMargins margins = contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const bool fits = fontMetrics().horizontalAdvance(whole_) <= room;
    const QString shown = fits ? whole_ : QString();
    if (text() != shown) setText(shown);
}
