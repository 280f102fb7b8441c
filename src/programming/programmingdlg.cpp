// SPDX-License-Identifier: GPL-3.0-or-later
#include "programmingdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <iterator>
#include <memory>

#include "commandstationlink.h"
#include "dccexprogrammingpage.h"
#include "dialogunits.h"
#include "linksender.h"
#include "programmingmodes.h"
#include "steadytickclock.h"
#include "unsignedfieldexchange.h"

namespace {
const char* const Caption = "LOK Programmierung";

// The dialog and its controls in dialog units of its font.
const QRect DialogArea(0, 0, 160, 238);
const QRect ModeLabelArea(59, 9, 40, 8);
const QRect ModeListArea(7, 20, 143, 12);
// One line on what the chosen mode is for.
const QRect ModePurposeArea(7, 35, 146, 9);
const QRect FieldsFrameArea(7, 50, 146, 106);
const QRect CvNumberLabelArea(47, 59, 65, 8);
const QRect CvNumberArea(60, 69, 40, 14);
const QRect CvValueLabelArea(46, 90, 66, 8);
const QRect CvValueArea(59, 101, 40, 14);
const QRect OnePatternArea(59, 117, 40, 14);
const QRect ZeroPatternArea(59, 134, 40, 14);
const QRect ReadArea(7, 162, 70, 12);
const QRect SendArea(83, 162, 70, 12);
const QRect ProgressArea(7, 179, 146, 11);
// Two lines for how the last write or read ended.
const QRect StatusArea(7, 193, 146, 19);
// "Abbrechen" takes the place of "Schließen" while a read runs.
const QRect CloseArea(44, 216, 70, 16);
// A DCC-EX station's page is wider (its track choice reads whole side by side), and its
// outcomes say more (what the station does meanwhile): four lines, the foot lower by two.
constexpr int DccExMoreWidth = 20;
constexpr int DccExStatusMoreHeight = 17;

const auto& ModeItems = ProgrammingModeItems;

const char* const UnknownPattern = CDecoderProgrammer::UnknownPattern;

QString ControlName(int id) { return QString("control%1").arg(id); }
}  // namespace

CProgrammingDlg::CProgrammingDlg(CommandStationLink& link, MessageSink& messages,
                                 ProgrammingChoice& choice, QWidget* parent, LinkSender* sender,
                                 const DccExProgrammingSetup& dccEx)
    : QDialog(parent),
      messages_(messages),
      choice_(choice),
      sender_(sender),
      programmer_(link, escape_) {
    if (sender_ == nullptr) {
        static SteadyTickClock clock;
        ownSender_ = std::make_unique<LinkSender>(link, clock);
        ownSender_->Start();
        sender_ = ownSender_.get();
    }
    setWindowTitle(QString::fromUtf8(Caption));
    setObjectName("ProgrammingDialog");
    CreateControls();
    display_ = std::make_unique<ReadDisplayRelay>(*this, *cvValueField_, *progressBar_);

    // Filled without the changes counting as the operator's.
    const QSignalBlocker quietList(modeList_);
    const QSignalBlocker quietNumber(cvNumberField_);
    const QSignalBlocker quietValue(cvValueField_);
    CvNumber = choice_.CvNumber;
    CvValue = choice_.CvValue;
    valueRead_ = CvValue.has_value() && choice_.CvValueRead;
    FillUnsignedField(*cvNumberField_, CvNumber);
    if (CvValue) {
        FillUnsignedField(*cvValueField_, *CvValue);
    } else {
        cvValueField_->clear();
    }
    int index = 0;
    for (std::size_t i = 0; i < std::size(ModeItems); ++i) {
        if (ModeItems[i].mode == choice_.Mode) index = static_cast<int>(i);
    }
    modeList_->setCurrentIndex(index);
    ShowMode();
    // Only the line's owner that speaks DCC-EX hears the station's results.
    if (dccEx.family != nullptr && sender != nullptr) UseDccEx(dccEx);
}

