// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSlider>

// The vertical speed slider of a throttle panel. Position 0 is the top (full speed), 14 the
// bottom (stop). Besides moving, it keeps the desk's keys working while it has the focus: it
// passes them on instead of handling them, and it names its panel whenever it gets the focus.
class CThrottleSlider : public QSlider {
    Q_OBJECT

public:
    // What a move was, in the codes the view tells moves apart by.
    enum ScrollCode {
        LineUp = 0,
        LineDown = 1,
        PageUp = 2,
        PageDown = 3,
        ThumbPosition = 4,
        ThumbTrack = 5,
        Top = 6,
        Bottom = 7,
        EndTrack = 8,
    };
    static constexpr int MaxPosition = 14;
    // A fifth of the range, as a trackbar pages by default.
    static constexpr int PageSize = MaxPosition / 5;

    explicit CThrottleSlider(QWidget* parent = nullptr);

    // The panel (0..7) the slider belongs to; set by the view when it creates the slider.
    int PanelIndex = -1;

signals:
    // The thumb has moved (sliderPosition() holds the new place) or a move has ended.
    void Scrolled(int code);
    // A desk key (DeskKeys) pressed while the slider had the focus; the slider did not move.
    void KeyForwarded(int key);
    // A function key (DeskKeys::FunctionOf) let go while the slider had the focus.
    void KeyReleaseForwarded(int key);
    // The slider got the focus; carries PanelIndex.
    void PanelFocus(int panelIndex);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnAction(int action);
    static SliderAction KeyAction(int key);
    int PositionAfter(SliderAction action) const;

    bool leftPressed_ = false;
};
