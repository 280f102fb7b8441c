// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammingpage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "dialogunits.h"

namespace {
using Request = DccExProgrammingRequest;

// The page and its controls in dialog units of the dialog's font; the dialog's status line and
// its "Schließen" follow below.
const QRect PageArea(0, 0, 180, 190);
const QRect MethodLineArea(7, 6, 166, 18);
const QRect ProgrammingTrackArea(7, 28, 78, 10);
const QRect MainTrackArea(88, 28, 85, 10);
const QRect LocoLabelArea(7, 43, 22, 8);
const QRect LocoListArea(30, 41, 143, 12);
const QRect CvNumberLabelArea(7, 60, 32, 8);
const QRect CvNumberArea(40, 58, 36, 12);
const QRect BitLabelArea(88, 60, 20, 8);
const QRect BitArea(110, 58, 20, 12);
const QRect ValueLabelArea(7, 75, 32, 8);
const QRect ValueArea(40, 73, 36, 12);
const QRect ReadCvArea(7, 90, 80, 12);
const QRect WriteCvArea(93, 90, 80, 12);
const QRect ReadBitArea(7, 105, 80, 12);
const QRect WriteBitArea(93, 105, 80, 12);
const QRect AddressLabelArea(7, 125, 32, 8);
const QRect AddressArea(40, 123, 36, 12);
const QRect ReadAddressArea(7, 139, 80, 12);
const QRect WriteAddressArea(93, 139, 80, 12);
const QRect MainWarningArea(7, 155, 166, 18);
const QRect BusyArea(7, 176, 166, 8);

QString ControlName(int id) { return QString("control%1").arg(id); }

QString LocoText(const DccExProgrammingSetup::Loco& loco) {
    const QString name = QString::fromStdString(loco.name);
    return name.isEmpty() ? QString("Lok %1").arg(loco.address)
                          : QString("%1 (%2)").arg(name).arg(loco.address);
}
}  // namespace

DccExProgrammingPage::DccExProgrammingPage(QWidget& dialog, QSize base, LinkSender& sender,
                                           const DccExProgrammingSetup& setup)
    : QWidget(&dialog),
      setup_(setup),
      programmer_(sender, *setup.family, [this](std::function<void()> call) {
          // Results come on the line's thread; the page shows them on its own.
          QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      }) {
    setObjectName("DccExProgrammingPage");
    CreateControls(base);
    ShowTrack();
}

