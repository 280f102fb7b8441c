// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <optional>
#include <future>
#include <memory>
#include <string>

#include "cvfieldcheck.h"
#include "dccexprogrammingsetup.h"
#include "decoderprogrammer.h"
#include "escapeonlyinput.h"
#include "programmingchoice.h"
#include "readdisplayrelay.h"

class CommandStationLink;
class DccExProgrammingPage;
class LinkSender;
class MessageSink;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The modal dialog in which the operator writes and reads one CV of the decoder on the
// programming track. Reads and writes run on the line's owner, so the dialog keeps painting the
// candidates and the progress while a read takes no input but Escape (and Pause, the stop all,
// which ends a read after the packet on the wire: the dialog then says so and shows no
// value). Below the buttons a line says how the last write
// or read ended, or which field the mode cannot take. The dialog opens with what it was last
// set to and leaves its mode, CV number and value there when it closes.
class CProgrammingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int CloseId = 1;
    // "Abbrechen", shown while a read runs.
    static constexpr int CancelId = 2;
    static constexpr int ModeListId = 1030;
    static constexpr int CvNumberId = 1031;
    static constexpr int CvValueId = 1032;
    static constexpr int SendId = 1033;
    static constexpr int ReadId = 1034;
    static constexpr int ZeroPatternId = 1035;
    static constexpr int OnePatternId = 1036;
    static constexpr int ProgressId = 1040;
    static constexpr int StatusId = 1041;
    // The line under the mode list that says what the mode is for.
    static constexpr int ModePurposeId = 1042;

    // What the dialog says when a stop all ended the read or the write.
    static constexpr const char* StoppedText = "Abgebrochen: alle Loks angehalten";

    // Without a sender the dialog runs its exchanges on an owner of its own, on a thread of
    // its own, over the link. With a DCC-EX family in dccEx (and the sender that speaks it),
    // the dialog programs through that station: the first family's modes give way to the
    // station's own operations (see DccExProgrammingPage).
    CProgrammingDlg(CommandStationLink& link, MessageSink& messages, ProgrammingChoice& choice,
                    QWidget* parent = nullptr, LinkSender* sender = nullptr,
                    const DccExProgrammingSetup& dccEx = {});
    ~CProgrammingDlg() override;

    // Exchanged with the fields 1031 and 1032. The value field may be empty, as a failed read
    // leaves it: then there is no value, and "Senden" refuses to write.
    // The value field starts empty: a "Senden" writes only what the operator typed or read.
    uint32_t CvNumber = 1;
    std::optional<uint32_t> CvValue;

    // The programming mode of the selected item of the mode list; 0 when none is selected.
    int ProgrammingMode() const;
    bool Reading() const { return reading_; }
    // The DCC-EX station's page; null on the first family.
    DccExProgrammingPage* DccExPage() const { return dccExPage_; }
    // Tells the operator whether the station can be reached, as the link watch finds it.
    void ShowConnection(bool connected);
    // The control with the given id, by its object name "control<id>".
    QWidget* Control(int id) const;

    // The line that says how the last write or read ended.
    QString StatusText() const;

    // "Schließen" and Enter: closes only when both fields hold numbers (or the value none).
    void accept() override;
    // Every way of closing waits for a running read, so nothing is sent once it has closed.
    void done(int result) override;
    // Escape: ends a DCC-EX operation that runs instead of closing.
    void reject() override;

signals:
    void ReadEnded();
    // A write handed to the line's owner has been sent and answered (or not).
    void WriteEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    // Hides the first family's controls and puts the DCC-EX station's in their place.
    void UseDccEx(const DccExProgrammingSetup& setup);
    bool DccExRunning() const;
    // Shows or hides the CV number with its label, and the mode's line.
    void ShowMode();
    // The patterns, a value that came from a read and the last line belong to the mode and CV
    // they were read with: they go when either changes.
    void ForgetResults();
    void OnSend();
    void OnRead();
    void FinishRead(int mode, ReadOutcome outcome, std::optional<int> value,
                    const std::string& onePattern, const std::string& zeroPattern, bool stopped);
    void StopReader();
    bool TakeFields();
    bool TakeValueField();
    // Shows why nothing was sent and puts the focus on the field to mend.
    void Refuse(const FieldRefusal& refusal);
    void EnableButtons(bool enabled);

    MessageSink& messages_;
    ProgrammingChoice& choice_;
    std::unique_ptr<LinkSender> ownSender_;
    LinkSender* sender_ = nullptr;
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
    QPushButton* cancelButton_ = nullptr;
    QLabel* modePurpose_ = nullptr;
    QLabel* cvNumberLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* status_ = nullptr;

    std::unique_ptr<ReadDisplayRelay> display_;
    DccExProgrammingPage* dccExPage_ = nullptr;
    bool reading_ = false;
    // The value field holds what the last read found, not what the operator typed.
    bool valueRead_ = false;
    // Since "Abbrechen" gave its place back to "Schließen".
    QElapsedTimer cancelShown_;
    // As the link watch last told; the status line falls back to it.
    bool connected_ = true;
    // Ready once the read's exchange has ended on the line's owner.
    std::shared_future<void> readEnded_;
};
