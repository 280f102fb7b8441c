// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <span>
#include <string>
#include <vector>

#include "locoitem.h"
#include "locoitempainter.h"

class QPainter;

// The owner-drawn drop-down list of a throttle panel: each item shows a loco's name and address
// with its picture, read from the images folder on every draw. Typing in the open list goes to a
// loco by name or, with digits, by address; letters typed in the closed control pick by name. The
// items carry the texts "Item 00", "Item 01", ... in the order added, which are never shown.
// Selecting a position, selecting none (-1) and reading the selected position are the combo box's
// own currentIndex operations.
class CLocoSelector : public QComboBox {
    Q_OBJECT

public:
    explicit CLocoSelector(QWidget* parent = nullptr);

    // The folder the pictures are looked up in, ending with '/'.
    void SetImagesFolder(const std::string& folder);
    // The desk's scale (1 = its 640 x 480 layout): items, names and pictures grow with it, the
    // pictures smoothly.
    void SetScale(double scale);
    double Scale() const { return scale_; }

    void ClearLocos();
    // Name and picture name are UTF-8; the picture name has neither folder nor extension.
    void AddLoco(int address, const std::string& name, const std::string& pictureName);

    int LocoCount() const { return static_cast<int>(locos_.size()); }
    // Of the loco at position 0 .. LocoCount() - 1.
    int LocoAddress(int position) const;
    std::string LocoName(int position) const;
    std::string PictureName(int position) const;
    std::span<const LocoItem> Locos() const { return locos_; }

    // Every item is this high, in the list and in the selection field.
    int MeasureItem() const;
    // Paints item position into item: white, the picture, the name with the address, and a black
    // frame when selected. Position -1 (no selection) paints an empty white field. Clipped to item.
    void DrawItem(QPainter& surface, const QRect& item, int position, bool selected) const;

    // Where the closed control shows the selected item.
    QRect SelectionFieldRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Closes the open list; a pick from it closes it first, so the pick that follows knows
    // where it came from.
    void hidePopup() override;

signals:
    // The operator picked the item at position with the mouse or the keys; selections made in
    // code do not send it. fromOpenList is true for a click or Enter in the open list, false for
    // a key or the wheel in the closed control.
    void LocoSelected(int position, bool fromOpenList);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Scrolling over the desk must never change a panel's loco: a closed list takes the wheel
    // only while it has the keyboard focus.
    void wheelEvent(QWheelEvent* event) override;

private:
    bool ValidPosition(int position) const;
    int ClosedHeight() const;

    std::vector<LocoItem> locos_;
    // The list was just closed; a pick that follows at once came from it.
    bool listJustClosed_ = false;
    LocoItemPainter painter_;
    double scale_ = 1.0;
};