void DccExProgrammingPage::CreateControls(QSize base) {
    setGeometry(DialogUnitsToPixels(PageArea, base));
    const auto place = [base](QWidget* control, const QRect& area, int id) {
        control->setGeometry(DialogUnitsToPixels(area, base));
        if (id != 0) control->setObjectName(ControlName(id));
    };
    const auto label = [this, &place](const char* text, const QRect& area) {
        auto* shown = new QLabel(QString::fromUtf8(text), this);
        place(shown, area, 0);
    };
    auto* method = new QLabel(QString::fromUtf8(MethodText), this);
    method->setWordWrap(true);
    method->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(method, MethodLineArea, MethodLineId);

    programmingTrack_ = new QRadioButton("Programmiergleis", this);
    programmingTrack_->setChecked(true);
    place(programmingTrack_, ProgrammingTrackArea, ProgrammingTrackId);
    mainTrack_ = new QRadioButton("Auf dem Hauptgleis", this);
    place(mainTrack_, MainTrackArea, MainTrackId);
    label("Lok:", LocoLabelArea);
    locoList_ = new QComboBox(this);
    for (const DccExProgrammingSetup::Loco& loco : setup_.locos) {
        locoList_->addItem(LocoText(loco), loco.address);
    }
    place(locoList_, LocoListArea, LocoListId);
    // Only a loco that a panel drives can be reached on the main.
    mainTrack_->setEnabled(!setup_.locos.empty());
    if (setup_.locos.empty()) mainTrack_->setToolTip("Keine Lok auf einem Regler");

    label("CV Nr:", CvNumberLabelArea);
    cvNumber_ = new QLineEdit("1", this);
    cvNumber_->setAlignment(Qt::AlignRight);
    place(cvNumber_, CvNumberArea, CvNumberId);
    label("Bit:", BitLabelArea);
    bit_ = new QLineEdit("0", this);
    bit_->setAlignment(Qt::AlignRight);
    place(bit_, BitArea, BitId);
    label("Wert:", ValueLabelArea);
    value_ = new QLineEdit(this);
    value_->setAlignment(Qt::AlignRight);
    place(value_, ValueArea, ValueId);

    readCv_ = new QPushButton("CV lesen", this);
    place(readCv_, ReadCvArea, ReadCvId);
    writeCv_ = new QPushButton("CV schreiben", this);
    place(writeCv_, WriteCvArea, WriteCvId);
    readBit_ = new QPushButton("Bit lesen", this);
    place(readBit_, ReadBitArea, ReadBitId);
    writeBit_ = new QPushButton("Bit schreiben", this);
    place(writeBit_, WriteBitArea, WriteBitId);

    label("Adresse:", AddressLabelArea);
    address_ = new QLineEdit(this);
    address_->setAlignment(Qt::AlignRight);
    place(address_, AddressArea, AddressId);
    readAddress_ = new QPushButton("Adresse lesen", this);
    place(readAddress_, ReadAddressArea, ReadAddressId);
    writeAddress_ = new QPushButton("Adresse schreiben", this);
    place(writeAddress_, WriteAddressArea, WriteAddressId);

    mainWarning_ = new QLabel(QString::fromUtf8(MainWarningText), this);
    mainWarning_->setWordWrap(true);
    mainWarning_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(mainWarning_, MainWarningArea, MainWarningId);

    busy_ = new QProgressBar(this);
    busy_->setTextVisible(false);
    busy_->setRange(0, 1);
    busy_->setValue(0);
    place(busy_, BusyArea, BusyId);

    for (QPushButton* button :
         {readCv_, writeCv_, readBit_, writeBit_, readAddress_, writeAddress_}) {
        button->setAutoDefault(false);
    }
    connect(mainTrack_, &QRadioButton::toggled, this, [this] { ShowTrack(); });
    connect(readCv_, &QPushButton::clicked, this, [this] {
        if (const auto cv = Take(cvNumber_, "CV Nr", Request::FirstCv, Request::LastCv)) {
            Run(Request::ReadCv(*cv));
        }
    });
    connect(writeCv_, &QPushButton::clicked, this, [this] {
        if (mainTrack_->isChecked()) {
            RunOnMain(false);
            return;
        }
        const auto cv = Take(cvNumber_, "CV Nr", Request::FirstCv, Request::LastCv);
        const auto value = cv ? Take(value_, "Wert", 0, Request::LastValue) : std::nullopt;
        if (value) Run(Request::WriteCv(*cv, *value));
    });
    connect(readBit_, &QPushButton::clicked, this, [this] {
        const auto cv = Take(cvNumber_, "CV Nr", Request::FirstCv, Request::LastCv);
        const auto bit = cv ? Take(bit_, "Bit", 0, Request::LastBit) : std::nullopt;
        if (bit) Run(Request::ReadBit(*cv, *bit));
    });
    connect(writeBit_, &QPushButton::clicked, this, [this] {
        if (mainTrack_->isChecked()) {
            RunOnMain(true);
            return;
        }
        const auto cv = Take(cvNumber_, "CV Nr", Request::FirstCv, Request::LastCv);
        const auto bit = cv ? Take(bit_, "Bit", 0, Request::LastBit) : std::nullopt;
        const auto value = bit ? Take(value_, "Wert", 0, 1) : std::nullopt;
        if (value) Run(Request::WriteBit(*cv, *bit, *value));
    });
    connect(readAddress_, &QPushButton::clicked, this, [this] { Run(Request::ReadAddress()); });
    connect(writeAddress_, &QPushButton::clicked, this, [this] {
        if (const auto address =
                Take(address_, "Adresse", Request::FirstAddress, Request::LastAddress)) {
            Run(Request::WriteAddress(*address));
        }
    });
}