void CProgrammingDlg::UseDccEx(const DccExProgrammingSetup& setup) {
    const QWidget* kept[] = {status_, closeButton_, cancelButton_};
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (std::find(std::begin(kept), std::end(kept), child) == std::end(kept)) child->hide();
    }
    const QSize base = DialogBaseUnits(font());
    status_->setGeometry(DialogUnitsToPixels(
        StatusArea.adjusted(0, 0, DccExMoreWidth, DccExStatusMoreHeight), base));
    for (QPushButton* button : {closeButton_, cancelButton_}) {
        button->setGeometry(DialogUnitsToPixels(
            CloseArea.translated(DccExMoreWidth / 2, DccExStatusMoreHeight), base));
    }
    setFixedSize(
        DialogUnitsToPixels(DialogArea.adjusted(0, 0, DccExMoreWidth, DccExStatusMoreHeight), base)
            .size());
    dccExPage_ = new DccExProgrammingPage(*this, base, *sender_, setup);
    connect(dccExPage_, &DccExProgrammingPage::Status, status_, &QLabel::setText);
    connect(dccExPage_, &DccExProgrammingPage::Busy, this, [this](bool busy) {
        // As during a read: nothing but Escape, Pause and "Abbrechen" while the station works.
        if (busy) {
            escape_.Arm();
        } else {
            escape_.Disarm();
        }
        EnableButtons(!busy);
    });
    // Queued: the page ends the operation outside the event that asked for it.
    escape_.OnPressed = [this] {
        QMetaObject::invokeMethod(dccExPage_, &DccExProgrammingPage::Stop, Qt::QueuedConnection);
    };
    connect(cancelButton_, &QPushButton::clicked, dccExPage_, &DccExProgrammingPage::Stop);
    dccExPage_->show();
}

bool CProgrammingDlg::DccExRunning() const {
    return dccExPage_ != nullptr && dccExPage_->Running();
}

CProgrammingDlg::~CProgrammingDlg() {
    StopReader();
    // A write handed over last may still wait on the line's owner: it uses this dialog's
    // programmer, so the dialog goes only after it.
    sender_->RunAndWait([](CommandStationLink&) {});
}

void CProgrammingDlg::CreateControls() {
    QFont dialogFont;
    dialogFont.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial"});
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    const QSize base = DialogBaseUnits(font());
    const auto place = [this, base](QWidget* control, const QRect& area, int id) {
        control->setGeometry(DialogUnitsToPixels(area, base));
        if (id != 0) control->setObjectName(ControlName(id));
    };
    setFixedSize(DialogUnitsToPixels(DialogArea, base).size());

    // Made in the order of the template, which is also the order of the Tab key.
    auto* modeLabel = new QLabel("Protokolltyp:", this);
    modeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(modeLabel, ModeLabelArea, 0);

    modeList_ = new QComboBox(this);
    for (const ProgrammingModeItem& item : ModeItems) modeList_->addItem(item.name);
    place(modeList_, ModeListArea, ModeListId);

    modePurpose_ = new QLabel(this);
    modePurpose_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(modePurpose_, ModePurposeArea, ModePurposeId);

    auto* frame = new QGroupBox(this);
    place(frame, FieldsFrameArea, 0);

    cvNumberLabel_ = new QLabel("CV Register Nr:", this);
    cvNumberLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(cvNumberLabel_, CvNumberLabelArea, 0);
    cvNumberField_ = new QLineEdit(this);
    cvNumberField_->setAlignment(Qt::AlignHCenter);
    place(cvNumberField_, CvNumberArea, CvNumberId);

    auto* valueLabel = new QLabel("CV Inhalt:", this);
    valueLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(valueLabel, CvValueLabelArea, 0);
    cvValueField_ = new QLineEdit(this);
    cvValueField_->setAlignment(Qt::AlignRight);
    place(cvValueField_, CvValueArea, CvValueId);

    onePatternField_ = new QLineEdit(this);
    onePatternField_->setAlignment(Qt::AlignHCenter);
    onePatternField_->setEnabled(false);
    place(onePatternField_, OnePatternArea, OnePatternId);
    zeroPatternField_ = new QLineEdit(this);
    zeroPatternField_->setAlignment(Qt::AlignHCenter);
    zeroPatternField_->setEnabled(false);
    place(zeroPatternField_, ZeroPatternArea, ZeroPatternId);

    readButton_ = new QPushButton("Auslesen", this);
    place(readButton_, ReadArea, ReadId);
    sendButton_ = new QPushButton("Senden", this);
    place(sendButton_, SendArea, SendId);

    progressBar_ = new QProgressBar(this);
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    place(progressBar_, ProgressArea, ProgressId);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(status_, StatusArea, StatusId);

    closeButton_ = new QPushButton(QString::fromUtf8("Schließen"), this);
    closeButton_->setDefault(true);
    place(closeButton_, CloseArea, CloseId);
    cancelButton_ = new QPushButton("Abbrechen", this);
    cancelButton_->setAutoDefault(false);
    cancelButton_->hide();
    place(cancelButton_, CloseArea, CancelId);
    escape_.LetThrough(cancelButton_);

    connect(modeList_, &QComboBox::currentIndexChanged, this, [this] {
        ShowMode();
        ForgetResults();
    });
    // A pattern, a value read or a line about another CV would read as this one's.
    connect(cvNumberField_, &QLineEdit::textChanged, this, [this] { ForgetResults(); });
    // A value typed is the operator's: it stays when the CV changes. (The read's own changes
    // are followed by its verdict in FinishRead.)
    connect(cvValueField_, &QLineEdit::textChanged, this, [this] { valueRead_ = false; });
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        // What Escape does: the read ends before its next packet.
        escape_.Press();
        cancelButton_->setEnabled(false);
    });
    connect(sendButton_, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(readButton_, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        // "Schließen" comes back where "Abbrechen" was: the second click of a double click
        // meant for "Abbrechen" does not close the dialog.
        const int doubleClick = QApplication::doubleClickInterval();
        if (cancelShown_.isValid() && cancelShown_.elapsed() < doubleClick) return;
        accept();
    });
}

