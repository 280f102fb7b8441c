// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainframe.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include "commandids.h"
#include "deskscale.h"
#include "mainmenu.h"
#include "messagesink.h"
#include "trainstatusbar.h"

namespace {

// The caption the program's message boxes carry.
constexpr char MessageTitle[] = "Movena ";
// A recent file's item is cut in the middle beyond this width, so the menu fits the screen.
constexpr int RecentFileLabelWidth = 420;

}  // namespace

const char* const CMainFrame::MainTitle = "Kestrom";

const char* const CMainFrame::NotSavedText =
    "Movena speichert keine Dateien: Layout-Dateien werden nur gelesen.";

CMainFrame::CMainFrame(MessageSink& messages, QWidget* parent)
    : QMainWindow(parent), messages_(messages), statusBar_(new CTrainStatusBar(this)) {
    setWindowTitle(QString::fromUtf8(MainTitle));
    setStatusBar(statusBar_);
    // The view takes this place once it exists.
    setCentralWidget(new QWidget(this));
    BuildMenu();
    BuildAccelerators();
    move(0, 0);
    resize(InitialWidth, InitialHeight);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const double scale = DeskScale::ForWindow(size());
    if (scale == deskScale_) return;
    deskScale_ = scale;
    statusBar_->SetScale(scale);
    emit DeskScaleChanged(scale);
}

void CMainFrame::SetStatusText(const std::string& text) { statusBar_->SetStatusText(text); }

void CMainFrame::ShowSlotCommand(int slotNumber, int address, int dataByte) {
    statusBar_->ShowSlotCommand(slotNumber, address, dataByte);
}

void CMainFrame::UpdateActivity(int changes, int slot) {
    statusBar_->UpdateActivity(changes, slot);
}

void CMainFrame::ShowDocumentTitle(const QString& documentTitle) {
    const QString main = QString::fromUtf8(MainTitle);
    setWindowTitle(documentTitle.isEmpty() ? main : documentTitle + " - " + main);
}
void CMainFrame::ShowNotice(const std::string& text) { statusBar_->ShowNotice(text); }

void CMainFrame::ShowStation(const std::string& text) { statusBar_->ShowStation(text); }

QAction* CMainFrame::CommandAction(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::SetCommandChecked(int id, bool checked) {
    QAction* action = CommandAction(id);
    if (action == nullptr) return;
    checkedByOwner_[id] = checked;
    action->setCheckable(true);
    action->setChecked(checked);
}

void CMainFrame::BuildMenu() {
    QMenu* menu = nullptr;
    for (const MainMenuItem& item : MainMenuItems()) {
        const QString popup = QString::fromUtf8(item.popup);
        if (menu == nullptr || menu->title() != popup) {
            menu = menuBar()->addMenu(popup);
            // The message pane shows its idle text again once a menu has closed.
            connect(menu, &QMenu::aboutToHide, statusBar_, &CTrainStatusBar::ShowIdleText);
        }
        if (item.text == nullptr) {
            menu->addSeparator();
            continue;
        }
        if (item.command == CommandId::AppExit) fileMenu_ = menu;
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        if (item.prompt != nullptr) action->setStatusTip(QString::fromUtf8(item.prompt));
        RegisterCommand(action, item.command);
    }

    QAction* statusBarItem = CommandAction(CommandId::ViewStatusBar);
    statusBarItem->setCheckable(true);
    statusBarItem->setChecked(true);
    connect(statusBarItem, &QAction::toggled, statusBar_, &QWidget::setVisible);
}

void CMainFrame::ShowRecentFiles(const QStringList& paths) {
    for (QAction* action : recentActions_) {
        actions_.erase(action->data().toInt());
        fileMenu_->removeAction(action);
        action->deleteLater();
    }
    recentActions_.clear();
    QAction* exit = CommandAction(CommandId::AppExit);
    int shown = 0;
    for (int k = 0; k < paths.size(); ++k) {
        if (paths[k].isEmpty()) continue;
        ++shown;
        // Long paths keep their start and the file's name.
        const QString path = QDir::toNativeSeparators(paths[k]);
        QString name = fontMetrics().elidedText(path, Qt::ElideMiddle, RecentFileLabelWidth);
        // An "&" in a path is part of the name, not a mnemonic.
        name.replace(u'&', QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(shown).arg(name), fileMenu_);
        action->setStatusTip(path);
        fileMenu_->insertAction(exit, action);
        RegisterCommand(action, CommandId::RecentFileFirst + k);
        recentActions_.append(action);
    }
    if (shown > 0) recentActions_.append(fileMenu_->insertSeparator(exit));
}

void CMainFrame::BuildAccelerators() {
    std::map<int, QList<QKeySequence>> keysByCommand;
    for (const MainAccelerator& accelerator : MainAccelerators())
        keysByCommand[accelerator.command].append(QKeySequence(accelerator.keys));
    for (const auto& [id, keys] : keysByCommand) {
        QAction* action = CommandAction(id);
        if (action == nullptr) {
            action = new QAction(this);
            addAction(action);  // no menu item: the window carries the keys
            RegisterCommand(action, id);
        }
        action->setShortcuts(keys);
    }
}

QAction* CMainFrame::RegisterCommand(QAction* action, int id) {
    action->setData(id);
    actions_[id] = action;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

void CMainFrame::OnCommand(int id) {
    switch (id) {
        case CommandId::AppExit:
            close();
            return;
        case CommandId::ViewStatusBar:
            return;  // the item's check state shows and hides the bar
        case CommandId::FileSave:
            // The document keeps nothing in files; saving must not create or overwrite one.
            messages_.ShowMessage(NotSavedText, MessageTitle, MessageIcon::Information,
                                  MessageButtons::Ok);
            return;
        default:
            break;
    }
    const auto owned = checkedByOwner_.find(id);
    if (owned != checkedByOwner_.end()) CommandAction(id)->setChecked(owned->second);
    emit Command(id);
}
