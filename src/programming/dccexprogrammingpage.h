// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "dccexprogrammer.h"
#include "dccexprogrammingsetup.h"

class LinkSender;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The programming dialog's controls for a DCC-EX station, which chooses the programming
// method itself: CV, bit and address, each read or written on the programming track, and CV
// or bit written on the main to a loco a panel drives. One operation at a time; the dialog
// shows how it ended (Status) and takes "Abbrechen" and Escape while it runs (Busy).
class DccExProgrammingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int MethodLineId = 1050;
    static constexpr int ProgrammingTrackId = 1051;
    static constexpr int MainTrackId = 1052;
    static constexpr int LocoListId = 1053;
    static constexpr int CvNumberId = 1054;
    static constexpr int BitId = 1055;
    static constexpr int ValueId = 1056;
    static constexpr int ReadCvId = 1057;
    static constexpr int WriteCvId = 1058;
    static constexpr int ReadBitId = 1059;
    static constexpr int WriteBitId = 1060;
    static constexpr int AddressId = 1061;
    static constexpr int ReadAddressId = 1062;
    static constexpr int WriteAddressId = 1063;
    static constexpr int MainWarningId = 1064;
    static constexpr int BusyId = 1065;

    static constexpr const char* MethodText =
        "Die Zentrale wählt die Programmierart auf ihrem Programmiergleis selbst.";
    static constexpr const char* MainWarningText =
        "Auf dem Hauptgleis wird nur geschrieben: der Wert lässt sich nicht zurücklesen.";

    // The page fills the dialog's upper part, above its status line; base is the dialog's
    // base units.
    DccExProgrammingPage(QWidget& dialog, QSize base, LinkSender& sender,
                         const DccExProgrammingSetup& setup);

    bool Running() const { return programmer_.Running(); }
    // Ends the running operation; the station finishes it on its own.
    void Stop() { programmer_.Stop(); }
    DccExProgrammer& Programmer() { return programmer_; }

signals:
    void Busy(bool busy);
    void Status(const QString& text);

private:
    void CreateControls(QSize base);
    void ShowTrack();
    void Run(const DccExProgrammingRequest& request);
    void RunOnMain(bool bit);
    // The number in the field when it lies in first..last; else the status line names the
    // field and what it takes, and the field gets the focus.
    std::optional<int> Take(QLineEdit* field, const char* label, int first, int last);
    void Finish(const QString& text, QLineEdit* shown, std::optional<int> value);
    void Begin();

    DccExProgrammingSetup setup_;
    DccExProgrammer programmer_;

    QRadioButton* programmingTrack_ = nullptr;
    QRadioButton* mainTrack_ = nullptr;
    QComboBox* locoList_ = nullptr;
    QLineEdit* cvNumber_ = nullptr;
    QLineEdit* bit_ = nullptr;
    QLineEdit* value_ = nullptr;
    QLineEdit* address_ = nullptr;
    QPushButton* readCv_ = nullptr;
    QPushButton* writeCv_ = nullptr;
    QPushButton* readBit_ = nullptr;
    QPushButton* writeBit_ = nullptr;
    QPushButton* readAddress_ = nullptr;
    QPushButton* writeAddress_ = nullptr;
    QLabel* mainWarning_ = nullptr;
    QProgressBar* busy_ = nullptr;
};
