// SPDX-License-Identifier: GPL-3.0-or-later
#include "analoginputsdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "iocardinput.h"
#include "monitortexts.h"
#include "qtoneshottimers.h"

CAnalogInputsDlg::CAnalogInputsDlg(CIoCardInput& card, QWidget* parent)
    : QDialog(parent),
      card_(card),
      timers_(new QtOneShotTimers([this](int id) { OnTimer(id); }, this)) {
    setWindowTitle(QString::fromUtf8("Analoge Eingänge"));
    setObjectName("AnalogInputsDialog");
    // 381 x 210 dialog units of an 8-point dialog font.
    resize(572, 341);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("Digitale Eingänge"), this), 0, 1);
    digital_ = new QLineEdit(this);
    digital_->setObjectName(QString("control%1").arg(DigitalFieldId));
    layout->addWidget(digital_, 1, 1);
    layout->addWidget(new QLabel(QString::fromUtf8("Analoge Eingänge"), this), 2, 1);
    for (int k = 0; k < 8; ++k) {
        layout->addWidget(new QLabel(QString("Kanal %1:").arg(k + 1), this), 3 + k, 0);
        channels_[k] = new QLineEdit(this);
        channels_[k]->setObjectName(QString("control%1").arg(FirstChannelFieldId + k));
        layout->addWidget(channels_[k], 3 + k, 1, 1, 2);
    }
    // The bit strings line up only in a fixed-pitch font.
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::Monospace);
    digital_->setFont(fixed);
    for (QLineEdit* field : channels_) field->setFont(fixed);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("control1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 11, 2, Qt::AlignRight);
    layout->setColumnStretch(1, 1);

    card_.LoadSettings();
    timers_->Arm(RefreshTimerId, RefreshMs);
}

void CAnalogInputsDlg::OnTimer(int id) {
    if (id != RefreshTimerId) return;
    timers_->Cancel(RefreshTimerId);
    const int ok = card_.Poll();
    for (int k = 0; k < 8; ++k) {
        const std::string line =
            ok == 1 ? CardChannelLine(card_.RawValue(k), card_.StepReading(k),
                                      card_.DirectionReading(k), card_.LightReading(k))
                    : CardErrorText;
        channels_[k]->setText(QString::fromStdString(line));
    }
    // Also after a failed poll: the word was read at its start.
    digital_->setText(QString::fromStdString(CardDigitalLine(card_.DigitalWord())));
    timers_->Arm(RefreshTimerId, RefreshMs);
}

QString CAnalogInputsDlg::ChannelText(int channel) const { return channels_[channel]->text(); }
QString CAnalogInputsDlg::DigitalText() const { return digital_->text(); }
