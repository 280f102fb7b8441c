// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <optional>

#include "locoitem.h"
#include "locoitempainter.h"

// One loco shown as the panels' loco selectors show it, drawn larger so it can be judged at a
// glance: the picture, the name and the address. Nothing but white while no loco is set.
class CLocoItemPreview : public QWidget {
    Q_OBJECT

public:
    // The preview's size against the desk's own item.
    static constexpr int Scale = 2;
    // As wide as a panel's selector.
    static constexpr int ItemWidth = 145;

    explicit CLocoItemPreview(std::string imagesFolder, QWidget* parent = nullptr);

    void SetLoco(std::optional<LocoItem> loco);
    const std::optional<LocoItem>& Loco() const { return loco_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LocoItemPainter painter_;
    std::optional<LocoItem> loco_;
};
