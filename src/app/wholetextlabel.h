// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A label that shows its text whole or not at all: a pane squeezed by a small window would
// otherwise show the end of a name ("0" of "DCC-EX 5.6.0"), which reads as something else.
class WholeTextLabel : public QLabel {
public:
    explicit WholeTextLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    void SetWholeText(const QString& text);
    const QString& WholeText() const { return whole_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Fit();

    QString whole_;
};
