// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttleslider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "deskkeys.h"

CThrottleSlider::CThrottleSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    setRange(0, MaxPosition);
    setSingleStep(1);
    setPageStep(PageSize);
    setTickPosition(QSlider::TicksBothSides);
    setTickInterval(1);
    // Position 0 at the top; the wheel turned up moves the thumb up.
    setInvertedAppearance(true);
    setInvertedControls(true);
    setValue(MaxPosition);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, &CThrottleSlider::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        emit Scrolled(ThumbPosition);
        emit Scrolled(EndTrack);
    });
}

void CThrottleSlider::OnAction(int action) {
    switch (action) {
        case SliderSingleStepSub:
            emit Scrolled(LineUp);
            break;
        case SliderSingleStepAdd:
            emit Scrolled(LineDown);
            break;
        case SliderPageStepSub:
            emit Scrolled(PageUp);
            break;
        case SliderPageStepAdd:
            emit Scrolled(PageDown);
            break;
        case SliderToMinimum:
            emit Scrolled(Top);
            break;
        case SliderToMaximum:
            emit Scrolled(Bottom);
            break;
        case SliderMove:
            if (isSliderDown()) {
                emit Scrolled(ThumbTrack);
            } else if (sliderPosition() != value()) {
                // The wheel: one line per notch, as the keys do.
                emit Scrolled(sliderPosition() < value() ? LineUp : LineDown);
            }
            break;
        default:
            break;
    }
}

QAbstractSlider::SliderAction CThrottleSlider::KeyAction(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            return SliderSingleStepSub;
        case Qt::Key_Down:
        case Qt::Key_Right:
            return SliderSingleStepAdd;
        case Qt::Key_PageUp:
            return SliderPageStepSub;
        case Qt::Key_PageDown:
            return SliderPageStepAdd;
        case Qt::Key_Home:
            return SliderToMinimum;
        case Qt::Key_End:
            return SliderToMaximum;
        default:
            return SliderNoAction;
    }
}

int CThrottleSlider::PositionAfter(SliderAction action) const {
    const int position = sliderPosition();
    switch (action) {
        case SliderSingleStepSub:
            return std::max(minimum(), position - singleStep());
        case SliderSingleStepAdd:
            return std::min(maximum(), position + singleStep());
        case SliderPageStepSub:
            return std::max(minimum(), position - pageStep());
        case SliderPageStepAdd:
            return std::min(maximum(), position + pageStep());
        case SliderToMinimum:
            return minimum();
        case SliderToMaximum:
            return maximum();
        default:
            return position;
    }
}

// Tab would otherwise move the focus before the key handler sees it; here it is a desk key.
bool CThrottleSlider::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (DeskKeys::FromEvent(*key) == DeskKeys::Tab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QSlider::event(event);
}

void CThrottleSlider::keyPressEvent(QKeyEvent* event) {
    // Not the slider's either: no move, no packet.
    if (DeskKeys::HeldForTheMenu(*event)) {
        event->ignore();
        return;
    }
    event->accept();
    const int deskKey = DeskKeys::FromEvent(*event);
    if (deskKey != DeskKeys::None) {
        // A held function key repeats; only its first press switches.
        if (DeskKeys::FunctionOf(deskKey) != 0 && event->isAutoRepeat()) return;
        emit KeyForwarded(deskKey);
        return;
    }
    // The keyboard works the same whichever way the slider is drawn; a key that cannot move the
    // thumb any further reports nothing until it is released.
    const SliderAction action = KeyAction(event->key());
    if (action != SliderNoAction && PositionAfter(action) != sliderPosition()) {
        triggerAction(action);
    }
}

void CThrottleSlider::keyReleaseEvent(QKeyEvent* event) {
    // Taken with Ctrl or Alt held too: a function held by its key must never stay on.
    if (const int functionKey = DeskKeys::FunctionKeyOf(*event); functionKey != DeskKeys::None) {
        event->accept();
        if (!event->isAutoRepeat()) emit KeyReleaseForwarded(functionKey);
        return;
    }
    if (DeskKeys::HeldForTheMenu(*event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (!event->isAutoRepeat() && DeskKeys::FromEvent(*event) == DeskKeys::None &&
        KeyAction(event->key()) != SliderNoAction) {
        emit Scrolled(EndTrack);
    }
}

void CThrottleSlider::focusInEvent(QFocusEvent* event) {
    QSlider::focusInEvent(event);
    emit PanelFocus(PanelIndex);
}

void CThrottleSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    QSlider::mousePressEvent(event);
}

// A drag ends with sliderReleased; a click on the groove (paging) ends here.
void CThrottleSlider::mouseReleaseEvent(QMouseEvent* event) {
    const bool dragging = isSliderDown();
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        if (!dragging) emit Scrolled(EndTrack);
    }
}
