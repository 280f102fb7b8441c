// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <span>

class QTableWidget;

// One line of the key list: the key as printed on the keyboard, and what it does on the desk.
struct DeskKeyHelp {
    const char* keys;
    const char* action;
};

// Every key the desk acts on, in the order an operator meets them.
std::span<const DeskKeyHelp> DeskKeyHelpLines();

// "Hilfe" → "Tastenbelegung": the desk's keys in a table, read only.
class CKeyListDlg : public QDialog {
    Q_OBJECT
public:
    static const char* const Title;

    explicit CKeyListDlg(QWidget* parent = nullptr);

    QTableWidget* Table() const { return table_; }

private:
    QTableWidget* table_;
};
