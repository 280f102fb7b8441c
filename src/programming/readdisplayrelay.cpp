// SPDX-License-Identifier: GPL-3.0-or-later
#include "readdisplayrelay.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>

ReadDisplayRelay::ReadDisplayRelay(QObject& context, QLineEdit& valueField,
                                   QProgressBar& progressBar)
    : context_(context), valueField_(&valueField), progressBar_(&progressBar) {}

template <typename Change>
void ReadDisplayRelay::Post(Change change) {
    QMetaObject::invokeMethod(&context_, std::move(change), Qt::QueuedConnection);
}

void ReadDisplayRelay::SetTextNow(const std::string& text) {
    Post([field = valueField_, shown = QString::fromStdString(text)] {
        if (field.isNull()) return;
        field->setText(shown);
        field->repaint();
    });
}

void ReadDisplayRelay::SetRange(int maximum) {
    Post([bar = progressBar_, maximum] {
        if (!bar.isNull()) bar->setRange(0, maximum);
    });
}

void ReadDisplayRelay::SetStep(int step) {
    Post([this, step] { step_ = step; });
}

void ReadDisplayRelay::SetPos(int position) {
    Post([bar = progressBar_, position] {
        if (bar.isNull()) return;
        bar->setValue(position);
        bar->repaint();
    });
}

void ReadDisplayRelay::StepIt() {
    Post([this, bar = progressBar_] {
        if (bar.isNull()) return;
        // Past the end the bar starts over, as a progress-bar control's step does.
        int next = bar->value() + step_;
        if (next > bar->maximum()) next = bar->minimum();
        bar->setValue(next);
        bar->repaint();
    });
}
