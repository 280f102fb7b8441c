// SPDX-License-Identifier: GPL-3.0-or-later
#include "locolistview.h"

#include <QApplication>

#include "locoselector.h"

CLocoListView::CLocoListView(const CLocoSelector& selector, QWidget* parent)
    : QListView(parent), selector_(selector), search_(QApplication::keyboardInputInterval()) {
    clock_.start();
}

void CLocoListView::keyboardSearch(const QString& search) {
    const int row = search_.Type(search, clock_.elapsed(), currentIndex().row(), selector_.Locos());
    if (row < 0 || model() == nullptr) return;
    const QModelIndex index = model()->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

void CLocoListView::hideEvent(QHideEvent* event) {
    search_.Reset();
    QListView::hideEvent(event);
}
