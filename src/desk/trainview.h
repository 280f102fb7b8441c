// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>

#include "deskcolors.h"
#include "deskpanels.h"
#include "deskscale.h"
#include "deskservices.h"
#include "functionkeys.h"
#include "speeddisplay.h"

class CLocoSelector;
class CThrottleDesk;
class CThrottleSlider;
class QRegion;

// The throttle desk: eight throttle panels in two rows of four, each with a loco selector, a
// speed display and a speed slider. It turns the operator's keys, clicks, slider moves and loco
// selections into changes of the throttle slots, and carries out what the desk core asks of the
// panels. The core (slots, refresh cycle, sending) is owned here and runs on the view's timers.
class CTrainView : public QWidget, public DeskPanels {
    Q_OBJECT

public:
    static constexpr int PanelCount = 8;
    static constexpr int DeskWidth = 640;
    static constexpr int DeskHeight = 480;
    static constexpr int SelectorIdBase = 9001;
    static constexpr int SliderIdBase = 9401;

    explicit CTrainView(const DeskServices& services, QWidget* parent = nullptr);
    ~CTrainView() override;

    // Sets the desk up: settings, colours, the eight panels, the duplicate check and the start
    // of the refresh cycle. Runs at start and again after "new" and after a layout file was
    // opened; a repeated run reuses the panels' controls.
    void OnInitialUpdate();
    // Lays out panel i at origin (x, y): frame, display, selector filled from the document,
    // slider at the slot's speed step.
    void CreatePanel(QPoint origin, int i);

    // Shows the desk larger by this factor (1 = the 640 x 480 layout, see DeskScale). The
    // layout stays in its units: PanelFrame and DisplayRect keep their values, and the panels'
    // controls, the painting and the clicks follow the factor.
    void SetScale(double factor);
    const DeskScale& Scale() const { return scale_; }

    // The operator picked a loco in selector i; after a pick from the open list the focus goes
    // back to the panel's slider, after a key in the closed selector it stays there.
    void OnLocoSelected(int i, bool fromOpenList = true);
    // Fills every selector again from the current roster after the definitions were edited.
    // The panels keep their locos and state and nothing is sent; a panel whose loco is no
    // longer defined drives it on and shows no item.
    void RefillLocoSelectors() override;
    // A move of a panel's slider; code is one of CThrottleSlider::ScrollCode.
    void OnVScroll(int code, CThrottleSlider* slider);
    // A left click at this pixel of the view; false when the click is left to the default
    // handling.
    bool OnLButtonDown(QPoint point);
    // A desk key (DeskKeys), pressed on the view or passed on by a slider.
    void OnKeyDown(int key);
    // A function key (DeskKeys::FunctionOf) let go, wherever the focus is by then.
    void OnKeyUp(int key);
    // A slider got the focus: its panel becomes the selected one.
    void PanelFocus(int panel);

    // "Alle Loks anhalten", from its menu item or the desk keys Escape and Pause.
    void OnStopAll();

    // Command 32776 "Regler an Joystick-Ports": switches the gameport throttles on or off.
    void OnJoystickControl();
    // The command's check mark; the item is always enabled.
    bool JoystickControlChecked() const;

    // Fills the client area (and one pixel around it) with the desk's light grey.
    bool OnEraseBkgnd(QPainter& painter);
    // Frames and speed displays of the panels that meet `dirty` (in the view's pixels).
    void OnDraw(QPainter& painter, const QRegion& dirty);
    // Paints panel i's display on the shared offscreen surface and copies it to the target at
    // DisplayRect[i], scaled.
    void DrawSpeedDisplay(QPainter& target, int i);

    // The view's timer message.
    void OnTimer(int id);

    // DeskPanels: what the core asks of the panels.
    void MoveSlider(int panel, int position) override;
    void ClearLocoSelection(int panel) override;
    // Selects the loco's item; an unlisted loco shows no item.
    void ShowLocoSelection(int panel, int address) override;
    // Repaints the display at once.
    void RedrawSpeedDisplay(int panel) override;

    CThrottleDesk& Desk() { return *desk_; }
    CLocoSelector* Selector(int i) const { return selectors_[i]; }
    CThrottleSlider* Slider(int i) const { return sliders_[i]; }
    const DeskColors& Colors() const { return colors_; }

    QSize sizeHint() const override { return QSize(DeskWidth, DeskHeight); }

    // -1 = none until the first initial update, which selects panel 1 (index 0).
    int SelectedPanel = -1;
    std::array<QRect, PanelCount> PanelFrame{};
    std::array<QRect, PanelCount> DisplayRect{};

signals:
    // The check mark of command 32776 may have changed.
    void JoystickControlChanged(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The window lost the keyboard: a function held by its key would never see the release.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Tab is a desk key here, never a focus move.
    bool focusNextPrevChild(bool next) override;

private:
    void SelectPanel(int panel);
    // Selector and slider of panel i at their scaled places.
    void PlacePanelControls(QPoint origin, int i);
    void MakeSurface();
    // Selector i: the listed locos by ascending address, the slot's loco selected if listed.
    void FillLocoSelector(int i);
    bool SelectorHasFocus() const;

    DeskServices services_;
    std::unique_ptr<OneShotTimers> ownTimers_;
    std::unique_ptr<CThrottleDesk> desk_;
    std::unique_ptr<FunctionKeys> functionKeys_;
    DeskColors colors_;
    DeskScale scale_;
    CSpeedDisplay speedDisplay_;
    // One surface for all eight displays, at the scaled size: each is painted and copied before
    // the next one.
    QImage surface_;
    std::array<CLocoSelector*, PanelCount> selectors_{};
    std::array<CThrottleSlider*, PanelCount> sliders_{};
};
