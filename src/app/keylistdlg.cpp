// SPDX-License-Identifier: GPL-3.0-or-later
#include "keylistdlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <iterator>

namespace {

constexpr DeskKeyHelp Lines[] = {
    {"1 … 8", "Regler 1 bis 8 wählen (Ziffern der oberen Tastenreihe)"},
    {"Tab", "nächsten Regler wählen"},
    {"V", "vorwärts"},
    {"R", "rückwärts"},
    {"Leertaste", "Fahrtrichtung wechseln"},
    {"L", "Licht ein / aus"},
    {"B", "bremsen bis zum Halt"},
    {"F1 … F12 (außer F6)", "Funktion F1 bis F12 schalten, wo die Zentrale es kann"},
    {"Pfeil hoch, Pfeil links", "eine Fahrstufe schneller"},
    {"Pfeil runter, Pfeil rechts", "eine Fahrstufe langsamer"},
    {"Bild hoch", "zwei Fahrstufen schneller"},
    {"Bild runter", "zwei Fahrstufen langsamer"},
    {"Pos1", "volle Fahrt (Fahrstufe 14)"},
    {"Ende", "Halt (Fahrstufe 0)"},
    {"Esc, Pause", "alle Loks sofort anhalten"},
    {"Strg+N", "Pult neu einrichten"},
    {"Strg+O", "Layout-Datei öffnen"},
};

constexpr const char* Note =
    "Beim Start ist Regler 1 gewählt. Die Tasten von V bis Ende wirken auf den gewählten Regler, "
    "dessen Anzeige gelb ist. Mit Alt oder Strg gehören die Tasten dem Menü.";

}  // namespace

std::span<const DeskKeyHelp> DeskKeyHelpLines() { return Lines; }

const char* const CKeyListDlg::Title = "Tastenbelegung";

CKeyListDlg::CKeyListDlg(QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(static_cast<int>(std::size(Lines)), 2, this)) {
    setWindowTitle(QString::fromUtf8(Title));
    setObjectName(QStringLiteral("KeyListDialog"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Taste"), QStringLiteral("Wirkung")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(false);
    int row = 0;
    for (const DeskKeyHelp& line : Lines) {
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(line.keys)));
        table_->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(line.action)));
        ++row;
    }
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Every line shows without scrolling.
    int height = table_->horizontalHeader()->height() + 2 * table_->frameWidth();
    for (int r = 0; r < table_->rowCount(); ++r) height += table_->rowHeight(r);
    table_->setMinimumHeight(height);
    table_->setMinimumWidth(table_->horizontalHeader()->length() + 2 * table_->frameWidth());

    auto* note = new QLabel(QString::fromUtf8(Note), this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(note);
    layout->addWidget(buttons);
}
