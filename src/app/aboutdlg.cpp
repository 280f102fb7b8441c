// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#ifndef MOVENA_VERSION
#define MOVENA_VERSION "?"
#endif

const char* const CAboutDlg::NoConnectionText = " Keine Verbindung zu Velmora...";
const char* const CAboutDlg::Title = "Über Movena";

QString CAboutDlg::ProgramText() { return QStringLiteral("Movena " MOVENA_VERSION); }

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), VersionText(QString::fromUtf8(NoConnectionText)) {
    setWindowTitle(QString::fromUtf8(Title));
    setObjectName("AboutDialog");
    // 312 x 220 dialog units of an 8-point dialog font.
    resize(468, 358);

    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap(":/bitmaps/128.bmp"));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    auto* program = new QLabel(ProgramText(), this);
    program->setObjectName(QStringLiteral("programName"));
    QFont large = program->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    program->setFont(large);
    program->setAlignment(Qt::AlignCenter);
    layout->addWidget(program);

    auto* name = new QLabel(QString::fromUtf8("Fahrpult für digitale Modellbahnen"), this);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    // Velmora is the command station family the desk talks to; its firmware answers here.
    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QString("control%1").arg(VersionControlId));
    versionLabel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(versionLabel_);

    // Where the settings and the roster are kept, so the operator can find, copy or mend it.
    profileLabel_ = new QLabel(this);
    profileLabel_->setObjectName(QStringLiteral("profilePath"));
    profileLabel_->setAlignment(Qt::AlignCenter);
    profileLabel_->setWordWrap(true);
    profileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(profileLabel_);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString CAboutDlg::ShownVersionText() const { return versionLabel_->text(); }

QString CAboutDlg::ShownProfileText() const { return profileLabel_->text(); }

void CAboutDlg::showEvent(QShowEvent* event) {
    versionLabel_->setText(VersionText);
    profileLabel_->setText(ProfilePath.isEmpty()
                               ? QString::fromUtf8("Kein Profil: Standardeinstellungen, es wird "
                                                   "nichts gespeichert.")
                               : QString::fromUtf8("Profil: ") + ProfilePath);
    QDialog::showEvent(event);
}
