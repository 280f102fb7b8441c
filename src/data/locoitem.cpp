// SPDX-License-Identifier: GPL-3.0-or-later
#include "locoitem.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

QString AddressText(const LocoItem& loco) { return QStringLiteral("(%1)").arg(loco.Address); }

}  // namespace

QString LocoItemText(const LocoItem& loco) {
    const QString name = QString::fromStdString(loco.Name);
    return name.isEmpty() ? AddressText(loco) : name + QLatin1Char(' ') + AddressText(loco);
}

QString FittedLocoItemText(const LocoItem& loco, const QFontMetrics& metrics, int width) {
    const QString whole = LocoItemText(loco);
    if (metrics.horizontalAdvance(whole) <= width || loco.Name.empty()) return whole;
    const QString address = QLatin1Char(' ') + AddressText(loco);
    const int room = width - metrics.horizontalAdvance(address);
    const QString name =
        metrics.elidedText(QString::fromStdString(loco.Name), Qt::ElideRight, std::max(room, 0));
    // With no room even for an ellipsis the address stands alone.
    return name.isEmpty() ? AddressText(loco) : name + address;
}
