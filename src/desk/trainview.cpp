// SPDX-License-Identifier: GPL-3.0-or-later
#include "trainview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "deskkeys.h"
#include "etchededge.h"
#include "locoselector.h"
#include "momentumgauge.h"
#include "movenadoc.h"
#include "panelgeometry.h"
#include "qtoneshottimers.h"
#include "throttledesk.h"
#include "throttleslider.h"

CTrainView::CTrainView(const DeskServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    OneShotTimers* timers = services_.Timers;
    if (timers == nullptr) {
        ownTimers_ = std::make_unique<QtOneShotTimers>([this](int id) { OnTimer(id); });
        timers = ownTimers_.get();
    }
    desk_ = std::make_unique<CThrottleDesk>(
        services_.Doc, services_.Link, services_.SendEnabled, services_.Clock, *timers,
        services_.Messages, services_.Status, *this, services_.Gameport, services_.IoCard);
    if (services_.Sender != nullptr) desk_->UseSender(*services_.Sender);
    functionKeys_ = std::make_unique<FunctionKeys>(*desk_, services_.Doc, services_.Status);
    // Every pixel is painted by paintEvent; nothing needs clearing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

CTrainView::~CTrainView() = default;

void CTrainView::OnInitialUpdate() {
    if (surface_.isNull()) MakeSurface();
    desk_->ReadSettings(services_.Settings);
    colors_ = DeskColors::Read(services_.Settings);
    for (int i = 0; i < PanelCount; ++i) {
        CreatePanel(PanelGeometry::PanelOrigin(i), i);
        desk_->RestartRefresh(i);
    }
    desk_->CheckDuplicateLocos();
    desk_->StartCycle();
    // The keys act on panel 1 from the start, and its slider shows the focus: the operator
    // sees where a key lands before pressing one. A selected panel keeps its slider's keys.
    if (SelectedPanel < 0) SelectedPanel = 0;
    sliders_[SelectedPanel]->setFocus(Qt::OtherFocusReason);
    emit JoystickControlChanged(JoystickControlChecked());
    update();
}

void CTrainView::CreatePanel(QPoint origin, int i) {
    PanelFrame[i] = PanelGeometry::PanelFrame(origin);
    DisplayRect[i] = PanelGeometry::DisplayRect(origin);

    CLocoSelector* selector = selectors_[i];
    if (selector == nullptr) {
        selector = new CLocoSelector(this);
        selector->setObjectName(QStringLiteral("selector%1").arg(SelectorIdBase + i));
        connect(selector, &CLocoSelector::LocoSelected, this,
                [this, i](int, bool fromOpenList) { OnLocoSelected(i, fromOpenList); });
        selectors_[i] = selector;
    }
    selector->SetImagesFolder(services_.ImagesFolder);
    FillLocoSelector(i);
    selector->show();

    CThrottleSlider* slider = sliders_[i];
    if (slider == nullptr) {
        slider = new CThrottleSlider(this);
        slider->setObjectName(QStringLiteral("slider%1").arg(SliderIdBase + i));
        connect(slider, &CThrottleSlider::Scrolled, this,
                [this, slider](int code) { OnVScroll(code, slider); });
        connect(slider, &CThrottleSlider::KeyForwarded, this, &CTrainView::OnKeyDown);
        connect(slider, &CThrottleSlider::KeyReleaseForwarded, this, &CTrainView::OnKeyUp);
        connect(slider, &CThrottleSlider::PanelFocus, this, &CTrainView::PanelFocus);
        sliders_[i] = slider;
    }
    PlacePanelControls(origin, i);
    // The slot keeps its step when the view is set up again: a slider at the bottom under a
    // running loco would jump it to step 1 at the next slider key.
    const int step = desk_->Target(i).Step;
    slider->setValue(CThrottleSlider::MaxPosition - step);
    slider->PanelIndex = i;
    slider->show();
}

void CTrainView::PlacePanelControls(QPoint origin, int i) {
    CLocoSelector* selector = selectors_[i];
    selector->SetScale(scale_.Factor());
    // The rectangle's height includes the dropped-down list, which the selector sizes itself.
    const QRect selectorRect = scale_.Rect(PanelGeometry::SelectorRect(origin));
    selector->setGeometry(selectorRect.x(), selectorRect.y(), selectorRect.width(),
                          selector->sizeHint().height());
    sliders_[i]->setGeometry(scale_.Rect(PanelGeometry::SliderRect(origin)));
}

void CTrainView::SetScale(double factor) {
    const DeskScale scale(factor);
    if (scale == scale_) return;
    scale_ = scale;
    MakeSurface();
    for (int i = 0; i < PanelCount; ++i) {
        if (selectors_[i] != nullptr && sliders_[i] != nullptr)
            PlacePanelControls(PanelGeometry::PanelOrigin(i), i);
    }
    update();
}

void CTrainView::MakeSurface() {
    // One pixel more than the display's scaled size, so rounding never leaves a column out.
    const int extra = scale_.Factor() == 1.0 ? 0 : 1;
    surface_ = QImage(scale_.Length(CSpeedDisplay::Width) + extra,
                      scale_.Length(CSpeedDisplay::Height) + extra, QImage::Format_RGB32);
}

void CTrainView::OnLocoSelected(int i, bool fromOpenList) {
    const int p = selectors_[i]->currentIndex();
    if (p < 0) return;
    // The item knows its loco; the roster's list may have changed since the list was filled.
    desk_->SelectLoco(i, selectors_[i]->LocoAddress(p));
    // A pick from the open list is done with it: the keys drive the panel again. Keys in the
    // closed selector go on stepping through the locos; were the focus to move, the next Up
    // would speed up the loco just picked.
    if (fromOpenList && sliders_[i] != nullptr) sliders_[i]->setFocus(Qt::OtherFocusReason);
}

void CTrainView::FillLocoSelector(int i) {
    const CMovenaDoc& doc = services_.Doc;
    CLocoSelector* selector = selectors_[i];
    // The listed definitions by ascending address, as the next start will show them. A
    // definition deleted in the dialog keeps its name in the tables but is no longer listed.
    std::vector<int> listed(doc.DefinedAddresses.begin(), doc.DefinedAddresses.end());
    std::sort(listed.begin(), listed.end());
    selector->ClearLocos();
    for (int a : listed) {
        const LocoDefinition& loco = doc.Definition(a);
        if (doc.Addresses().Holds(a) && !loco.Name.empty()) {
            selector->AddLoco(a, loco.Name, loco.Bitmap);
        }
    }
    // A slot whose loco is not listed (never defined, or deleted) shows no item.
    int position = -1;
    for (int p = 0; p < selector->LocoCount(); ++p) {
        if (selector->LocoAddress(p) == doc.Slots[i].Address) position = p;
    }
    selector->setCurrentIndex(position);
}

void CTrainView::RefillLocoSelectors() {
    for (int i = 0; i < PanelCount; ++i) {
        if (selectors_[i] != nullptr) FillLocoSelector(i);
    }
}

void CTrainView::OnVScroll(int code, CThrottleSlider* slider) {
    const int i = slider->PanelIndex;
    if (i < 0 || i >= PanelCount) return;
    desk_->SetTargetStep(i, CThrottleSlider::MaxPosition - slider->sliderPosition(),
                         code != CThrottleSlider::ThumbTrack || services_.Doc.ScrollTrack);
}

bool CTrainView::OnLButtonDown(QPoint pixel) {
    // The card drives every panel, so no display reacts.
    if (desk_->IoCardControlled()) return true;
    // Tested in the layout's units: the click hits what is drawn under it at any scale.
    const QPoint point = scale_.ToUnits(pixel);
    // The joysticks drive panels 1 to 4; their displays ignore clicks, unless the joystick is
    // missing.
    for (int i = 0; i < PanelCount; ++i) {
        if (desk_->ControllerDrives(i)) continue;
        switch (PanelGeometry::HitDisplayArea(DisplayRect[i], point)) {
            case PanelGeometry::DisplayArea::Light:
                desk_->ToggleLight(i);
                return true;
            case PanelGeometry::DisplayArea::Forward:
                desk_->SetForward(i);
                return true;
            case PanelGeometry::DisplayArea::Reverse:
                desk_->SetReverse(i);
                return true;
            case PanelGeometry::DisplayArea::None:
                break;
        }
    }
    return false;
}

void CTrainView::OnKeyDown(int key) {
    if (key == DeskKeys::Tab) {
        SelectPanel(SelectedPanel + 1 > PanelCount - 1 ? 0 : SelectedPanel + 1);
        return;
    }
    if (key >= DeskKeys::Digit1 && key <= DeskKeys::Digit8) {
        SelectPanel(key - DeskKeys::Digit1);
        return;
    }
    if (key == DeskKeys::StopAll) {
        OnStopAll();
        return;
    }
    if (SelectedPanel < 0) return;
    const int panel = SelectedPanel;
    if (const int function = DeskKeys::FunctionOf(key); function != 0) {
        functionKeys_->Press(panel, function);
        return;
    }
    switch (key) {
        case DeskKeys::Space:
            // Turns what the operator asked for, also while a loco still brakes for a turn.
            if (desk_->Target(panel).Direction == 1) {
                desk_->SetReverse(panel);
            } else {
                desk_->SetForward(panel);
            }
            break;
        case DeskKeys::Light:
            desk_->ToggleLight(panel);
            break;
        case DeskKeys::Reverse:
            desk_->SetReverse(panel);
            break;
        case DeskKeys::Forward:
            desk_->SetForward(panel);
            break;
        case DeskKeys::Brake:
            desk_->BrakeToStop(panel);
            break;
        default:
            break;
    }
}

void CTrainView::OnKeyUp(int key) {
    if (const int function = DeskKeys::FunctionOf(key); function != 0) {
        functionKeys_->Release(function);
    }
}

// The selected panel's slider takes the focus, so the slider keys act on it at once.
void CTrainView::SelectPanel(int panel) {
    SelectedPanel = panel;
    if (sliders_[panel] != nullptr) sliders_[panel]->setFocus(Qt::OtherFocusReason);
    update();
}

void CTrainView::PanelFocus(int panel) {
    if (panel == SelectedPanel) return;
    SelectedPanel = panel;
    update();
}

void CTrainView::OnStopAll() { desk_->StopAll(); }

void CTrainView::OnJoystickControl() {
    desk_->SetJoystickControlled(!desk_->JoystickControlled(), services_.Settings);
    emit JoystickControlChanged(JoystickControlChecked());
}

bool CTrainView::JoystickControlChecked() const { return desk_->JoystickControlled(); }

bool CTrainView::OnEraseBkgnd(QPainter& painter) {
    painter.fillRect(rect().adjusted(-1, -1, 1, 1), DeskColors::Background());
    return true;
}

void CTrainView::OnDraw(QPainter& painter, const QRegion& dirty) {
    for (int i = 0; i < PanelCount; ++i) {
        if (!dirty.intersects(scale_.Rect(PanelFrame[i]))) continue;
        painter.save();
        painter.scale(scale_.Factor(), scale_.Factor());
        DrawEtchedEdge(painter, PanelFrame[i]);
        painter.restore();
        DrawSpeedDisplay(painter, i);
    }
}

void CTrainView::DrawSpeedDisplay(QPainter& target, int i) {
    if (surface_.isNull()) return;
    const ThrottleSlot& slot = services_.Doc.Slots[i];
    const QColor face = i == SelectedPanel ? colors_.SpeedSelected : colors_.Speed;
    {
        QPainter painter(&surface_);
        painter.fillRect(surface_.rect(), Qt::black);
        // Drawn in the display's own pixels and scaled as a whole: the rows stay even, the
        // number is rendered at its scaled size and the lamp pictures scale smoothly.
        painter.scale(scale_.Factor(), scale_.Factor());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        speedDisplay_.Paint(painter, slot, desk_->SpeedKmh(i), face, colors_.SpeedShadow);
        PaintMomentumGauge(painter, {slot.SpeedStep, slot.Direction}, desk_->Target(i),
                           desk_->Trend(i));
    }
    const QRect at = scale_.Rect(DisplayRect[i]);
    target.drawImage(at.topLeft(), surface_, QRect(QPoint(0, 0), at.size()));
}

void CTrainView::OnTimer(int id) { desk_->OnTimer(id); }

void CTrainView::MoveSlider(int panel, int position) {
    if (sliders_[panel] != nullptr) sliders_[panel]->setValue(position);
}

void CTrainView::ClearLocoSelection(int panel) {
    if (selectors_[panel] != nullptr) selectors_[panel]->setCurrentIndex(-1);
}

void CTrainView::ShowLocoSelection(int panel, int address) {
    CLocoSelector* selector = selectors_[panel];
    if (selector == nullptr) return;
    int position = -1;
    for (int p = 0; p < selector->LocoCount(); ++p) {
        if (selector->LocoAddress(p) == address) position = p;
    }
    // Setting the index from here is not the operator's pick: it sends nothing.
    selector->setCurrentIndex(position);
}

void CTrainView::RedrawSpeedDisplay(int panel) { repaint(scale_.Rect(DisplayRect[panel])); }

void CTrainView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    OnEraseBkgnd(painter);
    OnDraw(painter, event->region());
}

void CTrainView::keyPressEvent(QKeyEvent* event) {
    // A selector handles its own keys; what it leaves over is not a desk key, except the stop,
    // which must work wherever the focus happens to be.
    const int key = DeskKeys::FromEvent(*event);
    if (SelectorHasFocus() && key != DeskKeys::StopAll) {
        event->ignore();
        return;
    }
    event->accept();
    // A held function key repeats; only its first press switches.
    if (DeskKeys::FunctionOf(key) != 0 && event->isAutoRepeat()) return;
    OnKeyDown(key);
}

void CTrainView::keyReleaseEvent(QKeyEvent* event) {
    // Taken wherever the focus went since the press, so a held function never stays on.
    const int key = DeskKeys::FunctionKeyOf(*event);
    if (key == DeskKeys::None) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) OnKeyUp(key);
}

void CTrainView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        functionKeys_->ReleaseAll();
    }
}

void CTrainView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnLButtonDown(event->position().toPoint())) return;
    QWidget::mousePressEvent(event);
}

bool CTrainView::focusNextPrevChild(bool) { return false; }

bool CTrainView::SelectorHasFocus() const {
    for (const CLocoSelector* selector : selectors_) {
        if (selector != nullptr && selector->hasFocus()) return true;
    }
    return false;
}
