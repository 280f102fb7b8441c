// SPDX-License-Identifier: GPL-3.0-or-later
#include "browserthrottledlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "qrcodeimage.h"

CBrowserThrottleDlg::CBrowserThrottleDlg(Actions actions, QWidget* parent)
    : QDialog(parent),
      actions_(std::move(actions)),
      enabled_(new QCheckBox("Browser-Regler eingeschaltet", this)),
      withoutToken_(new QCheckBox("Ohne Schlüssel (für JMRI-Programme)", this)),
      address_(new QLineEdit(this)),
      qrCode_(new QLabel(this)),
      newToken_(new QPushButton("Neuer Schlüssel", this)) {
    setWindowTitle("Browser-Regler");
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(
        "Wer diese Adresse kennt, kann im Browser jede Lok des Pults fahren und alle Loks "
        "anhalten, solange der Browser-Regler eingeschaltet ist. Ein neuer Schlüssel sperrt "
        "alle bisher weitergegebenen Adressen sofort.",
        this);
    hint->setWordWrap(true);
    auto* withoutTokenWarning = new QLabel(
        "Ohne Schlüssel kann jeder, der den Rechner im Netz erreicht, alle Loks fahren und "
        "anhalten.",
        this);
    withoutTokenWarning->setObjectName("withoutTokenWarning");
    withoutTokenWarning->setWordWrap(true);
    withoutTokenWarning->setStyleSheet("color: red;");
    address_->setObjectName("address");
    address_->setReadOnly(true);
    address_->setMinimumWidth(420);
    qrCode_->setObjectName("qrCode");
    qrCode_->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(newToken_, QDialogButtonBox::ActionRole);
    // Enter closes the dialog: a new key cuts off every page and link handed out, so it is
    // made only by a press of its own button, and then only after a question.
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    newToken_->setAutoDefault(false);

    layout->addWidget(enabled_);
    layout->addWidget(new QLabel("Adresse für den Browser:", this));
    layout->addWidget(address_);
    layout->addWidget(qrCode_);
    layout->addWidget(hint);
    layout->addWidget(withoutToken_);
    layout->addWidget(withoutTokenWarning);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (actions_.Switch) actions_.Switch(on);
        Refresh();
    });
    connect(withoutToken_, &QCheckBox::toggled, this, [this](bool without) {
        if (actions_.SetWithoutToken) actions_.SetWithoutToken(without);
        Refresh();
    });
    connect(newToken_, &QPushButton::clicked, this, [this] {
        if (!ConfirmNewToken()) return;
        if (actions_.NewToken) actions_.NewToken();
        Refresh();
    });
    Refresh();
}

bool CBrowserThrottleDlg::ConfirmNewToken() {
    QMessageBox question(QMessageBox::Question, windowTitle(), QString::fromUtf8(NewTokenQuestion),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes;
}

void CBrowserThrottleDlg::Refresh() {
    const QString address = actions_.Address ? actions_.Address() : QString();
    const bool on = !address.isEmpty();
    {
        const QSignalBlocker quiet(enabled_);
        enabled_->setChecked(on);
    }
    {
        const QSignalBlocker quiet(withoutToken_);
        withoutToken_->setChecked(actions_.WithoutToken && actions_.WithoutToken());
    }
    address_->setText(on ? address : "(ausgeschaltet)");
    address_->setEnabled(on);
    newToken_->setEnabled(on);
    const QImage code = on ? MakeQrCode(address) : QImage();
    qrCode_->setPixmap(code.isNull() ? QPixmap() : QPixmap::fromImage(code));
    qrCode_->setVisible(!code.isNull());
}

QString CBrowserThrottleDlg::ShownAddress() const {
    return address_->isEnabled() ? address_->text() : QString();
}

bool CBrowserThrottleDlg::ShowsQrCode() const {
    return qrCode_->isVisibleTo(this) && !qrCode_->pixmap().isNull();
}
