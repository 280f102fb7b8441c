// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemDelegate>

class CLocoSelector;

// Paints the dropped-down list of a loco selector through the selector's own DrawItem, so the
// list and the selection field look alike.
class CLocoItemDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    CLocoItemDelegate(const CLocoSelector& selector, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const CLocoSelector& selector_;
};
