// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoitemdelegate.h"

#include <QStyle>
#include <QStyleOptionViewItem>

#include "locoselector.h"

CLocoItemDelegate::CLocoItemDelegate(const CLocoSelector& selector, QObject* parent)
    : QAbstractItemDelegate(parent), selector_(selector) {}

void CLocoItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    selector_.DrawItem(*painter, option.rect, index.row(),
                       option.state.testFlag(QStyle::State_Selected));
}

QSize CLocoItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& /*index*/) const {
    return QSize(option.rect.width(), selector_.MeasureItem());
}
