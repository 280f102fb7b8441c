// SPDX-License-Identifier: GPL-3.0-or-later
#include "splashdlg.h"

#include <qdrawutil.h>

#include <QKeyEvent>
#include <QPainter>

#include "dialogunits.h"
#include "logobutton.h"

namespace {

// The dialog's layout in dialog units of its font.
const QRect DialogArea(0, 0, 52, 29);
const QRect LogoArea(2, 3, 48, 24);

}  // namespace

CSplashDlg::CSplashDlg(int durationMs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      durationMs_(durationMs),
      logo_(new CLogoButton(this)) {
    setModal(true);
    QFont dialogFont(QStringLiteral("Arial"));
    dialogFont.setPointSize(18);
    setFont(dialogFont);

    const QSize base = DialogBaseUnits(font());
    setFixedSize(DialogUnitsToPixels(DialogArea, base).size());
    logo_->setGeometry(DialogUnitsToPixels(LogoArea, base));

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QDialog::accept);
}

void CSplashDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_.start(durationMs_);
}

void CSplashDlg::keyPressEvent(QKeyEvent* event) {
    // Enter ends the splash with OK even though it has no OK button to press.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSplashDlg::done(int result) {
    timer_.stop();
    QDialog::done(result);
}

void CSplashDlg::paintEvent(QPaintEvent*) {
    // No caption, but the raised edge of a modal frame.
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}
