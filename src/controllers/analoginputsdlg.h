// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>

class CIoCardInput;
class QLineEdit;
class QtOneShotTimers;

// "Analoge Eingänge": the card's eight channels and its digital inputs live. Opening it reads
// the card's settings from the profile again, so edits there take effect.
class CAnalogInputsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int RefreshTimerId = 100;
    static constexpr int RefreshMs = 100;
    static constexpr int FirstChannelFieldId = 1028;
    static constexpr int DigitalFieldId = 1040;

    CAnalogInputsDlg(CIoCardInput& card, QWidget* parent = nullptr);

    // The refresh timer's tick: poll, fill the fields, arm the next tick.
    void OnTimer(int id);
    QString ChannelText(int channel) const;
    QString DigitalText() const;

private:
    CIoCardInput& card_;
    QLineEdit* digital_;
    std::array<QLineEdit*, 8> channels_{};
    QtOneShotTimers* timers_;
};
