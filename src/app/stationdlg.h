// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "stationprobe.h"
#include "stationswitch.h"

class QComboBox;
class QLabel;
class QPushButton;

// "Zentrale": which station family the desk speaks and on which port, with a button that
// tries the connection and shows what answered or why nothing did. The dialog only chooses;
// whoever opened it tries and applies (see CStationSwitch).
class CStationDlg : public QDialog {
    Q_OBJECT
public:
    // The controls, numbered for scripted runs.
    static constexpr int FamilyControlId = 1201;
    static constexpr int PortControlId = 1202;
    static const char* const Title;
    static const char* const TryText;
    static const char* const TryingText;

    using Answer = std::function<void(const StationProbe::Result&)>;
    // Tries a choice; the answer comes later on the window thread (or never, once the dialog
    // has gone).
    using Trier = std::function<void(const StationChoice&, Answer)>;

    CStationDlg(const StationChoice& current, const std::vector<std::string>& ports, Trier trier,
                QWidget* parent = nullptr);

    // What the fields hold now.
    StationChoice Chosen() const;
    // The last answer shown, empty before the first try.
    QString AnswerText() const;
    // Presses the try button.
    void OnTry();

private:
    void ShowAnswer(const StationProbe::Result& result);

    Trier trier_;
    QComboBox* family_;
    QComboBox* port_;
    QPushButton* try_;
    QLabel* answer_;
    // Each try has a number; only the newest one's answer is shown.
    int tries_ = 0;
};
