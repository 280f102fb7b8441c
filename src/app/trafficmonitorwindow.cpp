// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficmonitorwindow.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <fstream>

#include "messagesink.h"
#include "trafficline.h"
#include "trafficlistmodel.h"
#include "trafficrecorder.h"

namespace {
const char* const WindowTitle = "Datenverkehr";

// Plain text in a cell, nothing else: the standard delegate lays every cell out as rich item
// (icon, check box, eliding) and that, not the list, is what a busy monitor would pay for.
class PlainTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        if (selected) painter->fillRect(option.rect, option.palette.highlight());
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        painter->drawText(option.rect.adjusted(CellPadding, 0, -CellPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
    }

private:
    static constexpr int CellPadding = 3;
};

const char* const PauseText = "Anhalten";
const char* const ResumeText = "Weiter";
}  // namespace

CTrafficMonitorWindow::CTrafficMonitorWindow(TrafficRecorder& recorder, KmhLookup kmh,
                                             MessageSink& messages, QWidget* parent)
    : QWidget(parent, Qt::Window),
      recorder_(recorder),
      messages_(messages),
      model_(new TrafficListModel(recorder, std::move(kmh), this)),
      table_(new QTableView(this)),
      pause_(new QPushButton(QString::fromUtf8(PauseText), this)),
      filter_(new QComboBox(this)),
      timer_(new QTimer(this)) {
    setWindowTitle(QString::fromUtf8(WindowTitle));
    setObjectName(QStringLiteral("trafficMonitor"));

    filter_->addItem(QStringLiteral("Alle Regler"), TrafficListModel::AllSlots);
    for (int slot = 0; slot < 8; ++slot) {
        filter_->addItem(QStringLiteral("Regler %1").arg(slot + 1), slot);
    }
    auto* clear = new QPushButton(QStringLiteral("Leeren"), this);
    auto* save = new QPushButton(QStringLiteral("Speichern..."), this);
    pause_->setCheckable(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pause_);
    bar->addWidget(clear);
    bar->addWidget(filter_);
    bar->addStretch(1);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(table_, 1);

    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->setItemDelegate(new PlainTextDelegate(table_));
    table_->verticalHeader()->hide();
    // Fixed row heights: sizing 10,000 rows to their contents would cost every repaint.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {60, 110, 150, 55, 85, 55, 70, 360};
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column) {
        table_->setColumnWidth(column, widths[column]);
    }

    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        model_->SetPaused(paused);
        pause_->setText(QString::fromUtf8(paused ? ResumeText : PauseText));
    });
    connect(clear, &QPushButton::clicked, this, [this] { model_->Clear(); });
    connect(filter_, &QComboBox::currentIndexChanged, this,
            [this] { model_->SetSlotFilter(filter_->currentData().toInt()); });
    connect(save, &QPushButton::clicked, this, &CTrafficMonitorWindow::OnSave);
    connect(timer_, &QTimer::timeout, this, &CTrafficMonitorWindow::OnTimer);
    // Within the screen, so "Speichern..." at the right is never off its edge; the last
    // column takes what width there is and the list scrolls sideways for the rest.
    QSize size(InitialWidth, InitialHeight);
    if (const QScreen* screen = parent != nullptr ? parent->screen() : this->screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    resize(size);
}

CTrafficMonitorWindow::~CTrafficMonitorWindow() {
    if (listening_) recorder_.RemoveListener();
}

void CTrafficMonitorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!listening_) {
        recorder_.AddListener();
        listening_ = true;
    }
    timer_->start(RefreshMs);
    OnTimer();
}

void CTrafficMonitorWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed (or minimised away): the link runs unwatched again.
    timer_->stop();
    if (listening_) {
        recorder_.RemoveListener();
        listening_ = false;
    }
}

void CTrafficMonitorWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Pause) {
        emit StopAllRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CTrafficMonitorWindow::OnTimer() {
    QScrollBar* scroll = table_->verticalScrollBar();
    // Follow the newest row only when the operator has not scrolled up to read.
    const bool atBottom = scroll->value() == scroll->maximum();
    if (model_->Refresh() && atBottom) table_->scrollToBottom();
}

const char* const CTrafficMonitorWindow::TextFilter = "Text (*.txt)";
const char* const CTrafficMonitorWindow::AllFilesFilter = "Alle Dateien (*)";

void CTrafficMonitorWindow::OnSave() {
    const QString text = QString::fromUtf8(TextFilter);
    QFileDialog dialog(this, QStringLiteral("Datenverkehr speichern"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({text, QString::fromUtf8(AllFilesFilter)});
    // The dialog adds the extension itself, so it asks before it overwrites "name.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, text](const QString& f) {
        dialog.setDefaultSuffix(f == text ? QStringLiteral("txt") : QString());
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveTo(SavePath(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()));
}

QString CTrafficMonitorWindow::SavePath(const QString& chosen, const QString& filter) {
    if (filter != QString::fromUtf8(TextFilter)) return chosen;
    if (!QFileInfo(chosen).suffix().isEmpty()) return chosen;
    // "name." has an empty suffix too; it gets "txt" after its dot.
    return chosen.endsWith(u'.') ? chosen + QStringLiteral("txt") : chosen + QStringLiteral(".txt");
}

bool CTrafficMonitorWindow::SaveTo(const QString& path) {
    const std::string text = model_->SaveText();
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        messages_.ShowMessage(
            "Der Datenverkehr konnte nicht in " + path.toStdString() + " gespeichert werden.",
            "Movena Fehler", MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    return true;
}