QWidget* CProgrammingDlg::Control(int id) const { return findChild<QWidget*>(ControlName(id)); }

QString CProgrammingDlg::StatusText() const { return status_->text(); }

int CProgrammingDlg::ProgrammingMode() const {
    const int index = modeList_->currentIndex();
    if (index < 0 || index >= static_cast<int>(std::size(ModeItems))) return 0;
    return ModeItems[index].mode;
}

void CProgrammingDlg::ShowMode() {
    // A label without its field would ask for a number nobody can enter.
    const bool numbered = !IgnoresCvNumber(ProgrammingMode());
    cvNumberField_->setVisible(numbered);
    cvNumberLabel_->setVisible(numbered);
    const int index = modeList_->currentIndex();
    modePurpose_->setText(index >= 0 && index < static_cast<int>(std::size(ModeItems))
                              ? QString::fromUtf8(ModeItems[index].purpose)
                              : QString());
}

void CProgrammingDlg::ForgetResults() {
    if (Reading()) return;
    onePatternField_->clear();
    zeroPatternField_->clear();
    if (valueRead_) {
        const QSignalBlocker quiet(cvValueField_);
        cvValueField_->clear();
        CvValue.reset();
        valueRead_ = false;
    }
    ShowConnection(connected_);
}

bool CProgrammingDlg::TakeFields() {
    // The exchange stops at the first field it rejects.
    return TakeUnsignedField(*cvNumberField_, CvNumber, messages_) && TakeValueField();
}

bool CProgrammingDlg::TakeValueField() {
    // An empty field is no value, as a failed read leaves it; only a write needs one.
    if (cvValueField_->text().trimmed().isEmpty()) {
        CvValue.reset();
        return true;
    }
    uint32_t value = CvValue.value_or(0);
    if (!TakeUnsignedField(*cvValueField_, value, messages_)) return false;
    CvValue = value;
    return true;
}

void CProgrammingDlg::Refuse(const FieldRefusal& refusal) {
    status_->setText(QString::fromStdString(refusal.message));
    QLineEdit* field =
        refusal.field == FieldRefusal::Field::CvNumber ? cvNumberField_ : cvValueField_;
    field->setFocus();
    field->selectAll();
}

void CProgrammingDlg::OnSend() {
    if (Reading() || !TakeFields()) return;
    const int mode = ProgrammingMode();
    std::optional<int64_t> value;
    if (CvValue) value = *CvValue;
    if (const auto refusal = CheckWriteFields(mode, CvNumber, value)) {
        Refuse(*refusal);
        return;
    }
    status_->clear();
    // The write runs on the line's owner; the dialog does not wait for it.
    const int cv = static_cast<int>(CvNumber);
    const int written = static_cast<int>(*CvValue);
    sender_->Run([this, mode, cv, written](CommandStationLink& link) {
        const WriteOutcome outcome = programmer_.WriteCv(mode, cv, written);
        const bool stopped = link.Interrupted;
        QMetaObject::invokeMethod(
            this,
            [this, outcome, stopped] {
                status_->setText(stopped ? QString::fromUtf8(StoppedText)
                                         : QString::fromStdString(WriteOutcomeText(outcome)));
                emit WriteEnded();
            },
            Qt::QueuedConnection);
    });
}

