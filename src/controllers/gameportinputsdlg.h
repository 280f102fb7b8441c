// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>

class CGameportInput;
class QLabel;
class QtOneShotTimers;

// "Gameport Inputs": the four joystick axes live, always read in centred mode, with a button
// pair per axis that takes its current position as the upper or lower end.
class CGameportInputsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int RefreshTimerId = 3000;
    static constexpr int FirstRefreshMs = 500;
    static constexpr int RefreshMs = 100;
    static constexpr int FirstFieldId = 1000;
    static constexpr int FirstButtonId = 1005;

    CGameportInputsDlg(CGameportInput& gameport, QWidget* parent = nullptr);

    // The refresh timer's tick: poll, fill the four fields, arm the next tick.
    void OnTimer(int id);
    QString FieldText(int axis) const;

private:
    CGameportInput& gameport_;
    std::array<QLabel*, 4> fields_{};
    QtOneShotTimers* timers_;
};