void DccExProgrammingPage::ShowTrack() {
    // On the main only writes reach the decoder, and only its CVs: nothing can be read back,
    // and the address is the loco's own there.
    const bool onMain = mainTrack_->isChecked();
    locoList_->setEnabled(onMain);
    readCv_->setEnabled(!onMain);
    readBit_->setEnabled(!onMain);
    address_->setEnabled(!onMain);
    readAddress_->setEnabled(!onMain);
    writeAddress_->setEnabled(!onMain);
    mainWarning_->setVisible(onMain);
}

std::optional<int> DccExProgrammingPage::Take(QLineEdit* field, const char* label, int first,
                                              int last) {
    bool number = false;
    const uint taken = field->text().trimmed().toUInt(&number, 10);
    if (number && taken >= static_cast<uint>(first) && taken <= static_cast<uint>(last)) {
        return static_cast<int>(taken);
    }
    emit Status(QString::fromUtf8("Bitte für „%1“ eine Zahl von %2 bis %3 eingeben.")
                    .arg(QString::fromUtf8(label))
                    .arg(first)
                    .arg(last));
    field->setFocus();
    field->selectAll();
    return std::nullopt;
}

void DccExProgrammingPage::Begin() {
    setEnabled(false);
    busy_->setRange(0, 0);
    emit Status(QString());
    emit Busy(true);
}

void DccExProgrammingPage::Finish(const QString& text, QLineEdit* shown, std::optional<int> value) {
    busy_->setRange(0, 1);
    busy_->setValue(0);
    setEnabled(true);
    // A read that failed shows no number at all, so nothing half known is written back.
    if (shown != nullptr) {
        if (value) {
            shown->setText(QString::number(*value));
        } else {
            shown->clear();
        }
    }
    emit Status(text);
    emit Busy(false);
}

void DccExProgrammingPage::Run(const Request& request) {
    QLineEdit* shown = nullptr;
    if (request.What == Request::Operation::ReadCv || request.What == Request::Operation::ReadBit) {
        shown = value_;
    } else if (request.What == Request::Operation::ReadAddress) {
        shown = address_;
    }
    Begin();
    const bool started =
        programmer_.Start(request, [this, request, shown](const DccExProgrammingResult& result) {
            Finish(QString::fromStdString(DccExResultText(request, result)), shown, result.value);
        });
    if (!started) {
        Finish(QString::fromUtf8("Es läuft schon ein Programmiervorgang."), nullptr, std::nullopt);
    }
}

void DccExProgrammingPage::RunOnMain(bool bit) {
    if (locoList_->currentIndex() < 0) return;
    const int cab = locoList_->currentData().toInt();
    const auto cv = Take(cvNumber_, "CV Nr", Request::FirstCv, Request::LastCv);
    if (!cv) return;
    std::optional<int> bitNumber;
    if (bit && !(bitNumber = Take(bit_, "Bit", 0, Request::LastBit))) return;
    const auto value = Take(value_, "Wert", 0, bit ? 1 : Request::LastValue);
    if (!value) return;
    auto done = [this, cab](const DccExProgrammingResult& result) {
        Finish(QString::fromStdString(DccExOnMainResultText(cab, result)), nullptr, std::nullopt);
    };
    Begin();
    const bool started = bit ? programmer_.WriteBitOnMain(cab, *cv, *bitNumber, *value, done)
                             : programmer_.WriteCvOnMain(cab, *cv, *value, done);
    if (!started) {
        Finish(QString::fromUtf8("Es läuft schon ein Programmiervorgang."), nullptr, std::nullopt);
    }
}
