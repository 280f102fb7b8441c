// SPDX-License-Identifier: GPL-3.0-or-later
#include "newaddressdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogfont.h"

CNewAddressDlg::CNewAddressDlg(MessageSink& messages, const int32_t* defined, int definedCount,
                               QWidget* parent, const AddressRange& addresses)
    : QDialog(parent),
      check_(messages, defined, definedCount, addresses),
      field_(new QLineEdit(this)) {
    setWindowTitle(QString::fromUtf8("Neue Lokadresse eingeben..."));
    setObjectName(QStringLiteral("NewAddressDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DefinitionsDialogFont());

    auto* label = new QLabel(QStringLiteral("Lok-Adresse"), this);
    label->setBuddy(field_);
    field_->setObjectName(QStringLiteral("control%1").arg(AddressId));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("control%1").arg(OkId));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("control%1").arg(CancelId));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CNewAddressDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CNewAddressDlg::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void CNewAddressDlg::showEvent(QShowEvent* event) {
    field_->setText(EnteredAddress < 0 ? QString() : QString::number(EnteredAddress));
    field_->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void CNewAddressDlg::accept() {
    if (check_.OnOK(field_->text().toStdString(), EnteredAddress)) QDialog::accept();
}
