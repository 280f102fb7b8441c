// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <map>
#include <string>

#include "deskstatus.h"

class CTrainStatusBar;
class MessageSink;
class QAction;
class QMenu;

// The main window: the menu, the accelerators, the place and size of the window, and the status
// bar the desk reports to. The numbered commands go out through Command; the application, the
// document and the view act on the ones that are theirs.
class CMainFrame : public QMainWindow, public DeskStatus {
    Q_OBJECT
public:
    static constexpr int InitialWidth = 640;
    static constexpr int InitialHeight = 480;
    static const char* const NotSavedText;
    static const char* const MainTitle;

    explicit CMainFrame(MessageSink& messages, QWidget* parent = nullptr);

    // Passed on to the status bar.
    void SetStatusText(const std::string& text) override;
    void ShowSlotCommand(int slotNumber, int address, int dataByte) override;
    void UpdateActivity(int changes, int slot) override;
    void ShowNotice(const std::string& text) override;
    void ShowStation(const std::string& text) override;

    CTrainStatusBar* TrainStatusBar() const { return statusBar_; }
    // "name - Kestrom" for a document read from a file, the program's name alone without one.
    void ShowDocumentTitle(const QString& documentTitle);
    // The menu item or accelerator of a command; null for a number that is not one of ours.
    QAction* CommandAction(int id) const;
    // The check mark shows what the owner of the command says, not what the last click did.
    void SetCommandChecked(int id, bool checked);
    // The recent files in the "Datei" menu, newest first: item k sends RecentFileFirst + k. An
    // empty path has no item.
    void ShowRecentFiles(const QStringList& paths);
    // The items now shown, in menu order.
    QList<QAction*> RecentFileActions() const { return recentActions_; }

    // The desk's scale for the window's size now (see DeskScale).
    double DeskScaleFactor() const { return deskScale_; }

signals:
    void Command(int id);
    // The window's size asks for another desk scale; the status bar has it already.
    void DeskScaleChanged(double factor);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void BuildAccelerators();
    QAction* RegisterCommand(QAction* action, int id);
    void OnCommand(int id);

    MessageSink& messages_;
    CTrainStatusBar* statusBar_;
    std::map<int, QAction*> actions_;
    QMenu* fileMenu_ = nullptr;
    QList<QAction*> recentActions_;  // the recent files and the separator after them
    std::map<int, bool> checkedByOwner_;
    double deskScale_ = 1.0;
};