void CProgrammingDlg::ShowConnection(bool connected) {
    connected_ = connected;
    status_->setText(connected ? QString() : QString::fromUtf8(CommandStationLink::DeviceGoneText));
}

void CProgrammingDlg::OnRead() {
    if (Reading() || !TakeFields()) return;
    const int mode = ProgrammingMode();
    if (const auto refusal = CheckReadFields(mode, CvNumber)) {
        Refuse(*refusal);
        return;
    }
    EnableButtons(false);
    onePatternField_->clear();
    zeroPatternField_->clear();
    status_->clear();

    const int cv = static_cast<int>(CvNumber);
    escape_.Arm();
    reading_ = true;
    auto ended = std::make_shared<std::promise<void>>();
    readEnded_ = ended->get_future().share();
    sender_->Run([this, mode, cv, ended](CommandStationLink& link) {
        std::optional<int> value;
        std::string ones;
        std::string zeros;
        const ReadOutcome outcome =
            programmer_.ReadCv(mode, cv, value, ones, zeros, display_.get(), display_.get());
        // A stop all cut the read short: what it found is no value.
        const bool stopped = link.Interrupted;
        // Queued behind the read's last display change.
        QMetaObject::invokeMethod(
            this,
            [this, mode, outcome, value, ones, zeros, stopped] {
                FinishRead(mode, outcome, value, ones, zeros, stopped);
            },
            Qt::QueuedConnection);
        ended->set_value();
    });
}

void CProgrammingDlg::FinishRead(int mode, ReadOutcome outcome, std::optional<int> value,
                                 const std::string& onePattern, const std::string& zeroPattern,
                                 bool stopped) {
    if (!Reading()) return;  // the dialog closed meanwhile
    readEnded_.wait();
    reading_ = false;
    escape_.Disarm();
    // A failed read shows no number at all, so nothing half read can be written back; the
    // line below says why.
    const bool read = !stopped && outcome == ReadOutcome::Read && value.has_value();
    if (!IsScanMode(mode)) {
        onePatternField_->setText(read ? QString::fromStdString(onePattern) : UnknownPattern);
        zeroPatternField_->setText(read ? QString::fromStdString(zeroPattern) : UnknownPattern);
    }
    if (read) {
        cvValueField_->setText(QString::number(*value));
        CvValue = static_cast<uint32_t>(*value);
    } else {
        cvValueField_->clear();
        CvValue.reset();
    }
    valueRead_ = read;
    status_->setText(stopped ? QString::fromUtf8(StoppedText)
                             : QString::fromStdString(ReadOutcomeText(outcome)));
    EnableButtons(true);
    emit ReadEnded();
}

void CProgrammingDlg::StopReader() {
    if (!Reading()) return;
    // A scan ends before its next candidate; a direct read runs to its end.
    escape_.Press();
    // A sender that has stopped drops the read; its promise then breaks and the wait ends.
    readEnded_.wait();
    reading_ = false;
    escape_.Disarm();
    EnableButtons(true);
}

void CProgrammingDlg::EnableButtons(bool enabled) {
    closeButton_->setEnabled(enabled);
    sendButton_->setEnabled(enabled);
    readButton_->setEnabled(enabled);
    // While a read runs, "Abbrechen" stands where "Schließen" stood.
    if (enabled && cancelButton_->isVisible()) cancelShown_.start();
    closeButton_->setVisible(enabled);
    cancelButton_->setEnabled(!enabled);
    cancelButton_->setVisible(!enabled);
}

void CProgrammingDlg::accept() {
    if (dccExPage_ != nullptr) {
        if (!DccExRunning()) QDialog::accept();
        return;
    }
    if (Reading() || !TakeFields()) return;
    QDialog::accept();
}

void CProgrammingDlg::reject() {
    if (DccExRunning()) {
        dccExPage_->Stop();
        return;
    }
    QDialog::reject();
}

void CProgrammingDlg::done(int result) {
    StopReader();
    // The station finishes on its own; its late result is dropped.
    if (DccExRunning()) dccExPage_->Stop();
    // Escape leaves the fields untaken, so the next opening shows what was last exchanged.
    choice_.Mode = ProgrammingMode();
    choice_.CvNumber = CvNumber;
    choice_.CvValue = CvValue;
    choice_.CvValueRead = valueRead_;
    QDialog::done(result);
}

void CProgrammingDlg::closeEvent(QCloseEvent* event) {
    // The close box is input too: it waits until the read has ended.
    if (Reading() || DccExRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
