// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include "progressbar.h"
#include "valuewindow.h"

class QLineEdit;
class QObject;
class QProgressBar;

// Carries a read's display from the thread that runs the read to the value field and the
// progress bar on the user-interface thread. Each change is queued to that thread in order and
// painted there at once, so every candidate shows while the read goes on; the read never waits
// for the painting. Changes that arrive after the context object is gone are dropped.
class ReadDisplayRelay : public ValueWindow, public ProgressBar {
public:
    ReadDisplayRelay(QObject& context, QLineEdit& valueField, QProgressBar& progressBar);

    void SetTextNow(const std::string& text) override;

    void SetRange(int maximum) override;
    void SetStep(int step) override;
    void SetPos(int position) override;
    void StepIt() override;

private:
    template <typename Change>
    void Post(Change change);

    QObject& context_;
    QPointer<QLineEdit> valueField_;
    QPointer<QProgressBar> progressBar_;
    // Read and written on the user-interface thread only.
    int step_ = 1;
};
