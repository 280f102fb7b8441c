// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <thread>

#include "decoderprogrammer.h"
#include "escapeonlyinput.h"
#include "readdisplayrelay.h"

class CommandStationLink;
class MessageSink;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The modal dialog in which the operator writes and reads one CV of the decoder on the
// programming track. A read runs on a thread of its own, so the dialog keeps painting the
// candidates and the progress while it takes no input but Escape; the exchange on the link is
// the same as from the user-interface thread.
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

    CProgrammingDlg(CommandStationLink& link, MessageSink& messages, QWidget* parent = nullptr);
    ~CProgrammingDlg() override;

    // Exchanged with the fields 1031 and 1032.
    uint32_t CvNumber = 1;
    uint32_t CvValue = 0;

    // The programming mode of the selected item of the mode list; 0 when none is selected.
    int ProgrammingMode() const;
    bool Reading() const { return reader_.joinable(); }
    // The control with the given id, by its object name "control<id>".
    QWidget* Control(int id) const;

    // "Schließen" and Enter: closes only when both fields hold numbers.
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
    void FinishRead(int mode, int value, const std::string& onePattern,
                    const std::string& zeroPattern);
    void StopReader();
    bool TakeFields();
    void EnableButtons(bool enabled);

    MessageSink& messages_;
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

    std::unique_ptr<ReadDisplayRelay> display_;
    std::thread reader_;
};
