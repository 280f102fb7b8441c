// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPoint>

// The splash screen's picture: the logo centred at the top and "Velmora" under it. It is a
// button only so that it sits in the dialog like one; clicking it does nothing.
class CLogoButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int ControlId = 1041;
    static constexpr int CaptionTop = 54;
    static const char* const ResourcePath;
    static const char* const Caption;

    explicit CLogoButton(QWidget* parent = nullptr);

    // The logo from the resources, or a stand-in of the same size while there is none.
    static QPixmap LoadLogo();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The logo's top-left corner: centred across the button (halving truncates toward zero).
QPoint LogoOrigin(int buttonWidth, int logoWidth);
// The caption's top-centre point.
QPoint CaptionAnchor(int buttonWidth);
