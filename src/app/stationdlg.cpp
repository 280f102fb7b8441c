// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const char* const CStationDlg::Title = "Zentrale";
const char* const CStationDlg::TryText = "Verbindung testen";
const char* const CStationDlg::TryingText = "Prüfe die Verbindung ...";

namespace {
QString ControlName(int id) { return QStringLiteral("control%1").arg(id); }
// Red for a try that found nothing, so the operator sees it at once.
constexpr const char* FailedStyle = "color: rgb(200, 0, 0);";
}  // namespace

CStationDlg::CStationDlg(const StationChoice& current, const std::vector<std::string>& ports,
                         Trier trier, QWidget* parent)
    : QDialog(parent),
      trier_(std::move(trier)),
      family_(new QComboBox(this)),
      port_(new QComboBox(this)),
      try_(new QPushButton(QString::fromUtf8(TryText), this)),
      answer_(new QLabel(this)) {
    setWindowTitle(QString::fromUtf8(Title));
    setObjectName(QStringLiteral("StationDialog"));

    for (StationKind kind : {StationKind::Velmora, StationKind::DccEx}) {
        family_->addItem(QString::fromUtf8(StationKinds::Name(kind)), static_cast<int>(kind));
    }
    family_->setCurrentIndex(family_->findData(static_cast<int>(current.kind)));
    family_->setObjectName(ControlName(FamilyControlId));

    // A port that the list does not know (a link of the operator's own) can be typed in.
    port_->setEditable(true);
    port_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& port : ports) port_->addItem(QString::fromStdString(port));
    port_->setEditText(QString::fromStdString(current.device));
    port_->setObjectName(ControlName(PortControlId));
    port_->lineEdit()->setObjectName(ControlName(PortControlId));
    port_->setMinimumContentsLength(36);

    answer_->setObjectName(QStringLiteral("stationAnswer"));
    answer_->setWordWrap(true);
    answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Zentrale:"), family_);
    form->addRow(QStringLiteral("Schnittstelle:"), port_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(try_, 0, Qt::AlignLeft);
    layout->addWidget(answer_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(try_, &QPushButton::clicked, this, &CStationDlg::OnTry);
    // An answer is about the choice it was given: a new choice has none yet.
    auto forget = [this] {
        ++tries_;
        answer_->clear();
        try_->setEnabled(true);
    };
    connect(family_, &QComboBox::currentIndexChanged, this, forget);
    connect(port_, &QComboBox::editTextChanged, this, forget);
}

StationChoice CStationDlg::Chosen() const {
    StationChoice choice;
    choice.kind = static_cast<StationKind>(family_->currentData().toInt());
    choice.device = port_->currentText().trimmed().toStdString();
    return choice;
}

QString CStationDlg::AnswerText() const { return answer_->text(); }

void CStationDlg::OnTry() {
    const int number = ++tries_;
    try_->setEnabled(false);
    answer_->setStyleSheet(QString());
    answer_->setText(QString::fromUtf8(TryingText));
    QPointer<CStationDlg> self(this);
    trier_(Chosen(), [self, number](const StationProbe::Result& result) {
        if (self.isNull() || self->tries_ != number) return;
        self->ShowAnswer(result);
    });
}

void CStationDlg::ShowAnswer(const StationProbe::Result& result) {
    try_->setEnabled(true);
    answer_->setStyleSheet(result.answered ? QString() : QString::fromUtf8(FailedStyle));
    answer_->setText(QString::fromStdString(result.text));
}
