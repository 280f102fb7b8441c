// SPDX-License-Identifier: GPL-3.0-or-later
#include "functionsdlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogfont.h"

CFunctionsDlg::CFunctionsDlg(const LocoFunctions& functions, const QString& loco, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(CMovenaDoc::HighestFunction, 2, this)) {
    setWindowTitle(QStringLiteral("Funktionen %1").arg(loco));
    setObjectName(QStringLiteral("FunctionsDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DefinitionsDialogFont());

    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Beschriftung"), QString::fromUtf8("nur solange gedrückt")});
    QStringList rows;
    for (int n = 1; n <= CMovenaDoc::HighestFunction; ++n) {
        rows << QStringLiteral("F%1").arg(n);
        auto* label = new QTableWidgetItem(QString::fromStdString(functions.Labels[n]));
        table_->setItem(n - 1, LabelColumn, label);
        auto* momentary = new QTableWidgetItem;
        momentary->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        momentary->setCheckState((functions.Momentary >> n & 1u) != 0 ? Qt::Checked
                                                                      : Qt::Unchecked);
        table_->setItem(n - 1, MomentaryColumn, momentary);
    }
    table_->setVerticalHeaderLabels(rows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(LabelColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(MomentaryColumn,
                                                     QHeaderView::ResizeToContents);
    table_->setMinimumWidth(360);

    auto* note = new QLabel(
        QString::fromUtf8("Ohne Haken schaltet ein Druck die Funktion ein, der nächste aus."),
        this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

std::string CFunctionsDlg::CleanLabel(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return line.trimmed().toStdString();
}

LocoFunctions CFunctionsDlg::Functions() const {
    LocoFunctions functions;
    for (int n = 1; n <= CMovenaDoc::HighestFunction; ++n) {
        const QTableWidgetItem* label = table_->item(n - 1, LabelColumn);
        functions.Labels[n] = label != nullptr ? CleanLabel(label->text()) : std::string();
        const QTableWidgetItem* momentary = table_->item(n - 1, MomentaryColumn);
        if (momentary != nullptr && momentary->checkState() == Qt::Checked) {
            functions.Momentary |= 1u << n;
        }
    }
    return functions;
}
