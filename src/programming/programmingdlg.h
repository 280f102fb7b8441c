// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "cvfieldcheck.h"
#include "decoderprogrammer.h"
#include "escapeonlyinput.h"
#include "programmingchoice.h"
#include "readdisplayrelay.h"

class CommandStationLink;
class MessageSink;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The modal dialog in which the operator writes and reads one CV of the decoder on the
// programming track. A read runs on a thread of its own, so the dialog keeps painting the
// candidates and the progress while it takes no input but Escape; the exchange on the link is
// the same as from the user-interface thread. Below the buttons a line says how the last write
// or read ended, or which field the mode cannot take. The dialog opens with what it was last
// set to and leaves its mode, CV number and value there when it closes.
class CProgrammingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int CloseId = 1;
    static constexpr int ModeListId = 1030;
    static constexpr int CvNumberId = 1031;
    static constexpr int CvValueId = 1032;
    static constexpr int SendId = 1033;
    static constexpr int ReadId = 1034;
    static constexpr int ZeroPatternId = 1035;
    static constexpr int OnePatternId = 1036;
    static constexpr int ProgressId = 1040;
    static constexpr int StatusId = 1041;

    CProgrammingDlg(CommandStationLink& link, MessageSink& messages, ProgrammingChoice& choice,
                    QWidget* parent = nullptr);
    ~CProgrammingDlg() override;

    // Exchanged with the fields 1031 and 1032. The value field may be empty, as a failed read
    // leaves it: then there is no value, and "Senden" refuses to write.
    uint32_t CvNumber = 1;
    std::optional<uint32_t> CvValue = 0;

    // The programming mode of the selected item of the mode list; 0 when none is selected.
    int ProgrammingMode() const;
    bool Reading() const { return reader_.joinable(); }
    // The control with the given id, by its object name "control<id>".
    QWidget* Control(int id) const;

    // The line that says how the last write or read ended.
    QString StatusText() const;

    // "Schließen" and Enter: closes only when both fields hold numbers (or the value none).
    void accept() override;
    // Every way of closing waits for a running read, so nothing is sent once it has closed.
    void done(int result) override;

signals:
    void ReadEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void OnModeChanged();
    void OnSend();
    void OnRead();
    void FinishRead(int mode, ReadOutcome outcome, std::optional<int> value,
                    const std::string& onePattern, const std::string& zeroPattern);
    void StopReader();
    bool TakeFields();
    bool TakeValueField();
    // Shows why nothing was sent and puts the focus on the field to mend.
    void Refuse(const FieldRefusal& refusal);
    void EnableButtons(bool enabled);

    MessageSink& messages_;
    ProgrammingChoice& choice_;
    EscapeOnlyInput escape_;
    CDecoderProgrammer programmer_;

    QComboBox* modeList_ = nullptr;
    QLineEdit* cvNumberField_ = nullptr;
    QLineEdit* cvValueField_ = nullptr;
    QLineEdit* onePatternField_ = nullptr;
    QLineEdit* zeroPatternField_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* status_ = nullptr;

    std::unique_ptr<ReadDisplayRelay> display_;
    std::thread reader_;
};
