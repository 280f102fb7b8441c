// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "locofunctions.h"

class QTableWidget;
class QPushButton;

// "Funktionen": the labels of a loco's functions F1..F28 and which of them act only while
// pressed, one table row each. OK hands the table back through Functions(); "Abbrechen",
// Escape and the close box leave the values as they were.
class CFunctionsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int LabelColumn = 0;
    static constexpr int MomentaryColumn = 1;

    CFunctionsDlg(const LocoFunctions& functions, const QString& loco, QWidget* parent = nullptr);

    // The table as it stands: labels without blanks around them and without line breaks.
    LocoFunctions Functions() const;
    QTableWidget* Table() const { return table_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // A label as it is kept: one line, no blanks around it.
    static std::string CleanLabel(const QString& text);

private:
    QTableWidget* table_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
