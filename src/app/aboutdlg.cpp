// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

const char* const CAboutDlg::NoConnectionText = " Keine Verbindung zu Velmora...";

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), VersionText(QString::fromUtf8(NoConnectionText)) {
    setWindowTitle(QString::fromUtf8("ÜberMovena"));
    setObjectName("AboutDialog");
    // 312 x 220 dialog units of an 8-point dialog font.
    resize(468, 358);

    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap(":/bitmaps/128.bmp"));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    auto* name = new QLabel(QString::fromUtf8("Movena: Fahrpult für digitale Modellbahnen"), this);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QString("control%1").arg(VersionControlId));
    versionLabel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(versionLabel_);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString CAboutDlg::ShownVersionText() const { return versionLabel_->text(); }

void CAboutDlg::showEvent(QShowEvent* event) {
    versionLabel_->setText(VersionText);
    QDialog::showEvent(event);
}
